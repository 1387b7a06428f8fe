// The content area drawn by tessel at block size = tile size against the same region of the map as
// Tiled's own tmxrasterizer draws it (Debian's tiled package), pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "support/harness.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view_internal.hpp"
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
  // Images resolve inside the runtime's resource directory: the runtime starts again on the map's
  // folder (restartOn), and back on the fixtures when the test is done.
  // Loads a map inside `root` and places the view at a loc with a block size.
  static void place(const std::string& map, double locX, double locY, double block) {
    ASSERT_TRUE(tessel::loadMap(map));
    ASSERT_FALSE(state().map->layers.empty()) << map;
    tessel::GotoOptions o;
    o.locX = locX;
    o.locY = locY;
    o.blockScale = block;
    tessel::gotoView(o);
    platform::step();
  }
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
    const bool started = restartOn(root, renderer);
    if (!renderer.empty() && (!started || platform::rendererName() != renderer)) {
      const std::string got = platform::rendererName();
      tessel::cleanup();
      ASSERT_TRUE(restartOnFixtures());
      GTEST_SKIP() << "no " << renderer << " renderer on this machine (SDL gave \"" << got << "\")";
    }
    ASSERT_TRUE(started);
    state().enableFlipRotation = flips;
    place(map, locX, locY, tile);
    if (HasFatalFailure()) return;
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
    ASSERT_TRUE(restartOnFixtures());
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
// whose tileset declares another size, a .tmj map, and a .json template's tileset numbered after
// the real tiles of a sheet declared smaller.
TEST_F(Oracle, CurrentFormsDrawAsTiledDrawsThem) {
  const fs::path dir = fs::path(GALE_BUILD_DIR) / "oracle" / "forms";
  for (const auto& c : tiled_fixtures::write(dir, fs::path(GALE_SOURCE_DIR) / "tests/fixtures/tessel_view/tiles.png")) {
    if (!c.pixels) continue;
    SCOPED_TRACE(c.what);
    compare(dir, c.map, c.locX, c.locY, 32, false, c.rasterArgs);
  }
}

// Tiled's two projected examples. Staggered rows stand a quarter block apart and overlap three
// rows down, so their classes of separate tiles and their pairs are spaced further in y.
struct Projected {
  const char* file;     // in Tiled's examples; ".gz" is unpacked
  const char* image;
  double locX, locY, block;
  int classX, classY;   // locs in one measurement differ by these (no two overlap)
  int reachY;           // rows of the offsets whose drawing order is measured
  int slotY, firstY;    // rows between pairs, and the first pair's row (the picture cuts the top)
};

// Projected maps are not compared pixel for pixel: the engine's block after the 45 degree
// projection is not a whole number of pixels (a block of 64 becomes 45, and a tile is drawn
// 45 / cos 45 = 63.64 wide where Tiled draws 64), so every tile picture is resampled and no pixel
// of the two pictures corresponds. What is compared is geometry: every drawn tile's centre against
// where tmxrasterizer puts that tile, Tiled's coordinates scaled by the ratio of the engine's
// projected block to Tiled's tile width, and the order in which overlapping tiles are drawn.
// Tiled's positions and order are read from its own pictures of copies of the map whose tiles
// are solid colours naming them, placed so that the tiles measured together do not overlap (or,
// for the order, overlap only in pairs). Staggered maps go the same way: their blocks are whole
// pixels, but the check of each tile's size and place is what tests their tile height.
class IsometricOracle : public Oracle {
 protected:
  using Loc = std::pair<int, int>;
  struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long pixels = 0;
    double cx() const { return (x0 + x1 + 1) / 2.0; }
    double cy() const { return (y0 + y1 + 1) / 2.0; }
  };
  static constexpr int kIds = 256;  // solid tiles in the id tileset, 16 x 16

  // The id tileset: tile k (gid k + 1) filled with the colour (k, 77, 155).
  static bool writeIdTileset(const fs::path& png, int tw, int th) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16 * tw, 16 * th, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    for (int k = 0; k < kIds; ++k) {
      SDL_Rect r{(k % 16) * tw, (k / 16) * th, tw, th};
      SDL_FillRect(s, &r, SDL_MapRGBA(s->format, static_cast<Uint8>(k), 77, 155, 255));
    }
    const bool ok = IMG_SavePNG(s, png.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
  }
  // Tiled's boxes of the id tiles placed at the given locs (id = position in the list).
  std::map<int, Box> measure(const fs::path& dir, const std::string& name, const std::vector<Loc>& locs) {
    const auto& m = *state().map;
    const auto& ts = *m.tilesets[0];
    std::vector<int> data(static_cast<std::size_t>(m.width * m.height), 0);
    for (std::size_t i = 0; i < locs.size(); ++i)
      data[static_cast<std::size_t>((locs[i].second - 1) * m.width + locs[i].first - 1)] = static_cast<int>(i) + 1;
    std::ostringstream tmx;
    tmx << R"(<?xml version="1.0" encoding="UTF-8"?>)" << "\n"
        << R"(<map version="1.4" orientation=")" << (m.orient() == 2 ? "staggered" : "isometric") << R"(" renderorder=")"
        << (m.renderorder.empty() ? "right-down" : m.renderorder) << R"(" width=")" << m.width << R"(" height=")" << m.height
        << R"(" tilewidth=")" << m.tilewidth << R"(" tileheight=")" << m.tileheight << R"(" infinite="0")";
    if (!m.staggeraxis.empty()) tmx << R"( staggeraxis=")" << m.staggeraxis << R"(")";
    if (!m.staggerindex.empty()) tmx << R"( staggerindex=")" << m.staggerindex << R"(")";
    tmx << ">\n"
        << R"( <tileset firstgid="1" name="ids" tilewidth=")" << ts.tilewidth << R"(" tileheight=")" << ts.tileheight
        << R"(" tilecount="256" columns="16"><image source="ids.png" width=")" << 16 * ts.tilewidth << R"(" height=")"
        << 16 * ts.tileheight << R"("/></tileset>)" << "\n"
        << R"( <layer id="1" name="ids" width=")" << m.width << R"(" height=")" << m.height << R"("><data encoding="csv">)";
    for (std::size_t i = 0; i < data.size(); ++i) tmx << (i ? "," : "") << data[i];
    tmx << "</data></layer>\n</map>\n";
    const fs::path file = dir / (name + ".tmx");
    std::ofstream(file) << tmx.str();
    Picture pic;
    std::map<int, Box> boxes;
    if (!rasterize(file, dir / (name + ".png"), "", pic)) {
      ADD_FAILURE() << "tmxrasterizer failed on " << file;
      return boxes;
    }
    for (int y = 0; y < pic.h; ++y)
      for (int x = 0; x < pic.w; ++x) {
        std::uint8_t c[3];
        pic.at(x, y, c);
        if (c[1] != 77 || c[2] != 155 || c[0] >= locs.size()) continue;
        Box& b = boxes[c[0]];
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        ++b.pixels;
      }
    return boxes;
  }
  // Every drawn tile's centre, size and drawing order against Tiled's picture of the same map.
  void check(const fs::path& dir, const Projected& c) {
    const auto& m = *state().map;
    const auto& ts = *m.tilesets[0];
    ASSERT_TRUE(writeIdTileset(dir / "ids.png", static_cast<int>(ts.tilewidth), static_cast<int>(ts.tileheight)));

    // The engine's drawn tiles: centre and place in the drawing order.
    std::map<const platform::DisplayObject*, int> order;
    platform::forEachObject(*platform::stage(), [&](platform::DisplayObject& d) { order[&d] = static_cast<int>(order.size()); });
    struct Drawn {
      double cx, cy, w, h;
      int order;
    };
    std::map<Loc, Drawn> drawn;
    const auto& w = state().windows[1];
    for (int gx = 1; gx <= w.rectsWidth; ++gx)
      for (int gy = 1; gy <= w.rectsHeight; ++gy)
        if (const auto* t = tessel::cellTile(1, gx, gy); t && t->node) {
          const auto b = t->node->contentBounds();
          drawn[{t->locX, t->locY}] = {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, b.width(), b.height(),
                                       order.at(t->node.get())};
        }
    ASSERT_GT(drawn.size(), 100u);
    const Loc centre{static_cast<int>(c.locX), static_cast<int>(c.locY)};
    ASSERT_TRUE(drawn.count(centre));

    // Tiled's centres, in classes of locs in which no two tiles overlap.
    std::map<Loc, Box> tiled;
    for (int cls = 0; cls < c.classX * c.classY; ++cls) {
      std::vector<Loc> locs;
      for (int y = 1 + cls / c.classX; y <= m.height; y += c.classY)
        for (int x = 1 + cls % c.classX; x <= m.width; x += c.classX)
          if (m.layer(1)->world.at(x, y) != 0) locs.push_back({x, y});
      ASSERT_LE(locs.size(), static_cast<std::size_t>(kIds));
      const auto boxes = measure(dir, "centres" + std::to_string(cls), locs);
      // Tiles cut by the edge of Tiled's picture (the tall tiles of the top row) have no box to
      // measure; the engine's window never reaches them.
      for (const auto& [id, box] : boxes)
        if (box.pixels == static_cast<long>(ts.tilewidth * ts.tileheight)) tiled[locs[static_cast<std::size_t>(id)]] = box;

    }
    // Staggered blocks are whole pixels; isometric ones shrink by cos 45 and are projected back.
    const double ratio = *state().blockScaleX / (m.orient() == 1 ? state().isoScaleMod : 1.0) / m.tilewidth;
    const Drawn& ref = drawn.at(centre);
    const Box& tref = tiled.at(centre);
    int checked = 0;
    for (const auto& [loc, d] : drawn) {
      auto it = tiled.find(loc);
      if (it == tiled.end()) {
      // Only the top rows, whose tall tiles Tiled's picture cuts, have no whole box.
      EXPECT_LT(loc.second, c.firstY) << "no Tiled box for " << loc.first << "," << loc.second;
      continue;
    }
      const double ex = ref.cx + (it->second.cx() - tref.cx()) * ratio;
      const double ey = ref.cy + (it->second.cy() - tref.cy()) * ratio;
      EXPECT_LE(std::fabs(d.cx - ex), 1.0) << "loc " << loc.first << "," << loc.second << ": x " << d.cx << " vs " << ex;
      EXPECT_LE(std::fabs(d.cy - ey), 1.0) << "loc " << loc.first << "," << loc.second << ": y " << d.cy << " vs " << ey;
      EXPECT_LE(std::fabs(d.w - (it->second.x1 - it->second.x0 + 1) * ratio), 1.0);
      EXPECT_LE(std::fabs(d.h - (it->second.y1 - it->second.y0 + 1) * ratio), 1.0);
      ++checked;
    }
    EXPECT_GT(checked, static_cast<int>(drawn.size()) * 9 / 10);

    // Tiled's drawing order of two tiles at every offset up to two columns and `reachY` rows,
    // measured in pairs far enough apart that no two pairs touch, away from the top rows, which the
    // picture cuts: the tile drawn later shows whole, the other does not.
    std::vector<Loc> offsets;
    for (int dy = -c.reachY; dy <= c.reachY; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (dx || dy) offsets.push_back({dx, dy});
    std::map<Loc, int> tiledLater;  // +1: the offset tile is drawn later; -1: earlier; 0: no overlap
    for (std::size_t first = 0; first < offsets.size(); first += 9) {
      std::vector<Loc> locs;
      std::vector<Loc> measured;
      for (std::size_t k = first; k < offsets.size() && k < first + 9; ++k) {
        const int slot = static_cast<int>(k - first);
        const Loc a{4 + 7 * (slot % 3), c.firstY + c.slotY * (slot / 3)};
        locs.push_back(a);
        locs.push_back({a.first + offsets[k].first, a.second + offsets[k].second});
        measured.push_back(offsets[k]);
      }
      const auto boxes = measure(dir, "order" + std::to_string(first / 9), locs);
      const long whole = static_cast<long>(ts.tilewidth * ts.tileheight);
      for (std::size_t i = 0; i < measured.size(); ++i) {
        const long a = boxes.count(int(2 * i)) ? boxes.at(int(2 * i)).pixels : 0;
        const long b = boxes.count(int(2 * i + 1)) ? boxes.at(int(2 * i + 1)).pixels : 0;
        ASSERT_TRUE(a == whole || b == whole) << "pair " << i << " is covered by another";
        tiledLater[measured[i]] = a == b ? 0 : (b == whole ? 1 : -1);
      }
    }
    int pairs = 0;
    for (const auto& [loc, d] : drawn)
      for (const auto& [off, later] : tiledLater) {
        if (!later) continue;
        auto other = drawn.find({loc.first + off.first, loc.second + off.second});
        if (other == drawn.end()) continue;
        EXPECT_EQ(other->second.order > d.order, later > 0)
            << "loc " << loc.first << "," << loc.second << " and the tile " << off.first << "," << off.second << " from it";
        ++pairs;
      }
    EXPECT_GT(pairs, 500);
  }
};


TEST_F(IsometricOracle, TiledsProjectedExamples) {
  if (!haveRasterizer()) GTEST_SKIP() << "tmxrasterizer is not installed";
  const Projected cases[] = {
      {"isometric_grass_and_water.tmx", "isometric_grass_and_water.png", 13, 13, 64, 2, 2, 2, 7, 4},
      {"isometric_staggered_grass_and_water.tmx.gz", "isometric_grass_and_water.png", 13, 25, 64, 2, 4, 4, 13, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path example = fs::path(kExamples) / c.file;
    if (!fs::exists(example)) GTEST_SKIP() << "no tiled examples";
    const fs::path dir = fs::path(GALE_BUILD_DIR) / "oracle" / "projected";
    fs::create_directories(dir);
    std::string map = c.file;
    if (map.ends_with(".gz")) {
      map.resize(map.size() - 3);
      ASSERT_EQ(std::system(("gzip -dc '" + example.string() + "' > '" + (dir / map).string() + "'").c_str()), 0);
    } else {
      fs::copy_file(example, dir / map, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(fs::path(kExamples) / c.image, dir / c.image, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(restartOn(dir));
    place(map, c.locX, c.locY, c.block);
    if (HasFatalFailure()) return;
    check(dir, c);
    tessel::cleanup();
    ASSERT_TRUE(restartOnFixtures());
  }
}
}  // namespace
