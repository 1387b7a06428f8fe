/*
 * Checks that fade, tint and zoom calls queue the right step lists for layers, levels, the whole
 * map and single tiles. The tests never call the frame update, so a queued list stays pending
 * until another call replaces it or its tile is destroyed. The same functions serve two purposes:
 * with a target they start a change, without one they report whether a change is pending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "tessel/easing_steps.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::LayerSpec;
using viewtest::ViewTest;

// Steps are subtracted from the value, so a positive sum means a decrease: a fade from 1 to 0 sums
// to 1, one from 0 to 1 sums to -1.
double sum(const tessel::StepList& l) { return std::accumulate(l.steps.begin(), l.steps.end(), 0.0); }

class Fades : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    makeMap(40, 30, {LayerSpec{}, LayerSpec{}, LayerSpec{}});
    state().map->layer(2)->properties->set("level", 2.0);
    state().map->layer(3)->properties->set("level", 2.0);
    gotoLoc(12, 8);
    // Drops what the setup printed, so the message checks see lines of the test itself.
    lines.clear();
  }
};

TEST_F(Fades, LayerFadeLists) {
  const struct {
    const char* what;
    double start;
    std::optional<double> alpha, time;
    std::size_t frames;
    double total;
  } cases[] = {
      {"at once to 0", 1, 0, 0, 1, 1},
      {"in over 300 ms", 0, 1, 300, 9, -1},
      {"no time: one frame", 1, 0.5, {}, 1, 0.5},
      {"half way over 100 ms", 0.25, 0.75, 100, 3, -0.5},
  };
  for (const auto& c : cases) {
    state().displayGroupData[3].alpha = c.start;
    // The call that starts a fade returns false, even from the second case on, where the previous
    // list is still pending and gets replaced.
    EXPECT_FALSE(tessel::fadeLayer(3, c.alpha, c.time)) << c.what;
    const auto& gd = state().displayGroupData[3];
    ASSERT_TRUE(gd.deltaFade) << c.what;
    EXPECT_EQ(gd.deltaFade->steps.size(), c.frames) << c.what;
    EXPECT_NEAR(sum(*gd.deltaFade), c.total, 1e-12) << c.what;
    EXPECT_EQ(*gd.tempAlpha, c.start) << c.what;
    EXPECT_TRUE(tessel::fadeLayer(3)) << c.what;
  }
}

TEST_F(Fades, QueriesAndMessages) {
  EXPECT_FALSE(tessel::fadeLayer(2));
  EXPECT_FALSE(tessel::fadeLayer(std::nullopt));
  EXPECT_EQ(lines.back(), "ERROR: No layer specified. Defaulting to layer 1.");
  // With layer 1 fading, the queries for the default layer and for the map turn true, while level
  // 2 and the tint query stay false.
  tessel::fadeLayer(1, 0, 300);
  EXPECT_TRUE(tessel::fadeLayer(std::nullopt));
  EXPECT_FALSE(tessel::fadeLevel(2));
  EXPECT_TRUE(tessel::fadeMap());
  EXPECT_FALSE(tessel::tintLayer(std::nullopt));
  EXPECT_EQ(lines.back(), "ERROR: No layer specificed. Defaulting to layer 1.");
  EXPECT_TRUE(tessel::fadeLevel(std::nullopt));  // level 1: layer 1 fades
  EXPECT_EQ(lines.back(), "ERROR: No level specified. Defaulting to level 1.");
  EXPECT_FALSE(tessel::fadeTile(3, std::nullopt, 1));
  EXPECT_EQ(lines.back(), "ERROR: Please specify locX, locY, and layer.");
  EXPECT_FALSE(tessel::fadeLayer(9, 0, 0));
  EXPECT_EQ(lines.back(), "WARNING(fadeLayer): Layer 9 doesn't exist.");
  EXPECT_FALSE(tessel::fadeTile(99, 99, 1, 0, 100));
  EXPECT_EQ(lines.back(), "WARNING(fadeTile): No drawn tile at that loc.");
}

TEST_F(Fades, LevelFadesEveryLayerOfTheLevel) {
  tessel::fadeLevel(2, 0, 300);
  EXPECT_FALSE(state().displayGroupData[1].deltaFade);
  EXPECT_TRUE(state().displayGroupData[2].deltaFade);
  EXPECT_TRUE(state().displayGroupData[3].deltaFade);
  EXPECT_TRUE(tessel::fadeLevel(2));
  tessel::fadeLevel(5, 0, 300);  // no layer of level 5
  EXPECT_FALSE(tessel::fadeLevel(5));
}

TEST_F(Fades, TintAndZoomLists) {
  tessel::tintMap(tessel::Rgb{200, 10, 30}, 100, "inOutQuad");
  for (int L = 1; L <= 3; ++L) {
    const auto& t = *state().displayGroupData[L].deltaTint;
    // The channels start at 255, so a tint to (200, 10, 30) has to take off 55, 245 and 225.
    const double want[3] = {55, 245, 225};
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(t[c].steps.size(), 3u);
      EXPECT_NEAR(sum(t[c]), want[c], 1e-9);
    }
  }
  EXPECT_TRUE(tessel::tintMap());
  EXPECT_TRUE(tessel::tintLevel(2));
  tessel::zoom(10, 200, "linear");
  ASSERT_TRUE(state().deltaZoom);
  EXPECT_EQ(*state().currentScale, 1);
  EXPECT_EQ(state().deltaZoom->steps.size(), 6u);
  // (1 - 10) / 6 frames = -1.5, and subtracting a negative step makes the scale grow. The scale
  // itself is still 1, as no step has been taken.
  for (double v : state().deltaZoom->steps) EXPECT_NEAR(v, -1.5, 1e-12);
  EXPECT_TRUE(tessel::zoom());
}

TEST_F(Fades, TileFadeAndTint) {
  // The camera loc (12, 8) is drawn; a tint starts from the layer's base colour.
  state().map->layer(1)->redLight = 100;
  EXPECT_FALSE(tessel::tintTile(12, 8, 1));
  tessel::tintTile(12, 8, 1, tessel::Rgb{0, 0, 0}, 100);
  EXPECT_TRUE(tessel::tintTile(12, 8, 1));
  // Loc 12 in column 10 and loc 8 in row 6 mean that the window starts at loc 3 on both axes.
  const auto* t = tessel::cellTile(1, 10, 6);
  EXPECT_NEAR(sum(t->deltaTint[0]), 100, 1e-9);
  EXPECT_NEAR(sum(t->deltaTint[1]), 255, 1e-9);
  tessel::fadeTile(12, 8, 1, 0, 300);
  EXPECT_TRUE(tessel::fadeTile(12, 8, 1));
  EXPECT_EQ(t->deltaFade.steps.size(), 9u);
}

// A fade or tint of a tile that leaves the window ends with it: the running sets never hold it.
TEST_F(Fades, DestroyedTileLeavesTheRunningSets) {
  const auto& w = state().windows[1];
  // Copied by value: w refers to the live window, whose first loc changes as the camera moves.
  const long edgeX = w.rect1LocX;  // shown in column 1
  tessel::fadeTile(edgeX, 8, 1, 0, 1000);
  tessel::tintTile(edgeX, 8, 1, tessel::Rgb{1, 2, 3}, 1000);
  EXPECT_EQ(tessel::state().view.fadingTiles.size(), 1u);
  EXPECT_EQ(tessel::state().view.tintingTiles.size(), 1u);
  // Eight moves of 4 pixels cover one 32-pixel tile. No step is taken meanwhile, so the sets can
  // only empty because the tile is gone.
  for (int i = 0; i < 8; ++i) tessel::moveCameraProc(1, 4, 0);  // column 1 leaves
  EXPECT_EQ(tessel::state().view.fadingTiles.size(), 0u);
  EXPECT_EQ(tessel::state().view.tintingTiles.size(), 0u);
  EXPECT_FALSE(tessel::fadeTile(edgeX, 8, 1));
  // A placement and a redraw take them out as well.
  tessel::fadeTile(12, 8, 1, 0, 1000);
  gotoLoc(12, 8);
  EXPECT_EQ(tessel::state().view.fadingTiles.size(), 0u);
  tessel::fadeTile(12, 8, 1, 0, 1000);
  tessel::UpdateTileInput in;
  in.locX = 12;
  in.locY = 8;
  in.layer = 1;
  in.tile = 3;
  tessel::updateTile(in);
  EXPECT_EQ(tessel::state().view.fadingTiles.size(), 0u);
}

}  // namespace
