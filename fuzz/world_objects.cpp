// The world scene on a small map of the game's tilesets whose objects come from the input: NPCs,
// the start, triggers and enemy groups. The hero is walked about with the direction pad and the
// action button is pressed, as a player would. One object a line:
//   type|name|x|y|width|height|key=value;key=value
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/world.hpp"
#include "game/world_inspect.hpp"
#include "game/worlddata.hpp"
#include "map_fuzz.hpp"
#include "platform/database.hpp"
#include "platform/input.hpp"
#include "platform/scenes.hpp"

namespace {

namespace fs = std::filesystem;

// The scratch folder holds the game's images, tilesets, fonts and catalogue, and a maps folder
// of its own for the map each input makes.
void prepare() {
  // The static's initialiser runs once per process, on the first input; later inputs reuse the
  // same folder, platform and open catalogue.
  static bool ready = [] {
    const fs::path assets = fs::path(GALE_BUILD_DIR) / "assets", dir = fuzzmap::scratchDir();
    // Filesystem errors land in ec instead of being thrown, so links left in the folder by an
    // earlier run do not stop the setup.
    std::error_code ec;
    for (const char* sub : {"images", "tilesets", "fonts"})
      fs::create_directory_symlink(fs::canonical(assets / sub, ec), dir / sub, ec);
    // The catalogue is copied, not linked as the folders are, so whatever the run does to it
    // leaves the built one alone. The copy must exist before it is opened below.
    fs::copy_file(assets / "gale.db", dir / "gale.db", fs::copy_options::overwrite_existing, ec);
    fs::create_directories(dir / "maps", ec);
    fuzzmap::startPlatform();
    worldData().db = platform::Database::open(dir / "gale.db");
    platform::setPurgeOnSceneChange(true);
    game::registerScenes();
    return true;
  }();
  (void)ready;
}

std::string jsonText(std::string_view s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20) {
      // An escape takes six characters and the terminator, seven of the eight bytes.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// Turns a field into a JSON number whatever it holds. Parsing stops at the first character that
// does not fit, so "12abc" gives 12, while empty, non-numeric or out-of-range text leaves d at 0.
// "inf" and "nan" do parse, but JSON has no form for them, so they become 0 too.
std::string number(std::string_view v) {
  double d = 0;
  std::from_chars(v.data(), v.data() + v.size(), d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(d) ? d : 0.0);
  return buf;
}

// Returns one piece more than there are separators, so "a||b" gives "a", "" and "b", and empty
// text gives one empty piece. The pieces are views into s, whose text must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  while (true) {
    const auto at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

std::string objectJson(std::string_view line, int id) {
  auto f = split(line, '|');
  // Missing fields become empty and an eighth or later one is dropped. "npc|Bob|64" therefore
  // gives x 64, with y, width and height 0 and no properties.
  f.resize(7);
  std::string props = "{";
  bool first = true;
  for (auto kv : split(f[6], ';')) {
    if (kv.empty()) continue;
    const auto eq = kv.find('=');
    // Only the first '=' divides key from value: "a=b=c" gives key "a" with value "b=c", and a
    // bare "a" gets an empty value. A repeated key is written twice.
    props += (first ? "" : ",") + jsonText(kv.substr(0, eq)) + ":" +
             jsonText(eq == std::string_view::npos ? std::string_view{} : kv.substr(eq + 1));
    first = false;
  }
  props += "}";
  return "{\"id\":" + std::to_string(id) + ",\"type\":" + jsonText(f[0]) + ",\"name\":" + jsonText(f[1]) +
         ",\"x\":" + number(f[2]) + ",\"y\":" + number(f[3]) + ",\"width\":" + number(f[4]) +
         ",\"height\":" + number(f[5]) + ",\"rotation\":0,\"visible\":true,\"properties\":" + props + "}";
}

// In tiles of 32 pixels, which makes the map 1280 by 960 pixels.
constexpr int kWidth = 40, kHeight = 30;

// Writes data row by row as it comes, so it must hold kWidth * kHeight entries to match the
// declared size. The name and properties go in unescaped; properties must already be a JSON
// object.
std::string tileLayer(const char* name, const std::vector<int>& data, const char* properties) {
  std::ostringstream o;
  o << "{\"name\":\"" << name << "\",\"type\":\"tilelayer\",\"width\":" << kWidth << ",\"height\":" << kHeight
    << ",\"x\":0,\"y\":0,"
    << "\"opacity\":1,\"visible\":true,\"properties\":" << properties << ",\"data\":[";
  for (std::size_t i = 0; i < data.size(); ++i) o << (i ? "," : "") << data[i];
  return o.str() + "]}";
}

// Grass with a pond and a roof, the objects of the input, a sprite layer.
std::string mapJson(std::string_view input) {
  // Tile numbers count from each tileset's firstgid: 1 is the first tile of basicTileset, and 0
  // means no tile.
  std::vector<int> ground(kWidth * kHeight, 1), none(kWidth * kHeight, 0), roof(kWidth * kHeight, 0);
  // A cell's index is row * kWidth + column, so 3 * 40 + 5 = 125 is row 3, column 5. Tile 9 is
  // local tile 8 of basicTileset (9 - 1), the one marked solid below.
  for (int i : {3 * kWidth + 5, 3 * kWidth + 6, 4 * kWidth + 5, 4 * kWidth + 6}) ground[static_cast<std::size_t>(i)] = 9;
  // Tile 81 is local tile 16 of townTileset (81 - 65).
  for (int i : {8 * kWidth + 4, 8 * kWidth + 5, 8 * kWidth + 6}) roof[static_cast<std::size_t>(i)] = 81;
  std::string objects;
  int id = 0;
  for (auto line : split(input, '\n'))
    if (!line.empty()) {
      // The old value of id is tested, so the comma is left out before the first object only, and
      // ids start at 1. Blank lines use up no id.
      if (id++) objects += ",";
      objects += objectJson(line, id);
    }
  // Each 256 by 256 image holds 8 * 8 = 64 tiles, hence the second firstgid of 65. Image paths are
  // relative to the maps folder and reach the linked tilesets folder beside it.
  return "{\"width\":" + std::to_string(kWidth) + ",\"height\":" + std::to_string(kHeight) + ",\"tilewidth\":32,\"tileheight\":32,\"orientation\":\"orthogonal\","
         "\"version\":1,\"properties\":{},\"tilesets\":[{\"firstgid\":1,\"name\":\"basicTileset\","
         "\"image\":\"../tilesets/tileset.png\",\"imagewidth\":256,\"imageheight\":256,\"tilewidth\":32,"
         "\"tileheight\":32,\"margin\":0,\"spacing\":0,\"tileproperties\":{\"8\":{\"solid\":\"true\"}}},"
         "{\"firstgid\":65,\"name\":\"townTileset\",\"image\":\"../tilesets/town_tileset.png\","
         "\"imagewidth\":256,\"imageheight\":256,\"tilewidth\":32,\"tileheight\":32,\"margin\":0,\"spacing\":0}],"
         "\"layers\":[" +
         tileLayer("ground", ground, "{\"level\":\"1\"}") +
         ",{\"name\":\"actors\",\"type\":\"objectgroup\",\"x\":0,\"y\":0,\"opacity\":1,\"visible\":true,"
         "\"properties\":{\"level\":\"1\"},\"objects\":[" +
         objects + "]}," + tileLayer("sprites", none, "{\"level\":\"1\",\"spriteLayer\":\"true\"}") + "," +
         tileLayer("roofs", roof, "{\"level\":\"3\"}") + "]}";
}

// Sends the touch to the middle of the control's bounds. A control that is missing or has left the
// stage is skipped, since the frames between two touches may change the scene.
void press(const platform::DisplayObjectPtr& control, platform::TouchPhase phase) {
  if (!control || !control->isOnStage()) return;
  const auto b = control->contentBounds();
  platform::sendTouch(phase, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

// Waits for a running scene change, but for 90 frames at most, so one that does not finish cannot
// hang the run.
void settle() {
  for (int i = 0; i < 90 && platform::sceneTransitionRunning(); ++i) platform::advanceFrames(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::uint64_t h = fuzzmap::hashOf(input);
  // Seeding from the input's hash makes the same input play out with the same random numbers.
  platform::seedRandom(h);
  // The temporary stream closes at the end of this statement, so the map is fully written before
  // the scene loads it.
  std::ofstream(fuzzmap::scratchDir() / "maps" / "fz.json", std::ios::trunc) << mapJson(input);
  // Every input uses the same map path, so a map still loaded from the previous input has to go
  // first.
  tessel::unloadMap("maps/fz.json");
  // A fresh hero and party for each input, so nothing won or lost in one run carries into the
  // next.
  player() = Player::create("Human", Unit::create("Valkyrie", 5));
  worldData().prevMap.reset();
  worldData().nextMap = "fz";
  platform::gotoScene("world");
  platform::advanceFrames(2);
  static const char* const walk[] = {"dpadRight", "dpadDown", "dpadLeft", "dpadUp"};
  for (int i = 0; i < 6 && platform::currentSceneName() == "world"; ++i) {
    const auto& controls = world::visit().controls;
    // Each step takes two bits of the hash, lowest first. If the low four bits are 0110, step 0
    // reads 10 (dpadLeft) and step 1 reads 01 (dpadDown).
    const auto it = controls.find(walk[(h >> (2 * i)) % 4]);
    if (it == controls.end()) break;
    // Holding the pointer itself lets the release go to the control that was pressed, even if the
    // scene's table changes during the ten frames.
    const platform::DisplayObjectPtr control = it->second;
    press(control, platform::TouchPhase::Began);
    platform::advanceFrames(10);
    press(control, platform::TouchPhase::Ended);
    press(world::visit().actionBtn, platform::TouchPhase::Began);
    press(world::visit().actionBtn, platform::TouchPhase::Ended);
    platform::advanceFrames(1);
  }
  settle();
  // The world scene is left, and the change given time to finish, before the player record it was
  // started with is dropped.
  platform::gotoScene("menu");
  settle();
  player().reset();
  tessel::unloadMap("maps/fz.json");
  return 0;
}
