// Lights cast over a hand-built map: ray walks, falloff, opacity, wrapping, clearing, lit colour.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/console.hpp"
#include "platform/internal.hpp"
#include "platform/time.hpp"
#include "tessel/lighting.hpp"
#include "tessel/tessel.hpp"

using namespace tessel;

namespace {

class LightingTest : public ::testing::Test {
 protected:
  std::vector<std::string> lines;

  void SetUp() override {
    resetState();
    platform::resetTime();
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
    makeMap(20, 20, 2);
  }
  void TearDown() override {
    platform::setConsoleSink(nullptr);
    platform::resetTime();
    resetState();
  }

  // A map of w x h tiles of 32 units on every layer, lighting grids made as a load makes them.
  void makeMap(int w, int h, int layers, std::vector<double> levels = {}) {
    State& s = state();
    auto m = std::make_shared<MapRecord>();
    m->width = w;
    m->height = h;
    m->tilewidth = m->tileheight = 32;
    for (int i = 1; i <= layers; ++i) {
      auto l = std::make_shared<MapLayer>();
      l->width = w;
      l->height = h;
      l->world.assign(w, h, 0);
      tessel::newLightGrid(*l).assign(w, h);
      const double level = static_cast<std::size_t>(i) <= levels.size() ? levels[static_cast<std::size_t>(i) - 1] : 1;
      l->properties->set("level", level);
      l->redLight = l->greenLight = l->blueLight = 20;
      m->layers.push_back(l);
    }
    m->lightToggleWidth = w;
    m->lightToggleHeight = h;
    s.map = m;
    s.enableLighting = true;
    s.worldSizeX = w;
    s.worldSizeY = h;
    s.blockScaleX = s.blockScaleY = 32;
  }

  // A light at the centre of a loc, registered like a tile light.
  LightPtr light(int x, int y, double source = 255, double falloff = 10, double range = 4, int layer = 1) {
    State& s = state();
    auto l = std::make_shared<Light>();
    l->locX = x;
    l->locY = y;
    l->source = {source, source, source};
    l->falloff = {falloff, falloff, falloff};
    l->range = {range, range, range};
    l->maxRange = range;
    l->layer = layer;
    l->baseLayer = layer;
    l->level = 1;
    l->id = s.lightIDs++;
    s.lights[*l->id] = l;
    return l;
  }

  // A 40 x 40 map of one layer, with a wall in its corner that no ray of these lights reaches
  // when `wall`, and lights of full white at these locs.
  std::vector<LightPtr> wideMapLights(bool wall, const std::vector<std::pair<int, int>>& at, double falloff,
                                      double range) {
    makeMap(40, 40, 1);
    if (wall) {
      layer(1).world.at(40, 40) = 2;
      state().map->lightingData[2] = {255, 255, 255};
    }
    std::vector<LightPtr> lights;
    for (auto [x, y] : at) lights.push_back(light(x, y, 255, falloff, range));
    return lights;
  }

  MapLayer& layer(int i) { return *state().map->layer(i); }
  const LightColor* entry(int layerIndex, int x, int y, int id) { return layer(layerIndex).lighting->find(x, y, id); }
  // Every cell of layer 1 that holds an entry of the light.
  std::vector<std::pair<int, int>> litCells(const Light& l, int layerIndex = 1) {
    std::vector<std::pair<int, int>> out;
    auto& g = *layer(layerIndex).lighting;
    for (int y = 1; y <= g.height; ++y)
      for (int x = 1; x <= g.width; ++x)
        if (entry(layerIndex, x, y, *l.id)) out.emplace_back(x, y);
    return out;
  }
};

using Cells = std::vector<std::pair<int, int>>;

TEST_F(LightingTest, SingleRaysWalkTheGridAtKnownDistances) {
  struct Case {
    double angle;
    Cells cells;       // in writing order, the own cell first
    double firstDist;  // distance of the first crossed cell; the next are one tile further
  };
  const std::vector<Case> cases = {
      {0, {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}, 0.53125},
      {180, {{5, 5}, {4, 5}, {3, 5}, {2, 5}, {1, 5}}, 0.5},
      {90, {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}, 0.53125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    makeMap(20, 20, 1);
    auto l = light(5, 5);
    processLightRay(1, *l, c.angle);
    EXPECT_EQ(l->area, c.cells);
    EXPECT_EQ(l->areaIndex, 6);
    EXPECT_EQ(l->levelPosX, 144);
    EXPECT_EQ(l->levelPosY, 144);
    EXPECT_DOUBLE_EQ(entry(1, 5, 5, *l->id)->r, 255);
    for (std::size_t k = 1; k < c.cells.size(); ++k) {
      const auto [x, y] = c.cells[k];
      const LightColor* e = entry(1, x, y, *l->id);
      ASSERT_NE(e, nullptr);
      EXPECT_NEAR(e->g, 255 - 10 * (c.firstDist + double(k - 1)), 1e-6);
    }
    EXPECT_EQ(litCells(*l).size(), 5u);
  }
}

TEST_F(LightingTest, DiagonalRayGivesTheTieToTheColumnWalk) {
  auto l = light(5, 5);
  processLightRay(1, *l, 45);
  EXPECT_EQ(l->area, (Cells{{5, 5}, {6, 5}, {6, 6}, {7, 6}, {7, 7}, {8, 7}, {8, 8}}));
  EXPECT_NEAR(entry(1, 6, 5, *l->id)->r, 255 - 10 * 0.7513, 1e-3);
}

TEST_F(LightingTest, ARayEndsAfterItsFirstDarkCellWhichKeepsItsNegativeValue) {
  auto l = light(5, 5, 255, 255);
  processLightRay(1, *l, 0);
  EXPECT_NEAR(entry(1, 6, 5, *l->id)->r, 119.53, 0.01);
  EXPECT_NEAR(entry(1, 7, 5, *l->id)->b, -135.47, 0.01);
  EXPECT_EQ(entry(1, 8, 5, *l->id), nullptr);
}

TEST_F(LightingTest, AnOpaqueTileDimsOnlyTheCellsBehindIt) {
  layer(1).world.at(6, 5) = 3;
  state().map->lightingData[3] = {100, 0, 0};
  auto l = light(5, 5);
  processLightRay(1, *l, 0);
  EXPECT_DOUBLE_EQ(entry(1, 6, 5, *l->id)->r, 249.6875);
  EXPECT_NEAR(entry(1, 7, 5, *l->id)->r, 139.6875, 1e-9);
  EXPECT_NEAR(entry(1, 7, 5, *l->id)->g, 239.6875, 1e-9);
  EXPECT_NEAR(entry(1, 9, 5, *l->id)->r, 119.6875, 1e-9);
}

TEST_F(LightingTest, AWallBlocksASweepBehindIt) {
  // A column of opaque tiles right of the light: what lies behind it stays dark.
  for (int y = 1; y <= 20; ++y) layer(1).world.at(7, y) = 2;
  state().map->lightingData[2] = {255, 255, 255};
  auto l = light(5, 5, 200, 10, 6);
  castLight(*l);
  ASSERT_NE(entry(1, 7, 5, *l->id), nullptr);  // the wall itself is lit
  for (int x = 8; x <= 11; ++x) {
    const LightColor* e = entry(1, x, 5, *l->id);
    if (e) {
      EXPECT_LE(std::max({e->r, e->g, e->b}), 0) << x;
    }
  }
  std::vector<int> ids;
  EXPECT_EQ(litColor(1, 9, 5, ids), (LitRgb{20, 20, 20}));
  EXPECT_GT(litColor(1, 3, 5)[0], 150);  // the open side is bright
}

TEST_F(LightingTest, AWrappingWorldCarriesRaysAcrossTheEdge) {
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap);
    makeMap(20, 20, 1);
    state().worldWrapX = wrap;
    auto l = light(1, 5);
    processLightRay(1, *l, 180);
    const Cells expected = wrap ? Cells{{1, 5}, {20, 5}, {19, 5}, {18, 5}, {17, 5}} : Cells{{1, 5}};
    EXPECT_EQ(l->area, expected);
    // Clearing brings the wrapped cells back as well.
    clearLightArea(*l);
    EXPECT_TRUE(litCells(*l).empty());
  }
}

TEST_F(LightingTest, CrossingRaysKeepTheLargerValueAndListTheCellTwice) {
  auto l = light(5, 5);
  l->rays = NumberList{0, 45};
  castLight(*l);
  EXPECT_DOUBLE_EQ(entry(1, 6, 5, *l->id)->r, 249.6875);
  EXPECT_EQ(std::count(l->area.begin(), l->area.end(), std::pair{6, 5}), 2);
  EXPECT_EQ(std::count(l->area.begin(), l->area.end(), std::pair{5, 5}), 2);  // own cell per ray
}

TEST_F(LightingTest, RaysListCastsRayByRayAndAppendsAtTheAreaIndex) {
  auto l = light(5, 5);
  l->rays = NumberList{0, 90};
  castLight(*l);
  EXPECT_EQ(l->area, (Cells{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}));
  EXPECT_EQ(l->areaIndex, 11);
  clearLightArea(*l);
  EXPECT_EQ(l->areaIndex, 1);
  EXPECT_TRUE(l->area.empty());
  EXPECT_TRUE(litCells(*l).empty());
}

TEST_F(LightingTest, ArcLimitsTheSweepToItsQuarter) {
  auto l = light(10, 10, 255, 10, 4);
  l->arc = NumberList{90, 180};
  processLight(1, *l);
  const auto cells = litCells(*l);
  EXPECT_GT(cells.size(), 8u);
  for (auto [x, y] : cells) {
    EXPECT_LE(x, 10);
    EXPECT_GE(y, 10);
  }
  // A backwards arc casts nothing but the own cell.
  auto back = light(3, 3);
  back->arc = NumberList{180, 90};
  processLight(1, *back);
  EXPECT_EQ(back->area, (Cells{{3, 3}}));
}

TEST_F(LightingTest, SweepsOfOtherAnglesOrRangesCastTheirOwnRays) {
  // Full sweeps of one range light the same shape wherever they stand; an arc or another range
  // between them sweeps its own angles.
  auto shape = [&](const Light& l, int cx, int cy) {
    Cells out;
    for (auto [x, y] : litCells(l)) out.emplace_back(x - cx, y - cy);
    return out;
  };
  auto a = light(5, 5, 255, 10, 4);
  castLight(*a);
  auto arc = light(10, 10, 255, 10, 4);
  arc->arc = NumberList{90, 180};
  castLight(*arc);
  for (auto [x, y] : litCells(*arc)) {
    EXPECT_LE(x, 10);
    EXPECT_GE(y, 10);
  }
  auto wide = light(5, 14, 255, 10, 3);
  castLight(*wide);
  EXPECT_LT(litCells(*wide).size(), litCells(*a).size());
  auto b = light(15, 15, 255, 10, 4);
  castLight(*b);
  EXPECT_EQ(shape(*b, 15, 15), shape(*a, 5, 5));
}

TEST_F(LightingTest, ASweepWritesWhatItsRaysWriteOneByOne) {
  // A sweep of one angle (an arc from it to itself) against a rays list of that angle, at the
  // middle of the world and by its edges, at whole and broken block sizes, with and without walls
  // and wrapping: the same footprint and the same colours.
  struct Case {
    int x, y;
    double block, range;
    bool wrap, wall;
  };
  const Case cases[] = {
      {10, 10, 32, 4, false, false}, {10, 10, 48, 7.5, false, false}, {10, 10, 33.25, 4, false, false},
      {2, 3, 32, 7.5, false, false}, {19, 20, 32, 4, true, false},    {1, 1, 48, 9, true, false},
      {10, 10, 32, 6, false, true},  {3, 17, 48, 6, true, true},
  };
  const double angles[] = {1, 12.46, 26.565, 30, 45, 60, 89.999, 90.001, 135, 181, 225, 300, 359.5};
  struct Cast {
    Cells area;
    std::vector<std::array<double, 3>> colours;
  };
  auto cast = [&](const Case& c, std::optional<NumberList> arc, std::optional<NumberList> rays) {
    auto l = light(c.x, c.y, 255, 30, c.range);
    l->arc = std::move(arc);
    l->rays = std::move(rays);
    castLight(*l);
    Cast out{l->area, {}};
    for (auto [x, y] : l->area) {
      const LightColor* e = entry(1, x, y, *l->id);
      out.colours.push_back(e ? std::array{e->r, e->g, e->b} : std::array{-1e9, -1e9, -1e9});
    }
    clearLightArea(*l);
    return out;
  };
  for (const Case& c : cases) {
    makeMap(20, 20, 1);
    State& s = state();
    s.worldWrapX = s.worldWrapY = c.wrap;
    s.blockScaleX = s.blockScaleY = c.block;
    if (c.wall) {
      for (int y = 1; y <= 20; ++y) layer(1).world.at(c.x + 2 > 20 ? 1 : c.x + 2, y) = 2;
      s.map->lightingData[2] = {60, 40, 20};
    }
    for (double a : angles) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " block " << c.block << " range " << c.range
                                      << " wrap " << c.wrap << " wall " << c.wall << " angle " << a);
      const Cast sweep = cast(c, NumberList{a, a}, std::nullopt);
      const Cast rays = cast(c, std::nullopt, NumberList{a});
      EXPECT_EQ(sweep.area, rays.area);
      EXPECT_EQ(sweep.colours, rays.colours);
    }
  }
}

TEST_F(LightingTest, AWallOutOfReachChangesNoSweep) {
  // Full sweeps in the open and on a map with a wall no ray reaches: the same footprints and
  // colours, for lights in the middle and by the edges, over one another's light.
  auto sweepAll = [&](bool wall) {
    std::vector<LightPtr> lights =
        wideMapLights(wall, {{10, 10}, {13, 11}, {2, 20}, {20, 39}, {25, 25}}, 30, 6);
    castLight(*lights[1]);
    std::vector<std::pair<Cells, std::vector<std::array<double, 3>>>> out;
    for (auto& l : lights) {
      castLight(*l);
      std::vector<std::array<double, 3>> colours;
      for (auto [x, y] : l->area) {
        const LightColor* e = entry(1, x, y, *l->id);
        colours.push_back(e ? std::array{e->r, e->g, e->b} : std::array{-1e9, -1e9, -1e9});
      }
      out.emplace_back(l->area, colours);
    }
    return out;
  };
  EXPECT_EQ(sweepAll(false), sweepAll(true));
}

TEST_F(LightingTest, AGlowOverOtherLightsKeepsEachLocsOrderOfLights) {
  // Overlapping lights cast, some cleared and cast again (their entries' room reused), in the
  // open and beside a wall no ray reaches (every ray walked): each loc holds the same lights in
  // the same order with the same colours, and the same stamps.
  auto castAll = [&](bool wall) {
    std::vector<LightPtr> lights =
        wideMapLights(wall, {{12, 12}, {15, 13}, {13, 16}, {30, 30}, {16, 14}}, 20, 7);
    for (auto& l : lights) castLight(*l);
    clearLightArea(*lights[1]);
    clearLightArea(*lights[3]);
    castLight(*lights[3]);
    castLight(*lights[1]);
    std::vector<std::tuple<int, int, int, double, double>> out;  // x, y, light, red, stamp
    for (int y = 1; y <= 40; ++y)
      for (int x = 1; x <= 40; ++x)
        layer(1).lighting->visit(x, y, [&](int id, const LightColor& e) {
          out.emplace_back(x, y, id - *lights[0]->id, e.r, state().map->lightToggle->at(x, y));
        });
    return out;
  };
  const auto open = castAll(false);
  EXPECT_FALSE(open.empty());
  EXPECT_EQ(open, castAll(true));
}

TEST_F(LightingTest, AnArcAtAnglesTheStepCannotMoveEndsAfterOneRay) {
  // At 1e18 degrees, adding a step of some 14 degrees leaves the angle as it is.
  auto l = light(10, 10, 255, 10, 4);
  l->arc = NumberList{1e18, 1e18 + 50};
  castLight(*l);
  EXPECT_GE(l->area.size(), 2u);
  EXPECT_LE(l->area.size(), 1u + 8u);  // the own cell and at most one ray of eight steps
}

TEST_F(LightingTest, FullSweepReachesEveryDirectionWithinRange) {
  auto l = light(10, 10, 255, 10, 5);
  castLight(*l);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{14, 10}, {6, 10}, {10, 14}, {10, 6}, {13, 13}, {7, 7}})
    EXPECT_NE(entry(1, x, y, *l->id), nullptr) << x << "," << y;
  for (auto [x, y] : litCells(*l)) EXPECT_LE(std::hypot(x - 10, y - 10), 5.9) << x << "," << y;
  EXPECT_EQ(l->areaIndex, 1);  // a sweep leaves the index alone
}

TEST_F(LightingTest, LightsWithoutUsableRangeOrResolutionLightOnlyTheirOwnCell) {
  struct Case {
    double range, resolution;
  };
  for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{NAN, 1}, Case{4, 0}, Case{4, -1}}) {
    SCOPED_TRACE(std::to_string(c.range) + " " + std::to_string(c.resolution));
    makeMap(20, 20, 1);
    state().lightingData.resolution = c.resolution;
    auto l = light(5, 5, 255, 10, c.range);
    castLight(*l);
    EXPECT_EQ(l->area, (Cells{{5, 5}}));
  }
}

TEST_F(LightingTest, HugeRangesOnAWrappingWorldFinish) {
  makeMap(8, 8, 1);
  state().worldWrapX = state().worldWrapY = true;
  auto l = light(4, 4, 255, 0, 1e9);
  castLight(*l);
  EXPECT_EQ(litCells(*l).size(), 64u);
  EXPECT_LT(l->area.size(), 10'000'000u);
}

TEST_F(LightingTest, ALightOutsideItsGridWritesNothingOutside) {
  auto l = light(5, 5);
  l->levelPosX = 20 * 32;  // exactly on the right edge: its cell is column 21
  l->levelPosY = 5 * 32 - 16;
  castLight(*l);
  for (auto [x, y] : l->area) {
    EXPECT_GE(x, 1);
    EXPECT_LE(x, 20);
    EXPECT_GE(y, 1);
    EXPECT_LE(y, 20);
  }
  EXPECT_FALSE(l->area.empty());
  // A light layer that does not exist casts nothing.
  auto lost = light(5, 5);
  lost->layer = 9;
  castLight(*lost);
  EXPECT_TRUE(lost->area.empty());
}

TEST_F(LightingTest, ClearingRemovesOnlyItsOwnEntriesAndStampsEveryCell) {
  platform::setFrameClock(100, 3);
  auto a = light(5, 5);
  auto b = light(7, 5);
  castLight(*a);
  castLight(*b);
  EXPECT_EQ(state().map->lightToggle->at(6, 5), state().map->lastLightStamp);
  const auto bCells = litCells(*b);
  const auto aArea = a->area;
  platform::setFrameClock(250, 8);
  clearLightArea(*a);
  EXPECT_TRUE(litCells(*a).empty());
  EXPECT_TRUE(a->area.empty());
  EXPECT_EQ(litCells(*b), bCells);
  for (auto [x, y] : aArea) EXPECT_EQ(state().map->lightToggle->at(x, y), 250);
  EXPECT_EQ(state().lights.count(*a->id), 1u);
  // Cast again, it lights the same cells.
  castLight(*a);
  EXPECT_FALSE(litCells(*a).empty());
}

TEST_F(LightingTest, StampsGrowEvenWithinOneMillisecond) {
  platform::setFrameClock(500, 15);
  auto l = light(5, 5);
  processLightRay(1, *l, 0);
  const double first = state().map->lightToggle->at(6, 5);
  EXPECT_EQ(first, 500);
  // The refresh brought the cell up to date at that stamp; a change in the same ms must show.
  state().map->lightToggle2->at(6, 5) = first;
  clearLightArea(*l);
  EXPECT_GT(state().map->lightToggle->at(6, 5), state().map->lightToggle2->at(6, 5));
}

TEST_F(LightingTest, LitColorCombinesLightsAcrossLayersAndLevels) {
  makeMap(20, 20, 3, {1, 1, 2});
  auto& props = state().map->properties;
  props = makeTable();
  props->set("lightLayerFalloff", NumberList{50, 0, 0});
  props->set("lightLevelFalloff", NumberList{255, 255, 255});
  std::vector<int> ids{99};
  EXPECT_EQ(litColor(1, 4, 4, ids), (LitRgb{20, 20, 20}));
  EXPECT_TRUE(ids.empty());

  auto put = [&](int layerIndex, int x, int y, const LightPtr& l, LightColor c) {
    bool added = false;
    layer(layerIndex).lighting->entry(x, y, *l->id, added) = c;
  };
  auto warm = light(1, 1);
  auto cool = light(2, 2);
  put(1, 4, 4, warm, {200, 100, 10});
  put(1, 4, 4, cool, {50, 150, 120});
  EXPECT_EQ(litColor(1, 4, 4, ids), (LitRgb{200, 150, 120}));
  EXPECT_EQ(ids, (std::vector<int>{*warm->id, *cool->id}));
  // One layer away, the map's layer falloff takes 50 red.
  EXPECT_EQ(litColor(2, 4, 4, ids), (LitRgb{150, 150, 120}));
  // One level away, the default level falloff leaves only the ambient colour.
  EXPECT_EQ(litColor(3, 4, 4, ids), (LitRgb{20, 20, 20}));
  // The light's own falloffs win over the map's.
  warm->levelFalloff = NumberList{0, 0, 0};
  warm->layerFalloff = NumberList{0, 0, 0};
  EXPECT_EQ(litColor(3, 4, 4, ids), (LitRgb{200, 100, 20}));
  // An entry whose light is gone is skipped.
  bool added = false;
  layer(1).lighting->entry(5, 5, 4242, added) = LightColor{255, 255, 255};
  EXPECT_EQ(litColor(1, 5, 5, ids), (LitRgb{20, 20, 20}));
  EXPECT_TRUE(ids.empty());
}

TEST_F(LightingTest, TwoCastLightsCombineInLitColor) {
  auto red = light(5, 5, 0, 10, 3);
  red->source = {255, 0, 0};
  auto blue = light(7, 5, 0, 10, 3);
  blue->source = {0, 0, 255};
  castLight(*red);
  castLight(*blue);
  const LitRgb c = litColor(1, 6, 5);
  EXPECT_GT(c[0], 200);
  EXPECT_EQ(c[1], 20);
  EXPECT_GT(c[2], 200);
}

TEST_F(LightingTest, RegisteringASpriteLight) {
  state().lightIDs = 3;
  auto sp = std::make_shared<MapSprite>();
  sp->layer = 2;
  sp->level = 1;
  sp->levelPosX = 100;
  sp->levelPosY = 60;
  auto old = light(9, 9);  // id 3
  castLight(*old);
  ASSERT_FALSE(litCells(*old).empty());
  state().lightIDs = 5;

  auto l = std::make_shared<Light>();
  l->id = *old->id;
  l->source = {255, 255, 255};
  l->falloff = {1, 1, 1};
  l->range = {2, 6, 3};
  l->layerRelative = -4;
  sp->addLight(l);
  EXPECT_TRUE(l->created);
  EXPECT_TRUE(l->dynamic);
  EXPECT_EQ(state().lightIDs, 6);  // advances even for a light with an id of its own
  EXPECT_EQ(l->maxRange, 6);
  EXPECT_EQ(l->levelPosX, 100);
  EXPECT_EQ(l->layer, 1);  // clamped
  EXPECT_EQ(state().lights.at(*l->id), l);
  EXPECT_TRUE(litCells(*old).empty());  // the replaced light took its entries along

  auto fresh = std::make_shared<Light>();
  fresh->source = fresh->falloff = fresh->range = {1, 1, 1};
  fresh->rays = NumberList{0};
  fresh->areaIndex = 7;
  sp->addLight(fresh);
  EXPECT_EQ(fresh->id, 6);
  EXPECT_EQ(fresh->layer, 2);
  EXPECT_EQ(fresh->areaIndex, 1);
  castLight(*fresh);
  sp->removeLight();
  EXPECT_TRUE(litCells(*fresh, 2).empty());
  EXPECT_EQ(state().lights.count(6), 1u);
}

}  // namespace
