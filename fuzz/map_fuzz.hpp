// Shared by the fuzzers: a headless platform on a resource folder of the harness's own, and
// loadMap over an in-memory file source followed by a short run of the engine on what it loaded.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/png.hpp"
#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "platform/random.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "tessel/internal.hpp"
#include "tessel/motion.hpp"
#include "tessel/seams.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"

namespace fuzzmap {

// A fresh folder under the temporary directory, one per fuzzing process.
inline const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("gale-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// Starts the headless platform once, on `resources` (the scratch folder when empty), with the
// console silenced: the fuzzers look for faults, not lines. It stays up for the whole process,
// so leaks are looked for per input (libFuzzer does), not at exit.
inline void startPlatform(const std::filesystem::path& resources = {}) {
  static bool started = [&] {
    if (!std::freopen("/dev/null", "w", stdout)) return false;
    platform::RuntimeOptions o;
    o.headless = true;
    o.windowWidth = 480;
    o.windowHeight = 320;
    o.resourceDir = (resources.empty() ? scratchDir() : resources).string();
    return platform::init(o);
  }();
  (void)started;
}

// FNV-1a: picks switches and places from the input, so a run repeats exactly.
inline std::uint64_t hashOf(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The input split into files. The first part is the map; after each line "--file--" comes one
// more file: its first line names it and the rest is its text. A file read by name takes the part
// of that name (its path, or the file name alone), else the next part not yet given out.
struct Files {
  std::string_view main;
  struct Part {
    std::string_view name, text;
    bool given = false;
  };
  std::vector<Part> parts;

  explicit Files(std::string_view input) {
    static constexpr std::string_view kCut = "\n--file--\n";
    auto cut = input.find(kCut);
    main = input.substr(0, cut);
    while (cut != std::string_view::npos) {
      input.remove_prefix(cut + kCut.size());
      cut = input.find(kCut);
      std::string_view part = input.substr(0, cut);
      const auto eol = part.find('\n');
      parts.push_back({part.substr(0, eol), eol == std::string_view::npos ? std::string_view{} : part.substr(eol + 1)});
    }
  }

  std::optional<std::string> read(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (auto& p : parts)
      if (p.name == path || p.name == file) return p.given = true, std::string(p.text);
    for (auto& p : parts)
      if (!p.given) return p.given = true, std::string(p.text);
    return std::nullopt;
  }
};

// A tileset image of up to 64 x 64 pixels whose colours come from the input, written where the
// platform's sheet maker reads it.
inline constexpr const char* kTilesImage = "fuzz-tiles.png";
inline void writeTilesImage(std::string_view input, std::uint64_t h) {
  const std::uint32_t w = 1 + (h >> 8) % 64, ht = 1 + (h >> 14) % 64;
  std::string raw;
  for (std::uint32_t y = 0; y < ht; ++y) {
    raw += '\0';
    for (std::uint32_t i = 0; i < 4 * w; ++i)
      raw += input.empty() ? '\0' : input[(y * 4 * w + i) % input.size()];
  }
  std::ofstream(scratchDir() / kTilesImage, std::ios::binary | std::ios::trunc) << pngfile::encode(w, ht, 8, 6, raw);
  platform::clearImageCache();
}

// What a user of the engine does after a load: goto, a sprite with the camera on it, a sprite
// move and a camera move, a few updates and a drawn frame, then the teardown.
inline void runEngine(std::uint64_t h) {
  const auto m = tessel::getMap();
  if (!m || m->layers.empty() || m->width <= 0 || m->height <= 0) return;
  tessel::GotoOptions go;
  go.locX = 1 + static_cast<double>(h % static_cast<std::uint64_t>(m->width));
  go.locY = 1 + static_cast<double>((h >> 20) % static_cast<std::uint64_t>(m->height));
  go.blockScaleX = go.blockScaleY = 16.0 * (1 + (h >> 40) % 3);
  tessel::gotoView(go);
  tessel::SpriteSetup setup;
  setup.kind = "imageRect";
  setup.layer = 1 + static_cast<int>((h >> 44) % m->layers.size());
  setup.locX = go.locX;
  setup.locY = go.locY;
  setup.levelWidth = setup.levelHeight = 32;
  if (auto sp = tessel::addSprite(platform::newRect(nullptr, 0, 0, 16, 16), setup)) {
    tessel::setCameraFocus(sp);
    tessel::SpriteMove move;
    move.sprite = sp;
    move.locX = *go.locX + 3;
    move.locY = *go.locY - 2;
    move.time = 200;
    tessel::moveSpriteTo(move);
  }
  tessel::moveCamera(40, -24);
  for (int i = 0; i < 6; ++i) tessel::update();
  platform::advanceFrames(1);
  tessel::cleanup(false);
}

// Loads the map of the input at `path`, from the file and again from the cache, running the engine
// after each load. Lighting and layer physics are on for some inputs, and a tileset image made
// from the input serves the tilesets of others.
inline void loadFrom(std::string_view input, const std::string& path) {
  startPlatform();
  Files files(input);
  const std::uint64_t h = hashOf(input);
  tessel::resetState();
  platform::seedRandom(h);
  tessel::state().enableLighting = h & 1;
  if (h & 2) tessel::enableBox2DPhysics(h & 4 ? "by layer" : "map");
  const bool images = h & 8;
  if (images) writeTilesImage(input, h);
  tessel::setFileSource([&](std::string_view, std::string_view p, std::string& error) -> std::optional<std::string> {
    if (p == path) return std::string(files.main);
    if (auto text = files.read(p)) return text;
    error = "cannot open " + std::string(p);
    return std::nullopt;
  });
  tessel::setSheetMaker([images](const std::string&, const tessel::MapTileset& ts,
                                 std::shared_ptr<platform::ImageSheet>& out) {
    out.reset();
    return images && tessel::defaultSheetMaker()(kTilesImage, ts, out);
  });
  tessel::loadMap(path);
  runEngine(h);
  tessel::loadMap(path);  // and once more from the cache
  runEngine(h >> 3);
  tessel::setFileSource(nullptr);
  tessel::setSheetMaker(nullptr);
  tessel::resetState();
  platform::resetStage();
  platform::clearImageCache();
}

}  // namespace fuzzmap
