// Tilesets in any file order: the drawn frame, tile objects, tile queries, property setters and the
// load's checks all find a gid's tile by the same rule, on a map whose tiles sit on both sides of
// every tileset boundary.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "tessel/tessel.hpp"
#include "tessel/objects.hpp"
#include "tessel/view.hpp"
#include "view_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tessel::state;

// A sheet of solid tiles: tile j of sheet k has the colour (30 + 60k, 10 + 20j, 255 - 40k).
struct Sheet {
  const char* name;
  int k, columns, rows;
  std::uint32_t firstgid;
  const char* tiles;  // <tile> elements with their properties
};
const Sheet kA{"A", 0, 2, 2, 1, R"(<tile id="3"><properties><property name="from" value="A3"/></properties></tile>)"};
const Sheet kB{"B", 1, 3, 2, 5,
               R"(<tile id="0"><properties><property name="from" value="B0"/>)"
               R"(<property name="opacity" value="[1,2,3]"/></properties></tile>)"};
const Sheet kC{"C", 2, 3, 3, 11, R"(<tile id="8"><properties><property name="from" value="C8"/></properties></tile>)"};
const Sheet kD{"D", 3, 3, 3, 11, ""};  // C's firstgid

platform::Pixel colourOf(int k, int j) {
  return {static_cast<std::uint8_t>(30 + 60 * k), static_cast<std::uint8_t>(10 + 20 * j),
          static_cast<std::uint8_t>(255 - 40 * k), 255};
}

// Each tileset's first and last gid, so one on each side of every boundary, and one past the last.
const int kGids[] = {1, 4, 5, 10, 11, 19, 20};
constexpr int kW = 16, kH = 12;
int gidAt(int x, int y) { return kGids[(x + 2 * y) % 7]; }

// The sheet and tile a gid shows; none for an empty cell.
struct Shown {
  int k = -1, j = 0;
};
using Expected = std::map<int, Shown>;
const Expected kOwnTiles{{1, {0, 0}}, {4, {0, 3}}, {5, {1, 0}}, {10, {1, 5}}, {11, {2, 0}}, {19, {2, 8}}, {20, {}}};

struct Case {
  const char* what;
  std::vector<Sheet> order;  // as the file lists them
  Expected shown;  // where it differs from kOwnTiles
  bool sameFrame;  // drawn exactly as the ascending file
};

class TilesetOrder : public viewtest::ViewTest {
 protected:
  fs::path dir = fs::path(GALE_BUILD_DIR) / "tileset_order";

  void SetUp() override {
    ViewTest::SetUp();
    fs::create_directories(dir);
    for (const Sheet& s : {kA, kB, kC, kD}) {
      SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, 32 * s.columns, 32 * s.rows, 32, SDL_PIXELFORMAT_RGBA32);
      ASSERT_TRUE(img);
      for (int j = 0; j < s.columns * s.rows; ++j) {
        const auto c = colourOf(s.k, j);
        SDL_Rect r{(j % s.columns) * 32, (j / s.columns) * 32, 32, 32};
        SDL_FillRect(img, &r, SDL_MapRGBA(img->format, c.r, c.g, c.b, 255));
      }
      ASSERT_EQ(IMG_SavePNG(img, (dir / (std::string(s.name) + ".png")).string().c_str()), 0);
      SDL_FreeSurface(img);
    }
    // Images load from the runtime's resource directory: the runtime starts again on `dir`.
    ASSERT_TRUE(restartOn(dir));
    captureConsole();
  }
  void TearDown() override {
    ViewTest::TearDown();
    EXPECT_TRUE(restartOnFixtures());
  }

  // The map with its tilesets in the given order, a tile layer of every gid and one tile object per
  // tileset.
  std::string writeMap(const std::string& name, const std::vector<Sheet>& order) {
    std::string tmx = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="16" height="12" tilewidth="32" tileheight="32" infinite="0">
)";
    for (const Sheet& s : order)
      tmx += " <tileset firstgid=\"" + std::to_string(s.firstgid) + "\" name=\"" + s.name +
             R"(" tilewidth="32" tileheight="32" tilecount=")" + std::to_string(s.columns * s.rows) + "\" columns=\"" +
             std::to_string(s.columns) + "\"><image source=\"" + s.name + ".png\" width=\"" +
             std::to_string(32 * s.columns) + "\" height=\"" + std::to_string(32 * s.rows) + "\"/>" + s.tiles +
             "</tileset>\n";
    tmx += R"( <layer id="1" name="g" width="16" height="12"><data encoding="csv">)";
    for (int y = 1; y <= kH; ++y)
      for (int x = 1; x <= kW; ++x) {
        if (x + y > 2) tmx += ',';
        tmx += std::to_string(gidAt(x, y));
      }
    tmx += R"(</data></layer>
 <objectgroup id="2" name="o"><object id="1" name="a" gid="4" x="64" y="128" width="32" height="32"/>
  <object id="2" name="b" gid="5" x="160" y="128" width="32" height="32"/>
  <object id="3" name="c" gid="19" x="256" y="128" width="32" height="32"/></objectgroup>
</map>
)";
    std::ofstream(dir / name) << tmx;
    return name;
  }

  static std::vector<platform::Pixel> frame() {
    std::vector<platform::Pixel> out;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 480; ++x) out.push_back(platform::readPixel(x, y));
    return out;
  }
  static platform::Pixel centreOf(const platform::DisplayObject& d) {
    const auto b = d.contentBounds();
    return platform::readContentPixel((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  static tessel::TilePropsPtr propsOfTile(int gid) {
    tessel::TileQuery q{.tile = gid};
    auto r = tessel::getTileProperties(q);
    return std::holds_alternative<tessel::TilePropsPtr>(r) ? std::get<tessel::TilePropsPtr>(r) : nullptr;
  }
};

TEST_F(TilesetOrder, EveryOrderDrawsQueriesAndSetsTheSameTiles) {
  const Case cases[] = {
      {"ascending", {kA, kB, kC}, kOwnTiles, true},
      {"descending", {kC, kB, kA}, kOwnTiles, true},
      {"mixed", {kB, kC, kA}, kOwnTiles, true},
      // Of two tilesets with one firstgid, the one listed later holds its gids.
      {"equal firstgids, D later", {kC, kA, kD, kB}, {{11, {3, 0}}, {19, {3, 8}}}, false},
      {"equal firstgids, C later", {kD, kB, kC, kA}, kOwnTiles, true},
  };
  std::vector<platform::Pixel> ascending;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shownOf = [&](int gid) { return c.shown.count(gid) ? c.shown.at(gid) : kOwnTiles.at(gid); };
    resetAll();
    lines.clear();
    const std::string map = writeMap("order" + std::to_string(index++) + ".tmx", c.order);
    ASSERT_TRUE(tessel::loadMap(map));
    const auto& m = *state().map;
    ASSERT_EQ(m.layers.size(), 2u);
    for (std::size_t i = 1; i < m.tilesets.size(); ++i) EXPECT_LE(m.tilesets[i - 1]->firstgid, m.tilesets[i]->firstgid);
    // The load's check of every gid: only the one past the last tileset has no frame.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("has no frame in its tileset") != std::string::npos; }),
              1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "WARNING(loadMap): gid 20 has no frame in its tileset; drawn empty"),
              lines.end());
    gotoLoc(8, 6);
    platform::step();

    // Each drawn cell shows its gid's tile, and only the gid past the last tileset is left empty.
    const auto& win = state().windows[1];
    int drawn = 0;
    for (int gx = 1; gx <= win.rectsWidth; ++gx)
      for (int gy = 1; gy <= win.rectsHeight; ++gy) {
        const int lx = win.rect1LocX + gx - 1, ly = win.rect1LocY + gy - 1;
        if (lx < 1 || ly < 1 || lx > kW || ly > kH) continue;
        const int gid = gidAt(lx, ly);
        const auto* t = tessel::cellTile(1, gx, gy);
        const Shown want = shownOf(gid);
        if (want.k < 0) {
          EXPECT_FALSE(t && t->node) << "gid " << gid;
          continue;
        }
        ASSERT_TRUE(t && t->node) << "gid " << gid << " at " << lx << "," << ly;
        const auto b = t->node->contentBounds();
        const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
        if (cx < 0 || cy < 0 || cx >= 480 || cy >= 320) continue;
        EXPECT_EQ(centreOf(*t->node), colourOf(want.k, want.j)) << "gid " << gid << " at " << lx << "," << ly;
        ++drawn;
      }
    EXPECT_GT(drawn, 100);
    // Tile objects of each tileset, drawn over the tiles.
    const auto objects = tessel::drawObjects();
    platform::step();
    ASSERT_EQ(objects.size(), 3u);
    const int objectGids[] = {4, 5, 19};
    for (int i = 0; i < 3; ++i) {
      const int gid = objectGids[i];
      const Shown want = shownOf(gid);
      EXPECT_EQ(centreOf(*objects[static_cast<std::size_t>(i)]), colourOf(want.k, want.j)) << "object of gid " << gid;
    }
    if (c.sameFrame) {
      const auto pixels = frame();
      if (ascending.empty()) ascending = pixels;
      else EXPECT_TRUE(pixels == ascending) << "the frame differs from the ascending file's";
    }
    if (!c.sameFrame) continue;

    // The file's tile properties, by gid, by loc and on the drawn tiles; the opacity of B's first tile.
    const std::pair<int, const char*> fromFile[] = {{4, "A3"}, {5, "B0"}, {19, "C8"}};
    for (const auto& [gid, from] : fromFile) {
      auto p = propsOfTile(gid);
      ASSERT_TRUE(p) << "gid " << gid;
      EXPECT_TRUE(p->values.isText("from", from)) << "gid " << gid;
      for (int y = 1; y <= kH; ++y)
        if (gidAt(1, y) == gid) {
          tessel::TileQuery q{.locX = 1, .locY = y, .layer = 1};
          auto r = tessel::getTileProperties(q);
          ASSERT_TRUE(std::holds_alternative<tessel::TilePropsPtr>(r)) << "loc 1," << y;
          EXPECT_EQ(std::get<tessel::TilePropsPtr>(r), p);
        }
    }
    for (int gid : {1, 10, 11}) EXPECT_FALSE(propsOfTile(gid)) << "gid " << gid;
    EXPECT_EQ(m.lightingData.size(), 1u);
    EXPECT_TRUE(m.lightingData.count(5));

    // A property set on a gid of each tileset comes back, from the query and on the redrawn tiles.
    for (int gid : {1, 10, 11}) {
      tessel::PropertyTable t;
      t.set("set", std::to_string(gid));
      tessel::setTileProperties(gid, t);
    }
    tessel::refresh();
    platform::step();
    for (int gid : {1, 10, 11}) {
      auto p = propsOfTile(gid);
      ASSERT_TRUE(p) << "gid " << gid;
      EXPECT_TRUE(p->values.isText("set", std::to_string(gid))) << "gid " << gid;
      int carried = 0;
      for (int gx = 1; gx <= win.rectsWidth; ++gx)
        for (int gy = 1; gy <= win.rectsHeight; ++gy)
          if (const auto* t = tessel::cellTile(1, gx, gy); t && gidAt(t->locX, t->locY) == gid) {
            EXPECT_EQ(t->properties, p) << "gid " << gid;
            ++carried;
          }
      EXPECT_GT(carried, 0) << "gid " << gid;
    }
    for (int gid : {4, 5, 19}) EXPECT_FALSE(propsOfTile(gid)->values.has("set")) << "gid " << gid;
  }
}

}  // namespace
