// The window of a layer: how many cells it holds and where the first one lies.
#include <gtest/gtest.h>

#include <cmath>

#include "tessel/window_geometry.hpp"

namespace {

// The counts are the view over the cell size, rounded up, plus three, and one column more where
// the width comes out even: 480 / 32 = 15 gives 18, so 19 columns, and 320 / 32 = 10 gives 13
// rows. The anchor steps back from the view's centre: 240 - 9 x 32 = -48.
TEST(WindowGeometry, SizesAndAnchors) {
  const struct {
    const char* what;
    double w, h, t, u;
    tessel::Margins m;
    int width, offX, height, offY;
    double anchorX, anchorY;
  } cases[] = {
      {"game view", 480, 320, 32, 32, {}, 19, 10, 13, 6, -48, 0},
      {"layer scale 2", 480, 320, 64, 64, {}, 11, 6, 8, 4, -80, -32},
      {"margins 32 left and right", 544, 320, 32, 32, {32, 0, 32, 0}, 21, 11, 13, 6, -80, 0},
      {"block 16", 480, 320, 16, 16, {}, 33, 17, 23, 11, -16, 0},
      {"uneven 100 x 70 at 30", 100, 70, 30, 30, {}, 7, 4, 6, 3, -40, -25},
  };
  for (const auto& c : cases) {
    const auto g = tessel::windowGeometry(c.w, c.h, c.t, c.u, 0, 0, c.m);
    ASSERT_TRUE(g.ok) << c.what;
    EXPECT_EQ(g.rectsWidth, c.width) << c.what;
    EXPECT_EQ(g.rectsOffsetX, c.offX) << c.what;
    EXPECT_EQ(g.rectsHeight, c.height) << c.what;
    EXPECT_EQ(g.rectsOffsetY, c.offY) << c.what;
    EXPECT_DOUBLE_EQ(g.anchorX, c.anchorX) << c.what;
    EXPECT_DOUBLE_EQ(g.anchorY, c.anchorY) << c.what;
    EXPECT_EQ(g.rectsWidth % 2, 1) << c.what;
  }
}

TEST(WindowGeometry, UnusableSizesGiveNoWindow) {
  // NaN fails every ordered comparison, so a check such as size <= 0 lets it pass; 0.001 would ask
  // for 480000 columns.
  const struct { double t, u; } cases[] = {{0, 32}, {32, 0}, {-1, 32}, {NAN, 32}, {0.001, 0.001}};
  for (const auto& c : cases) EXPECT_FALSE(tessel::windowGeometry(480, 320, c.t, c.u, 0, 0, {}).ok) << c.t;
}

}  // namespace
