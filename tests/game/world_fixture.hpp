// The world scene on small maps of the game's tilesets, with the shipped images and catalogue
// copied into a temporary resource folder, a player record and every scene registered.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/battle.hpp"
#include "game/battle_inspect.hpp"
#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/world.hpp"
#include "game/world_inspect.hpp"
#include "game/worlddata.hpp"
#include "game/unit_inspect.hpp"
#include "platform/console.hpp"
#include "platform/database.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/renderer.hpp"
#include "platform/scenes.hpp"
#include "support/harness.hpp"
#include "support/engine_internals.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"

namespace worldfix {

// Plays a battle as a player would: each ready stack of the party attacks a living enemy, until no
// enemy is left or maxFrames have passed.
inline void fightBattle(harness::Platform& app, const std::shared_ptr<Battle>& battle, int maxFrames) {
  for (int f = 0; BattleInspect::enemies(*battle) && f < maxFrames; ++f) {
    app.frames(1);
    for (auto& [slot, u] : player()->getBattleParty()) {
      if (!u || u->isDead() || !UnitInspect::actionReady(*u) || !BattleInspect::enemies(*battle)) continue;
      UnitPtr target;
      for (const auto& e : *BattleInspect::enemies(*battle))
        if (!e->isDead()) target = e;
      if (!target) break;
      app.tap(u->x + 16, u->y + 16);
      app.tap(u->x - 32, u->y);
      app.tap(target->x + 16, target->y + 16);
    }
  }
}

// Plays a battle to victory and closes the victory box with its two touches, then waits out the
// fade that follows.
inline void winAndLeave(harness::Platform& app, const std::shared_ptr<Battle>& battle, int maxFrames) {
  fightBattle(app, battle, maxFrames);
  ASSERT_FALSE(BattleInspect::enemies(*battle));
  app.frames(5);
  app.tap(240, 290);
  app.tap(240, 290);
  app.advance(600);
}

// Waits for a battle to be lost, then leaves the defeat screen by its exit and waits out the fade.
inline void loseAndLeave(harness::Platform& app, const std::shared_ptr<Battle>& battle) {
  for (int f = 0; !battle->getOutcome() && f < 1000; ++f) app.frames(1);
  ASSERT_EQ(battle->getOutcome(), "defeat");
  app.advance(600);
  ASSERT_EQ(platform::currentSceneName(), "defeat");
  app.tap(288, 256);  // "Exit"
  app.advance(600);
}

// One map object: a name, a type, a loc it covers (or a pixel position) and text properties.
struct Obj {
  std::string name, type;
  double x = 0, y = 0, w = 0, h = 0;
  std::vector<std::pair<std::string, std::string>> props;
};
// A trigger covering loc (c, r).
inline Obj at(int c, int r, std::vector<std::pair<std::string, std::string>> props) {
  return {"", "", (c - 1) * 32.0, (r - 1) * 32.0, 32, 32, std::move(props)};
}
// An NPC standing on loc (c, r) (its object lies one tile right and down of that).
inline Obj npc(std::string name, int c, int r, std::vector<std::pair<std::string, std::string>> props) {
  props.insert(props.begin(), {"spriteSheet", "images/npc_sheet.png"});
  return {std::move(name), "npc", c * 32.0, r * 32.0, 32, 32, std::move(props)};
}
inline Obj startPos(int c, int r) {
  return {"startPos", "", 0, 0, 0, 0, {{"x", std::to_string(c - 1)}, {"y", std::to_string(r - 1)}}};
}

struct MapSpec {
  int width = 24, height = 16;
  std::vector<std::pair<int, int>> solid;  // locs of water on the ground
  std::vector<Obj> objects;
  bool roofs = true;  // a level-3 layer
  bool upperWalk = false;  // a level-3 sprite layer above the roof
};

inline std::string esc(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    o += c;
  }
  return o;
}

inline std::string props(const std::vector<std::pair<std::string, std::string>>& p) {
  std::string o = "{";
  for (std::size_t i = 0; i < p.size(); ++i)
    o += std::string(i ? "," : "") + "\"" + esc(p[i].first) + "\":\"" + esc(p[i].second) + "\"";
  return o + "}";
}

inline std::string layer(const std::string& name, const MapSpec& m, const std::vector<int>& data,
                         const std::string& properties) {
  std::ostringstream o;
  o << "{\"name\":\"" << name << "\",\"type\":\"tilelayer\",\"width\":" << m.width << ",\"height\":" << m.height
    << ",\"x\":0,\"y\":0,\"opacity\":1,\"visible\":true,\"properties\":" << properties << ",\"data\":[";
  for (std::size_t i = 0; i < data.size(); ++i) o << (i ? "," : "") << data[i];
  o << "]}";
  return o.str();
}

// Legacy Tiled JSON: grass with water at the solid locs; objects; a sprite layer; a level-3 roof.
inline std::string mapJson(const MapSpec& m) {
  const std::size_t n = static_cast<std::size_t>(m.width * m.height);
  std::vector<int> ground(n, 1), none(n, 0), roof(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if ((i * 7) % 11 == 0) ground[i] = 3;  // flowers
  for (auto [c, r] : m.solid) ground[static_cast<std::size_t>((r - 1) * m.width + (c - 1))] = 9;
  for (int c = 3; c <= 6; ++c) roof[static_cast<std::size_t>(2 * m.width + c)] = 65 + 16;
  std::ostringstream o;
  o << "{\"width\":" << m.width << ",\"height\":" << m.height
    << ",\"tilewidth\":32,\"tileheight\":32,\"orientation\":\"orthogonal\",\"version\":1,\"properties\":{},"
    << "\"tilesets\":[{\"firstgid\":1,\"name\":\"basicTileset\",\"image\":\"../tilesets/tileset.png\","
       "\"imagewidth\":256,\"imageheight\":256,\"tilewidth\":32,\"tileheight\":32,\"margin\":0,\"spacing\":0,"
       "\"tileproperties\":{\"8\":{\"solid\":\"true\"},\"9\":{\"solid\":\"yes\"}}},"
       "{\"firstgid\":65,\"name\":\"townTileset\",\"image\":\"../tilesets/town_tileset.png\",\"imagewidth\":256,"
       "\"imageheight\":256,\"tilewidth\":32,\"tileheight\":32,\"margin\":0,\"spacing\":0}],"
    << "\"layers\":[" << layer("ground", m, ground, "{\"level\":\"1\"}") << ","
    << "{\"name\":\"actors\",\"type\":\"objectgroup\",\"x\":0,\"y\":0,\"opacity\":1,\"visible\":true,"
       "\"properties\":{\"level\":\"1\"},\"objects\":[";
  for (std::size_t i = 0; i < m.objects.size(); ++i) {
    const Obj& ob = m.objects[i];
    o << (i ? "," : "") << "{\"id\":" << i + 1 << ",\"name\":\"" << esc(ob.name) << "\",\"type\":\"" << ob.type
      << "\",\"x\":" << ob.x << ",\"y\":" << ob.y << ",\"width\":" << ob.w << ",\"height\":" << ob.h
      << ",\"rotation\":0,\"visible\":true,\"properties\":" << props(ob.props) << "}";
  }
  o << "]}," << layer("sprites", m, none, "{\"level\":\"1\",\"spriteLayer\":\"true\"}");
  if (m.roofs) o << "," << layer("roofs", m, roof, "{\"level\":\"3\"}");
  if (m.upperWalk) o << "," << layer("upper", m, none, "{\"level\":\"3\",\"spriteLayer\":\"true\"}");
  o << "]}";
  return o.str();
}

// The shipped assets copied once per run, with a maps folder for the tests' maps.
inline std::filesystem::path resources() {
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("gale_world_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(r, ec);
    fs::copy(fs::path(harness::buildDir()) / "assets", r, fs::copy_options::recursive, ec);
    fs::create_directories(r / "maps", ec);
    return r;
  }();
  return root;
}

inline void writeMap(const std::string& name, const MapSpec& m) {
  std::ofstream(resources() / "maps" / (name + ".json")) << mapJson(m);
}

}  // namespace worldfix

class WorldFixture : public ::testing::Test {
 protected:
  explicit WorldFixture(harness::Options o = options()) : app(std::move(o)) {}
  static harness::Options options() {
    harness::Options o;
    o.width = 480;
    o.height = 320;
    o.resourceDir = worldfix::resources().string();
    return o;
  }

  void SetUp() override {
    platform::resetScenes();
    tessel::resetState();
    worldData() = WorldData{};
    worldData().db = platform::Database::open(worldfix::resources() / "gale.db");
    ASSERT_TRUE(worldData().db);
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    platform::setPurgeOnSceneChange(true);
    game::registerScenes();
  }
  void TearDown() override {
    if (platform::currentSceneName() == "world") {
      platform::gotoScene("menu");  // the world's exit tears the map down
    }
    platform::resetScenes();
    tessel::cleanup(false);
    tessel::resetState();
    platform::resetStage();
    platform::setFontResolver(nullptr);
    player().reset();
    worldData() = WorldData{};
  }

  // Enters the world on a map, at once.
  void enter(const std::string& map) {
    worldData().nextMap = map;
    ASSERT_TRUE(platform::gotoScene("world"));
    app.frames(1);
  }
  const world::Visit& v() const { return world::visit(); }
  double heroX() const { return v().hero && v().hero->locX ? *v().hero->locX : -1; }
  double heroY() const { return v().hero && v().hero->locY ? *v().hero->locY : -1; }

  // Holds a direction control until the hero is idle again after one step.
  void hold(const char* control) { press(control, platform::TouchPhase::Began); }
  void release(const char* control) { press(control, platform::TouchPhase::Ended); }
  void press(const char* control, platform::TouchPhase phase) {
    const auto b = v().controls.at(control)->contentBounds();
    const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    app.touch(phase, x, y);
  }
  // One step in a direction through the pad box: hold, wait for the move to end, release.
  void stepOnce(const char* control) {
    hold(control);
    app.frames(1);
    for (int i = 0; i < 30 && v().hero && v().hero->isMoving; ++i) app.frames(1);
    release(control);
    app.frames(1);
  }

  harness::Platform app;
};
