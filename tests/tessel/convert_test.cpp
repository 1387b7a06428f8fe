#include <cmath>

#include "fixture.hpp"

using namespace tessel;

namespace {
// A map of one 50 x 40 layer with a window as goto would leave it: block 32, A -32, R 5.
class ConvertTest : public TesselTest {
 protected:
  void SetUp() override {
    TesselTest::SetUp();
    auto m = std::make_shared<MapRecord>();
    m->width = 50;
    m->height = 40;
    m->tilewidth = 32;
    m->tileheight = 32;
    auto l = std::make_shared<MapLayer>();
    l->properties->set("scaleX", 1);
    l->properties->set("scaleY", 1);
    m->layers.push_back(l);
    auto& s = state();
    s.map = m;
    s.refLayer = 1;
    s.worldSizeX = 50;
    s.worldSizeY = 40;
    s.layerWidth = {0, 50};
    s.layerHeight = {0, 40};
    s.blockScaleX = s.blockScaleY = 32;
    s.scaleFactorX = s.scaleFactorY = 1;
    s.windows.resize(2);
    TileWindow& w = s.windows[1];
    w.rectsWidth = 19;
    w.rectsHeight = 13;
    w.anchorX = w.anchorY = -32;
    w.rect1LocX = w.rect1LocY = 5;
  }
};
}  // namespace

TEST_F(ConvertTest, IntConWorkedExample) {
  struct Case { const char* op; double in; double out; };
  const Case cases[] = {
      {"screenPosToGrid", 0, 2},       {"screenPosToLoc", 0, 6},        {"screenPosToLevelPos", -48, 128},
      {"levelPosToScreenPos", 144, -32}, {"levelPosToLoc", 160, 5},     {"levelPosToGrid", 160, 1},
      {"levelPosToGrid", 161, 2},      {"locToScreenPos", 5, -32},      {"locToLevelPos", 5, 144},
      {"locToGrid", 7, 3},             {"gridToScreenPos", 2, 0},       {"gridToLevelPos", 1, 144},
      {"gridToLoc", 3, 7},             {"screenPosToGrid", -16, 1},     // a left edge belongs left
      {"levelPosToLoc", 32, 1},        {"levelPosToLoc", 33, 2},        {"locToLevelPos", 0, -16},
  };
  for (const auto& c : cases) {
    XY r = IntCon(c.op, c.in, std::nullopt);
    ASSERT_TRUE(r.x) << c.op << " " << c.in;
    EXPECT_DOUBLE_EQ(*r.x, c.out) << c.op << " " << c.in;
    EXPECT_FALSE(r.y);
  }
}

TEST_F(ConvertTest, WrapAndNoWrap) {
  state().windows[1].rect1LocX = 1;
  EXPECT_EQ(IntCon("gridToLoc", 51, std::nullopt).x, 1);
  EXPECT_EQ(IntCon("gridToLoc", 0, std::nullopt).x, 50);
  EXPECT_EQ(IntCon("gridToLoc", 51, std::nullopt, 1, true).x, 51);
  EXPECT_EQ(IntCon("gridToLoc", 0, std::nullopt, 1, true).x, 0);
  EXPECT_EQ(IntCon("gridToLoc", -60, std::nullopt).x, 40);
  EXPECT_EQ(IntCon("gridToLoc", -1e12, std::nullopt).x, wrapLoc(-1000000000000LL, 50));  // no loop
  EXPECT_EQ(wrapLoc(-60, 50), 40);
  EXPECT_EQ(wrapLoc(0, 50), 50);
  EXPECT_EQ(wrapLoc(51, 50), 1);
  EXPECT_EQ(wrapLoc(7, 0), 7);
}

TEST_F(ConvertTest, PublicConvertSpeaksMapPixels) {
  // levelPosToLoc: no rounding step in the public form, rounding in IntCon.
  EXPECT_EQ(convert("levelPosToLoc", 32.4, std::nullopt).x, 2);
  EXPECT_EQ(IntCon("levelPosToLoc", 32.4, std::nullopt).x, 1);
  EXPECT_EQ(convert("levelPosToLoc", 32.6, std::nullopt).x, 2);
  EXPECT_EQ(IntCon("levelPosToLoc", 32.6, std::nullopt).x, 2);
  // locToLevelPos wraps once: loc 0 is the centre of loc 50, loc 51 that of loc 1.
  EXPECT_EQ(convert("locToLevelPos", 0, std::nullopt).x, 49.5 * 32);
  EXPECT_EQ(convert("locToLevelPos", 51, std::nullopt).x, 16);
  EXPECT_EQ(IntCon("locToLevelPos", 51, std::nullopt).x, 50.5 * 32);
  // One value given: the result is that axis alone.
  XY r = convert("gridToLoc", std::nullopt, 3.0);  // R + 2 on the y axis
  EXPECT_FALSE(r.x);
  EXPECT_EQ(r.y, 7);
}

TEST_F(ConvertTest, LocToGridOutsideTheWindowIsEmpty) {
  EXPECT_EQ(IntCon("locToGrid", 100, 100), XY{});
  XY inside = IntCon("locToGrid", 5, std::nullopt);
  EXPECT_EQ(inside.x, 1);
  EXPECT_EQ(IntCon("locToGrid", 5, 100), XY{});  // one axis out empties both
}

TEST_F(ConvertTest, UnknownOperationsAndMissingStateGiveNothing) {
  EXPECT_EQ(convert("levelPosToLock", 1.0, 1.0), XY{});
  EXPECT_EQ(IntCon("gridToLoc", std::nullopt, std::nullopt), XY{});
  EXPECT_EQ(convert("gridToLoc", 1.0, 1.0, 9), XY{});  // no such layer
  state().blockScaleX.reset();
  EXPECT_EQ(convert("gridToLoc", 1.0, 1.0), XY{});  // before goto
}

TEST_F(ConvertTest, IsometricProjectionRoundTrips) {
  const double cx = 50 * 32 / 2.0, cy = 40 * 32 / 2.0;
  auto c = isoTransform(cx, cy);
  EXPECT_DOUBLE_EQ(c[0], cx);
  EXPECT_DOUBLE_EQ(c[1], cy);
  auto p = isoTransform(cx + 10, cy);
  EXPECT_NEAR(p[0], cx + 7.0711, 1e-4);
  EXPECT_NEAR(p[1], cy + 3.5355, 1e-4);
  auto q = isoTransform(cx - 10, cy);
  EXPECT_NEAR(q[0], cx - 7.0711, 1e-4);
  EXPECT_NEAR(q[1], cy - 3.5355, 1e-4);
  for (auto pt : {p, q}) {
    auto back = isoUntransform(pt[0], pt[1]);
    EXPECT_NEAR(back[1], cy, 1e-9);
  }
  auto back = isoUntransform(p[0], p[1]);
  EXPECT_NEAR(back[0], cx + 10, 1e-9);
}

TEST_F(ConvertTest, SmallHelpers) {
  EXPECT_EQ(wuX(0), 50);
  EXPECT_EQ(wuX(101), 51);  // one step only
  EXPECT_EQ(wuY(41), 1);
  EXPECT_EQ(blockToRectX(3, 5), 49);
  EXPECT_EQ(blockToRectX2(3, 5, 1), 49);
  EXPECT_DOUBLE_EQ(findScaleX(16, 1), 2);
  EXPECT_FALSE(getScreenExtent(1, "middle"));
  auto e = getScreenExtent(1);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->left, 6);  // screen x 0 lies in loc 6 of this window
}

TEST_F(ConvertTest, PublicConvertScalesLevelPositions) {
  state().scaleFactorX = state().scaleFactorY = 2;
  state().blockScaleX = state().blockScaleY = 64;
  EXPECT_EQ(convert("levelPosToLoc", 33.0, 31.0), (XY{2.0, 1.0}));
  EXPECT_EQ(convert("locToLevelPos", 2.0, 1.0), (XY{48.0, 16.0}));
  // Tile width 24 drawn at 25: a boundary stays in the lower tile despite rounding noise.
  state().scaleFactorX = 25.0 / 24.0;
  state().blockScaleX = 25;
  EXPECT_EQ(convert("levelPosToLoc", 120.0, std::nullopt).x, 5);
}
