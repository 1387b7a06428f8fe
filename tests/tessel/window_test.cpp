/*
 * Checks a grid that scrolls by wrapping round, then places the view on generated maps and checks
 * what results. A placement turns a target into a camera position, the camera into the loc of the
 * window's first cell, and the remainder into an anchor and a group offset. The tests read these
 * back from the engine's shared state. A map has to be made before a view can be placed on it, and
 * looped cases reset the state first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessel/window_geometry.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::LayerSpec;
using viewtest::ViewTest;

TEST(CellRing, ShiftsMoveTheOriginOnly) {
  tessel::CellRing<int> r;
  r.reset(3, 2);
  int n = 0;
  for (int y = 1; y <= 2; ++y)
    for (int x = 1; x <= 3; ++x) r.at(x, y) = ++n;  // 1 2 3 / 4 5 6
  // The last column comes round to the front, so no value is lost and none has to be written
  // again.
  r.colsRight();  // 3 1 2 / 6 4 5
  EXPECT_EQ(r.at(1, 1), 3);
  EXPECT_EQ(r.at(2, 2), 4);
  r.rowsDown();  // 6 4 5 / 3 1 2
  EXPECT_EQ(r.at(1, 1), 6);
  EXPECT_EQ(r.at(3, 2), 2);
  r.rowsUp();
  r.colsLeft();
  EXPECT_EQ(r.at(1, 1), 1);
  EXPECT_EQ(r.at(3, 2), 6);
}

class Goto : public ViewTest {};

TEST_F(Goto, GamePlacement) {
  makeMap(40, 30, {LayerSpec{}, LayerSpec{}});
  gotoLoc(12, 8);
  const auto& s = state();
  EXPECT_EQ(*s.blockScaleX, 32);
  EXPECT_EQ(*s.scaleFactorX, 1);
  EXPECT_EQ(s.displayWidth, 480);
  EXPECT_EQ(s.displayHeight, 320);
  EXPECT_EQ(s.screen.left, 0);
  EXPECT_EQ(s.screen.right, 480);
  EXPECT_EQ(s.screen.bottom, 320);
  for (int L = 1; L <= 2; ++L) {
    const auto& w = s.windows[L];
    const auto& c = s.cameras[L];
    EXPECT_EQ(w.rectsWidth, 19);
    EXPECT_EQ(w.rectsHeight, 13);
    // The camera's loc sits in cell (10, 6), so the first cell holds loc 12 - 10 + 1 = 3 across
    // and 8 - 6 + 1 = 3 down.
    EXPECT_EQ(w.rect1LocX, 3);
    EXPECT_EQ(w.rect1LocY, 3);
    // 19 x 13 = 247: locs 3 to 21 by 3 to 15 all lie on the 40 x 30 map, so no cell is empty.
    EXPECT_EQ(w.totalRects, 247);
    // The camera runs half a block ahead of the level position: loc 12 has its centre at 11.5 x 32
    // = 368, and 368 + 16 = 384.
    EXPECT_EQ(*c.cameraX, 384);
    EXPECT_EQ(*c.cameraY, 256);
    EXPECT_EQ(*c.cameraLocX, 12);
    EXPECT_TRUE(c.parallaxToggle);
    const auto* camCell = tessel::cellTile(L, 10, 6);
    ASSERT_NE(camCell, nullptr);
    EXPECT_EQ(camCell->locX, 12);
    EXPECT_EQ(camCell->locY, 8);
    EXPECT_EQ(camCell->sX, 240);
    EXPECT_EQ(camCell->sY, 160);
    const auto* first = tessel::cellTile(L, 1, 1);
    EXPECT_EQ(first->sX, -48);
    EXPECT_EQ(first->sY, 0);
    expectWindowConsistent(L, "game placement");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Light Load Time(ms): 0"}));
}

// In the first case 100 + 16 = 116 is 3 blocks of 32 and 20 over. The first cell is then loc 3 - 9
// = -6, the anchor moves from -48 to -68, and the group gets the 12 left to the next block.
// Parallax 0.5 halves the camera of loc 13 from 416 to 208, which is 6 blocks and 16 over.
TEST_F(Goto, PlacementNumbers) {
  const struct {
    const char* what;
    LayerSpec layer;
    tessel::GotoOptions o;
    double camX, camY;
    int camLocX, camLocY, rect1X, rect1Y;
    double anchorX, anchorY;
    double groupX, groupY;
  } cases[] = {
      {"level position (100, 50)", {}, [] { tessel::GotoOptions o; o.levelPosX = 100; o.levelPosY = 50; o.blockScale = 32; return o; }(),
       116, 66, 3, 2, -6, -3, -68, -2, 12, 30},
      {"parallax 0.5, loc 13", {0, 0, 1, 0.5}, [] { tessel::GotoOptions o; o.locX = 13; o.locY = 8; o.blockScale = 32; return o; }(),
       208, 128, 6, 4, -3, -1, -64, 0, 16, 0},
      {"parallax disabled", {0, 0, 1, 0.5}, [] { tessel::GotoOptions o; o.locX = 13; o.locY = 8; o.blockScale = 32; o.disableParallax = true; return o; }(),
       416, 256, 13, 8, 4, 3, -48, 0, 0, 0},
      {"layer scale 2", {0, 0, 2, 2}, [] { tessel::GotoOptions o; o.locX = 12; o.locY = 8; o.blockScale = 32; return o; }(),
       384, 256, 12, 8, 7, 5, -80, -32, 0, 0},
      {"margins 32 left and right", {}, [] { tessel::GotoOptions o; o.locX = 12; o.locY = 8; o.blockScale = 32; o.cullingMargin = tessel::PartialMargins{32, {}, 32, {}}; return o; }(),
       384, 256, 12, 8, 2, 3, -80, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The engine's state outlives a case, so without this the map and camera of one could reach
    // the next.
    resetAll();
    makeMap(40, 30, {c.layer});
    tessel::gotoView(c.o);
    const auto& w = state().windows[1];
    const auto& cam = state().cameras[1];
    EXPECT_NEAR(*cam.cameraX, c.camX, 1e-9) << c.what;
    EXPECT_NEAR(*cam.cameraY, c.camY, 1e-9) << c.what;
    EXPECT_EQ(*cam.cameraLocX, c.camLocX) << c.what;
    EXPECT_EQ(*cam.cameraLocY, c.camLocY) << c.what;
    EXPECT_EQ(w.rect1LocX, c.rect1X) << c.what;
    EXPECT_EQ(w.rect1LocY, c.rect1Y) << c.what;
    EXPECT_NEAR(w.anchorX, c.anchorX, 1e-9) << c.what;
    EXPECT_NEAR(w.anchorY, c.anchorY, 1e-9) << c.what;
    const auto g = tessel::layerGroup(1);
    EXPECT_NEAR(g->x, c.groupX, 1e-9) << c.what;
    EXPECT_NEAR(g->y, c.groupY, 1e-9) << c.what;
    expectWindowConsistent(1, c.what);
  }
}

TEST_F(Goto, LevelPositionShownAtTheViewCentre) {
  makeMap(40, 30, {LayerSpec{}});
  tessel::GotoOptions o;
  o.levelPosX = 100;
  o.levelPosY = 50;
  o.blockScale = 32;
  tessel::gotoView(o);
  // Level position (100, 50) lies in loc (4, 2); its tile's centre (112, 48) stands 12 right, 2 up.
  const auto& w = state().windows[1];
  // Cells count from 1 inside the window: with the first at loc (-6, -3), loc (4, 2) lies in cell
  // (11, 6).
  const long gx = 4 - w.rect1LocX + 1, gy = 2 - w.rect1LocY + 1;
  const auto* t = tessel::cellTile(1, static_cast<int>(gx), static_cast<int>(gy));
  ASSERT_NE(t, nullptr);
  const auto g = tessel::layerGroup(1);
  EXPECT_NEAR(t->node->x + g->x, 240 + 12, 1e-9);
  EXPECT_NEAR(t->node->y + g->y, 160 - 2, 1e-9);
}

// On a staggered map the block height is a quarter of the width, 64 / 4 = 16, whatever blockScaleY
// says; on an isometric one 64 x cos 45 = 45.25 becomes 45 on both axes. The factor is the block
// over the map's tile: 16 / 32 = 0.5.
TEST_F(Goto, BlockSizesByOrientation) {
  const struct {
    const char* what;
    int orientation;
    std::optional<double> bs, bx, by;
    double wantX, wantY, sfY;
  } cases[] = {
      {"staggered, blockScale 64", 2, 64, {}, {}, 64, 16, 0.5},
      {"staggered, blockScaleX 64 alone", 2, {}, 64, {}, 64, 16, 0.5},
      {"staggered ignores blockScaleY", 2, {}, 64, 64, 64, 16, 0.5},
      {"isometric, blockScale 64", 1, 64, {}, {}, 45, 45, 45.0 / 32},
      {"orthogonal, 48 by 24", 0, {}, 48, 24, 48, 24, 0.75},
  };
  for (const auto& c : cases) {
    resetAll();
    makeMap(20, 20, {LayerSpec{}}, 32, 32, c.orientation);
    tessel::GotoOptions o;
    o.locX = 10;
    o.locY = 10;
    o.blockScale = c.bs;
    o.blockScaleX = c.bx;
    o.blockScaleY = c.by;
    tessel::gotoView(o);
    EXPECT_EQ(*state().blockScaleX, c.wantX) << c.what;
    EXPECT_EQ(*state().blockScaleY, c.wantY) << c.what;
    EXPECT_DOUBLE_EQ(*state().scaleFactorY, c.sfY) << c.what;
    if (c.orientation == 1) {
      EXPECT_EQ(*state().scaleFactorY, *state().scaleFactorX) << c.what;
    }
  }
}

TEST_F(Goto, FirstGotoLineOncePerRun) {
  makeMap(20, 20, {LayerSpec{}});
  gotoLoc(5, 5);
  gotoLoc(6, 6);
  int n = 0;
  for (const auto& l : lines) n += l.rfind("Light Load Time(ms): ", 0) == 0;
  EXPECT_EQ(n, 1);
  // A block change keeps the old factors as the previous ones.
  gotoLoc(6, 6, 64);
  EXPECT_EQ(*state().prevScaleFactorX, 1);
  EXPECT_EQ(*state().scaleFactorX, 2);
}

TEST_F(Goto, SameOptionsTwicePlaceTheSame) {
  makeMap(40, 30, {LayerSpec{}});
  tessel::GotoOptions o;
  o.levelPosX = 100;
  o.levelPosY = 50;
  o.blockScale = 32;
  tessel::gotoView(o);
  const double x1 = *state().cameras[1].cameraX;
  tessel::gotoView(o);
  EXPECT_EQ(*state().cameras[1].cameraX, x1);
  // Placing must leave the caller's options alone; a converted position written back would be
  // converted again by the second call.
  EXPECT_EQ(*o.levelPosX, 100);
}

TEST_F(Goto, TargetBeyondTheLayerStaysUnwrapped) {
  makeMap(20, 20, {LayerSpec{0, 0, 1, 1, true}});
  gotoLoc(25, 5);
  const auto& w = state().windows[1];
  EXPECT_EQ(*state().cameras[1].cameraLocX, 25);
  // 25 - 10 + 1 = 16: the window keeps counting past the layer's 20 columns, while the tile shown
  // wraps to 25 - 20 = 5.
  EXPECT_EQ(w.rect1LocX, 16);
  const auto* t = tessel::cellTile(1, 10, 5);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->locX, 5);
  expectWindowConsistent(1, "beyond the layer");
}

TEST_F(Goto, NonWrappingEdgesStayEmpty) {
  makeMap(20, 20, {LayerSpec{}});
  gotoLoc(2, 2);
  expectWindowConsistent(1, "corner");
  // The first cell would be loc (2 - 9, 2 - 5) = (-7, -3), off the map; just columns 1 to 11 and
  // rows 1 to 9 can hold tiles.
  EXPECT_EQ(tessel::cellTile(1, 1, 1), nullptr);
  EXPECT_LT(state().windows[1].totalRects, 247);
}

TEST_F(Goto, NoMapOrNoTargetIsReported) {
  tessel::GotoOptions o;
  o.locX = 1;
  o.locY = 1;
  tessel::gotoView(o);
  EXPECT_EQ(lines.back(), "WARNING(goto): No map is loaded.");
  makeMap(10, 10, {LayerSpec{}});
  tessel::GotoOptions none;
  tessel::gotoView(none);
  // The block size is settled before the target, so its warning is searched for while the target's
  // is the last line.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "WARNING(goto): No block size given. Using the map's tile size."),
            lines.end());
  EXPECT_EQ(lines.back(), "WARNING(goto): No target given. Using the centre of the map.");
  EXPECT_EQ(*state().cameras[1].cameraLocX, 5);
}

}  // namespace

namespace {

// On isometric maps the covered area grows until its projection covers the view. For the game's
// view, a 25 x 25 map of 64 x 32 tiles, a block of 64 (45 after cos 45) and loc (13, 13): the top
// corners of the view lie over the level positions (226.6, ...) and (..., 225.6), so the area is
// 2 (585 - 226.6 x 45/64) by 2 (585 - 225.6 x 45/64), about 851 x 853 scaled units, 23 x 22 cells.
TEST_F(Goto, IsometricMarginCorrection) {
  makeMap(25, 25, {LayerSpec{}}, 64, 32, 1);
  gotoLoc(13, 13, 64);
  const auto& s = state();
  EXPECT_NEAR(s.displayWidth, 851.36, 0.01);
  EXPECT_NEAR(s.displayHeight, 852.77, 0.01);
  // 851.36 / 45 rounds up to 19; plus 3 is 22, made odd to 23. The rows come to 22 as well and may
  // stay even.
  EXPECT_EQ(s.windows[1].rectsWidth, 2 * 10 + 3);
  EXPECT_EQ(s.windows[1].rectsHeight, 22);
  // A second placement at the same spot corrects nothing further.
  const double w = s.displayWidth;
  // A correction added on top of the last one would widen the area at every placement.
  gotoLoc(13, 13, 64);
  EXPECT_NEAR(s.displayWidth, w, 1e-6);
}

}  // namespace
