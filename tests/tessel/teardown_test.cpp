/*
 * Drives tessel::cleanup from three starting points: a view full of pending changes, a view drawn
 * into a group the caller owns, and no map at all. The first test loads a map, dirties the shared
 * state() record, tears it down and loads the same path again, so that leftovers from the first
 * round would show in the second. Order matters there: the cached record has to outlive the plain
 * cleanup, and cleanup(true), which drops it, comes last.
 */
#include <gtest/gtest.h>

#include "tessel/tessel.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::ViewTest;

class Teardown : public ViewTest {};

TEST_F(Teardown, ResetsTheMapAndKeepsTheView) {
  ASSERT_TRUE(tessel::loadMap("maps/small.json"));
  ASSERT_EQ(state().map->layers.size(), 2u);
  tessel::GotoOptions o;
  o.locX = 6;
  o.locY = 5;
  o.blockScale = 32;
  o.cullingMargin = tessel::PartialMargins{8, 8, 8, 8};
  tessel::gotoView(o);
  ASSERT_GT(state().windows[1].totalRects, 0);
  // No frame is stepped between these calls and cleanup, so the fade, the tint and the zoom are
  // still pending when it runs.
  tessel::fadeTile(6, 5, 1, 0, 1000);
  tessel::tintTile(6, 5, 1, tessel::Rgb{1, 2, 3}, 1000);
  tessel::zoom(10, 200);
  state().cameras[1].constrainLeft = 64;
  state().cameras[1].isCameraMoving = true;
  state().refMove = true;
  state().enableFlipRotation = true;
  // Copied now because cleanup nulls masterGroup and empties displayGroups; afterwards the old
  // groups can still be asked whether they were removed.
  const auto master = state().masterGroup;
  const auto layerGroup = state().displayGroups[1].group;
  const int rectsWidth = state().windows[1].rectsWidth;
  const auto record = state().map;

  tessel::cleanup();

  const auto& s = state();
  // Gone: drawn tiles, groups, the map, the cameras, the timed changes.
  EXPECT_TRUE(s.windows[1].rects.empty());
  EXPECT_TRUE(master->removed());
  EXPECT_TRUE(layerGroup->removed());
  EXPECT_EQ(s.masterGroup, nullptr);
  EXPECT_TRUE(s.displayGroups.empty());
  EXPECT_TRUE(s.displayGroupData.empty());
  EXPECT_TRUE(s.map->layers.empty());
  EXPECT_FALSE(s.worldSizeX);
  EXPECT_TRUE(s.layerWidth.empty());
  EXPECT_TRUE(s.tileSets.empty());
  EXPECT_FALSE(s.enableFlipRotation);
  EXPECT_FALSE(s.refMove);
  EXPECT_FALSE(s.cameras[1].cameraX);
  EXPECT_FALSE(s.cameras[1].cameraLocX);
  EXPECT_FALSE(s.cameras[1].constrainLeft);
  EXPECT_FALSE(s.cameras[1].isCameraMoving);
  EXPECT_EQ(s.displayWidth, 480);
  EXPECT_EQ(s.displayHeight, 320);
  EXPECT_EQ(tessel::state().view.fadingTiles.size(), 0u);
  EXPECT_EQ(tessel::state().view.tintingTiles.size(), 0u);
  EXPECT_EQ(tessel::state().view.animatedTiles.size(), 0u);
  EXPECT_EQ(*s.currentScale, 1);
  EXPECT_FALSE(s.deltaZoom);
  // Kept: the cache, the block size and factors, the margins, the window geometry.
  EXPECT_EQ(s.mapStorage.count("maps/small.json"), 1u);
  EXPECT_EQ(*s.blockScaleX, 32);
  EXPECT_EQ(*s.scaleFactorX, 1);
  EXPECT_EQ(s.cullingMargin->left, 8);
  EXPECT_EQ(s.windows[1].rectsWidth, rectsWidth);

  // The next map starts clean: nothing runs, scale 1, the cached record is reused.
  ASSERT_TRUE(tessel::loadMap("maps/small.json"));
  // Pointer equality, not equal contents: the same record object has to come back from the cache.
  EXPECT_EQ(state().map, record);
  gotoLoc(6, 5);
  EXPECT_FALSE(tessel::fadeTile(6, 5, 1));
  EXPECT_FALSE(tessel::tintTile(6, 5, 1));
  EXPECT_FALSE(tessel::zoom());
  EXPECT_EQ(state().masterGroup->xScale, 1);
  tessel::zoom(2, 100);
  // Starting a zoom leaves the scale alone until time passes, so a value other than 1 here would
  // be left from zoom(10, 200).
  EXPECT_EQ(*state().currentScale, 1);
  // Unload drops the cache entry.
  tessel::cleanup(true);
  EXPECT_EQ(state().mapStorage.count("maps/small.json"), 0u);
}

TEST_F(Teardown, CallerSuppliedMasterGroupSurvives) {
  ASSERT_TRUE(tessel::loadMap("maps/small.json"));
  auto mine = platform::newGroup(nullptr);
  auto label = platform::newRect(mine, 0, 0, 10, 10);
  tessel::GotoOptions o;
  o.locX = 6;
  o.locY = 5;
  o.blockScale = 32;
  o.parentGroup = mine;
  tessel::gotoView(o);
  EXPECT_EQ(state().masterGroup, mine);
  EXPECT_EQ(mine->indexOf(label.get()), 0);  // the engine's groups come after the caller's
  tessel::cleanup();
  EXPECT_FALSE(mine->removed());
  EXPECT_EQ(label->parent(), mine.get());
  // The one remaining child is the caller's label, so the engine's groups have left the caller's
  // group.
  EXPECT_EQ(mine->numChildren(), 1);
}

TEST_F(Teardown, WithoutAMapWarns) {
  tessel::cleanup();
  EXPECT_EQ(lines.back(), "WARNING(cleanup): No map is loaded.");
}

}  // namespace
