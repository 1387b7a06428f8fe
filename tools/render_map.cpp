// Draws a map headless with the tile view placed at a loc and block size, and saves the content
// area as PNG.
//
//   render_map MAP LOCX LOCY BLOCK OUT.png [--resources DIR] [--size WxH] [--flips]
//              [--tileset NAME=IMAGE]...
//
// MAP is a path inside the resource directory (default: the folder of MAP when it is a path on
// disk, else the assets folder). --size sets the content window in pixels (default 480x320, one
// pixel per content unit); --flips keeps Tiled's flip and rotation bits; --tileset registers a
// tileset image under a name before the load, as the world scene does. The game's two tilesets
// ("basicTileset", "townTileset") are registered whenever their images are in the resources.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "tessel/tessel.hpp"

namespace {

bool number(std::string_view s, double& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

int usage() {
  std::fprintf(stderr,
               "usage: render_map MAP LOCX LOCY BLOCK OUT.png [--resources DIR] [--size WxH] [--flips] "
               "[--tileset NAME=IMAGE]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return usage();
  std::string map = argv[1];
  double locX = 0, locY = 0, block = 0;
  if (!number(argv[2], locX) || !number(argv[3], locY) || !number(argv[4], block) || !(block > 0)) return usage();
  const std::string out = argv[5];
  std::string resources;
  int w = 480, h = 320;
  bool flips = false;
  std::vector<std::pair<std::string, std::string>> tilesets;
  for (int i = 6; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--resources" && i + 1 < argc) {
      resources = argv[++i];
    } else if (a == "--size" && i + 1 < argc) {
      const std::string_view v = argv[++i];
      const auto x = v.find('x');
      double dw = 0, dh = 0;
      if (x == std::string_view::npos || !number(v.substr(0, x), dw) || !number(v.substr(x + 1), dh) || dw < 1 ||
          dh < 1 || dw > 8192 || dh > 8192)
        return usage();
      w = static_cast<int>(dw);
      h = static_cast<int>(dh);
    } else if (a == "--flips") {
      flips = true;
    } else if (a == "--tileset" && i + 1 < argc) {
      const std::string_view v = argv[++i];
      const auto eq = v.find('=');
      if (eq == std::string_view::npos || eq == 0 || eq + 1 == v.size()) return usage();
      tilesets.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
    } else {
      return usage();
    }
  }
  if (resources.empty()) {
    std::error_code ec;
    const std::filesystem::path p(map);
    if (std::filesystem::is_regular_file(p, ec)) {
      resources = std::filesystem::absolute(p, ec).parent_path().string();
      map = p.filename().string();
    }
  }
  platform::RuntimeOptions o;
  o.headless = true;
  o.windowWidth = w;
  o.windowHeight = h;
  o.resourceDir = resources;
  if (!platform::init(o)) return 1;
  if (!resources.empty()) platform::setDirectory(platform::Dir::Resource, resources);
  if (flips) tessel::enableTileFlipAndRotation();
  for (const auto& [name, image] : {std::pair<const char*, const char*>{"basicTileset", "tilesets/tileset.png"},
                                    {"townTileset", "tilesets/town_tileset.png"}})
    if (platform::pathFor(image) && std::filesystem::exists(*platform::pathFor(image))) tessel::loadTileSet(name, image);
  for (const auto& [name, image] : tilesets) tessel::loadTileSet(name, image);
  tessel::loadMap(map);
  if (tessel::getMap()->layers.empty()) {
    platform::shutdown();
    return 1;
  }
  tessel::GotoOptions g;
  g.locX = locX;
  g.locY = locY;
  g.blockScale = block;
  tessel::gotoView(g);
  platform::step();
  const bool ok = platform::saveScreenshot(out);
  tessel::cleanup();
  platform::shutdown();
  return ok ? 0 : 1;
}
