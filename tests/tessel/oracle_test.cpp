// The content area drawn by tessel at block size = tile size against the same region of the map as
// Tiled's own tmxrasterizer draws it (Debian's tiled package), pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "tessel/tessel.hpp"
#include "support/harness.hpp"
#include "tiled_fixtures.hpp"
#include "view_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tessel::state;

const char* kExamples = "/usr/share/doc/tiled/examples";

bool haveRasterizer() { return std::system("command -v tmxrasterizer >/dev/null 2>&1") == 0; }

// Tiled's picture of a whole map, composited on black (the view's background).
struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  bool at(int x, int y, std::uint8_t out[3]) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    out[0] = rgb[i], out[1] = rgb[i + 1], out[2] = rgb[i + 2];
    return true;
  }
};

bool rasterize(const fs::path& tmx, const fs::path& png, const std::string& extra, Picture& pic) {
  const std::string cmd = "QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing " + extra + " '" + tmx.string() +
                          "' '" + png.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  SDL_Surface* s = IMG_Load(png.string().c_str());
  if (!s) return false;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return false;
  pic.w = c->w;
  pic.h = c->h;
  pic.rgb.resize(static_cast<std::size_t>(c->w) * c->h * 3);
  for (int y = 0; y < c->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(c->pixels) + static_cast<std::ptrdiff_t>(y) * c->pitch;
    for (int x = 0; x < c->w; ++x) {
      const std::uint8_t* p = row + x * 4;
      const std::size_t i = (static_cast<std::size_t>(y) * c->w + x) * 3;
      for (int k = 0; k < 3; ++k) pic.rgb[i + k] = static_cast<std::uint8_t>((p[k] * p[3] + 127) / 255);
    }
  }
  SDL_FreeSurface(c);
  return true;
}

class Oracle : public viewtest::ViewTest {
 protected:
  // Draws `map` (inside `root`) at a loc with block = tile size and compares the content area with
  // Tiled's picture; headless with SDL's software renderer, or in a window drawn by SDL's renderer
  // of that name, where the machine has it.
  void compare(const fs::path& root, const std::string& map, double locX, double locY, double tile, bool flips,
               const std::string& rasterArgs, const std::string& renderer = "") {
    if (!haveRasterizer()) GTEST_SKIP() << "tmxrasterizer is not installed";
    Picture pic;
    const fs::path out = fs::path(GALE_BUILD_DIR) / "oracle";
    fs::create_directories(out);
    // Named after the folder too: the sheet cases share a map name and may run at the same time.
    const std::string name = root.filename().string() + "-" + fs::path(map).filename().string();
    ASSERT_TRUE(rasterize(root / map, out / (name + ".png"), rasterArgs, pic)) << map;
    // Images resolve inside the runtime's resource directory: start it on the map's folder.
    platform::shutdown();
    platform::RuntimeOptions ro;
    ro.headless = renderer.empty();
    ro.windowWidth = 480;
    ro.windowHeight = 320;
    ro.resourceDir = root.string();
    if (!ro.headless) harness::useRenderer(renderer);
    const bool started = platform::init(ro);
    if (!ro.headless && (!started || platform::rendererName() != renderer)) {
      const std::string got = platform::rendererName();
      restartHeadless();
      GTEST_SKIP() << "no " << renderer << " renderer on this machine (SDL gave \"" << got << "\")";
    }
    ASSERT_TRUE(started);
    platform::setDirectory(platform::Dir::Resource, root);
    state().enableFlipRotation = flips;
    ASSERT_TRUE(tessel::loadMap(map)) << ::testing::PrintToString(lines);
    ASSERT_FALSE(state().map->layers.empty()) << map;
    tessel::GotoOptions o;
    o.locX = locX;
    o.locY = locY;
    o.blockScale = tile;
    tessel::gotoView(o);
    platform::step();
    // Loc L's centre stands at the view centre: map pixel (mx, my) is drawn at (mx - left, my - top).
    const int left = static_cast<int>((locX - 0.5) * tile - 240), top = static_cast<int>((locY - 0.5) * tile - 160);
    int compared = 0, different = 0;
    for (int y = 0; y < 320; ++y) {
      for (int x = 0; x < 480; ++x) {
        std::uint8_t want[3];
        if (!pic.at(x + left, y + top, want)) continue;
        ++compared;
        const auto got = platform::readPixel(x, y);
        if (got.r != want[0] || got.g != want[1] || got.b != want[2]) {
          if (++different <= 5)
            ADD_FAILURE() << map << " pixel " << x << "," << y << ": tessel " << int(got.r) << "," << int(got.g) << ","
                          << int(got.b) << " Tiled " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
        }
      }
    }
    EXPECT_GT(compared, 480 * 320 / 2) << map;
    EXPECT_EQ(different, 0) << map << " (" << compared << " pixels compared)";
    if (different) platform::saveScreenshot((out / (name + ".tessel.png")).string());
    tessel::cleanup();
    restartHeadless();
  }
  // The fixture's own platform again, for the tear-down.
  static void restartHeadless() {
    platform::shutdown();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    platform::RuntimeOptions ro;
    ro.headless = true;
    ro.windowWidth = 480;
    ro.windowHeight = 320;
    ro.resourceDir = std::string(GALE_SOURCE_DIR) + "/tests/fixtures/tessel_view";
    ASSERT_TRUE(platform::init(ro));
  }
};

TEST_F(Oracle, DesertExample) {
  if (!fs::exists(fs::path(kExamples) / "desert.tmx")) GTEST_SKIP() << "no tiled examples";
  compare(kExamples, "desert.tmx", 20, 20, 32, false, "");
}

TEST_F(Oracle, FlippedAndRotatedTiles) {
  compare(fs::path(GALE_SOURCE_DIR) / "tests/fixtures/tessel_view", "maps/flips.tmx", 10, 8, 32, true, "");
}

TEST_F(Oracle, OutsideExample) {
  const fs::path gz = fs::path(kExamples) / "orthogonal-outside.tmx.gz";
  if (!fs::exists(gz)) GTEST_SKIP() << "no tiled examples";
  const fs::path dir = fs::path(GALE_BUILD_DIR) / "oracle" / "outside";
  fs::create_directories(dir);
  ASSERT_EQ(std::system(("gzip -dc '" + gz.string() + "' > '" + (dir / "outside.tmx").string() + "'").c_str()), 0);
  fs::copy_file(fs::path(kExamples) / "buch-outdoor.png", dir / "buch-outdoor.png",
                fs::copy_options::overwrite_existing);
  // Its object layer is map-object drawing, which the view does not do: Tiled hides it too. Its
  // mirrored tiles come from a 384-pixel-wide sheet.
  compare(dir, "outside.tmx", 23, 16, 16, true, "--hide-layer Objects");
}

// Every flip code on sheets of several sizes, and on one with a margin and spacing. Every texel of a
// sheet has its own colour, so a texel of a neighbouring frame, or a shift by one, shows.
struct SheetCase {
  const char* name;
  int width, height, margin, spacing;
};
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class OracleSheet : public Oracle, public ::testing::WithParamInterface<std::tuple<SheetCase, std::string>> {};

TEST_P(OracleSheet, EveryFlipCodeShowsExactlyItsFrame) {
  const SheetCase& c = std::get<0>(GetParam());
  const std::string& renderer = std::get<1>(GetParam());
  const int tile = 16, mapW = 40, mapH = 30;
  const int columns = (c.width - 2 * c.margin + c.spacing) / (tile + c.spacing);
  const int rows = (c.height - 2 * c.margin + c.spacing) / (tile + c.spacing);
  const int count = columns * rows;
  const fs::path dir = fs::path(GALE_BUILD_DIR) / "oracle" / (c.name + ("-" + (renderer.empty() ? "software" : renderer)));
  fs::create_directories(dir);

  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_TRUE(sheet);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const bool gap = x < c.margin || y < c.margin || (x - c.margin) % (tile + c.spacing) >= tile ||
                       (y - c.margin) % (tile + c.spacing) >= tile;
      const Uint32 v = gap ? SDL_MapRGBA(sheet->format, 255, 0, 255, 255)
                           : SDL_MapRGBA(sheet->format, x & 255, y & 255, 64 + (x >> 8) * 64, 255);
      *reinterpret_cast<Uint32*>(static_cast<Uint8*>(sheet->pixels) + y * sheet->pitch + x * 4) = v;
    }
  ASSERT_EQ(IMG_SavePNG(sheet, (dir / "sheet.png").string().c_str()), 0);
  SDL_FreeSurface(sheet);

  // Frames run through the whole sheet; flip codes change from cell to cell along rows and columns.
  std::ofstream map(dir / "sheet.tmx");
  map << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
         "renderorder=\"right-down\" width=\""
      << mapW << "\" height=\"" << mapH << "\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\">\n"
      << " <tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"16\" tileheight=\"16\" margin=\"" << c.margin
      << "\" spacing=\"" << c.spacing << "\" tilecount=\"" << count << "\" columns=\"" << columns << "\">\n"
      << "  <image source=\"sheet.png\" width=\"" << c.width << "\" height=\"" << c.height << "\"/>\n </tileset>\n"
      << " <layer id=\"1\" name=\"tiles\" width=\"" << mapW << "\" height=\"" << mapH << "\">\n  <data encoding=\"csv\">";
  for (int i = 0; i < mapW * mapH; ++i) {
    const std::uint32_t code = static_cast<std::uint32_t>(i + i / mapW) % 8;
    map << (i ? "," : "") << ((static_cast<std::uint32_t>(i * 11 % count) + 1) | code << 29);
  }
  map << "</data>\n </layer>\n</map>\n";
  map.close();
  compare(dir, "sheet.tmx", 20, 15, tile, true, "", renderer);
}

INSTANTIATE_TEST_SUITE_P(Sheets, OracleSheet,
                         ::testing::Combine(::testing::Values(SheetCase{"128x128", 128, 128, 0, 0},
                                                              SheetCase{"128x96", 128, 96, 0, 0},
                                                              SheetCase{"448x192", 448, 192, 0, 0},
                                                              SheetCase{"margin1_spacing2", 144, 108, 1, 2}),
                                            ::testing::Values(std::string(), std::string("opengl"))),
                         [](const auto& info) {
                           const std::string& r = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_" + (r.empty() ? "software" : r);
                         });

// Our maps in each current form draw as tmxrasterizer draws them: an infinite map with all its
// chunks and its image layer on Tiled's origin, a background beside a map in a subfolder, a sheet
// whose tileset declares another size, a .tmj map.
TEST_F(Oracle, CurrentFormsDrawAsTiledDrawsThem) {
  const fs::path dir = fs::path(GALE_BUILD_DIR) / "oracle" / "forms";
  for (const auto& c : tiled_fixtures::write(dir, fs::path(GALE_SOURCE_DIR) / "tests/fixtures/tessel_view/tiles.png")) {
    if (!c.pixels) continue;
    SCOPED_TRACE(c.what);
    compare(dir, c.map, c.locX, c.locY, 32, false, c.rasterArgs);
  }
}

}  // namespace
