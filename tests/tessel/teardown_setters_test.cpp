/*
 * Checks what cleanup() takes down and what it leaves for the next map, then runs the property
 * setters, refresh() and the visible-layer query. The first two tests load a map, place a view
 * with gotoView and compare state() before and after cleanup(). Whatever is needed for that
 * comparison has to be copied out beforehand, because cleanup() clears the groups and the map from
 * the shared state. The setter tests build their maps with makeMap and read results from state()
 * and from the messages in lines.
 */
#include <gtest/gtest.h>

#include "tessel/tessel.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::LayerSpec;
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
  // Tiles must be on screen here, otherwise the check for empty rects after cleanup() would pass
  // without proving anything.
  ASSERT_GT(state().windows[1].totalRects, 0);
  // From here to enableFlipRotation the state is filled with running changes and non-default
  // values, so that each reset checked below has something to undo. No update runs in between, so
  // the fade, tint and zoom are still under way when cleanup() comes.
  tessel::fadeTile(6, 5, 1, 0, 1000);
  tessel::tintTile(6, 5, 1, tessel::Rgb{1, 2, 3}, 1000);
  tessel::zoom(10, 200);
  state().cameras[1].constrainLeft = 64;
  state().cameras[1].isCameraMoving = true;
  state().refMove = true;
  state().enableFlipRotation = true;
  // These copies keep the groups alive after state() lets go of them, so that removed() can still
  // be asked.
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
  // The map pointer stays usable after cleanup(): it leads to a record with no layers.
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
  // A zoom to 10 was under way. Both its pending steps and the scale itself are reset, so the next
  // map does not inherit them.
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
  // The old record is still held here, so a newly built one could not have the same address.
  // Equality means that it came from mapStorage.
  EXPECT_EQ(state().map, record);
  gotoLoc(6, 5);
  // Called without a target value, fadeTile, tintTile and zoom report whether such a change is
  // running.
  EXPECT_FALSE(tessel::fadeTile(6, 5, 1));
  EXPECT_FALSE(tessel::tintTile(6, 5, 1));
  EXPECT_FALSE(tessel::zoom());
  EXPECT_EQ(state().masterGroup->xScale, 1);
  tessel::zoom(2, 100);
  // zoom with a duration only sets the change up. The scale stays at 1 because no update has
  // followed.
  EXPECT_EQ(*state().currentScale, 1);
  // Unload drops the cache entry.
  tessel::cleanup(true);
  EXPECT_EQ(state().mapStorage.count("maps/small.json"), 0u);
}

TEST_F(Teardown, CallerSuppliedMasterGroupSurvives) {
  ASSERT_TRUE(tessel::loadMap("maps/small.json"));
  // A group made by the caller and handed over as parentGroup becomes the master group, but its
  // lifetime stays with the caller.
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
  // Only the label is left: the engine's own groups are gone from the caller's group, while the
  // group itself and its earlier content are untouched.
  EXPECT_EQ(mine->numChildren(), 1);
}

TEST_F(Teardown, WithoutAMapWarns) {
  tessel::cleanup();
  EXPECT_EQ(lines.back(), "WARNING(cleanup): No map is loaded.");
}

class Setters : public ViewTest {};

TEST_F(Setters, TilePropertiesGoToTheTilesetOfTheGid) {
  makeMap(10, 10, {LayerSpec{}});
  auto ts2 = std::make_shared<tessel::MapTileset>(*state().map->tilesets[0]);
  ts2->firstgid = 101;
  state().map->tilesets.push_back(ts2);
  tessel::PropertyTable t;
  t.set("solid", "yes");
  tessel::setTileProperties(105, t);
  ASSERT_TRUE(ts2->tileproperties);
  EXPECT_TRUE(ts2->tileproperties->at(4)->values.isText("solid", "yes"));
  EXPECT_FALSE(state().map->tilesets[0]->tileproperties);
  tessel::setTileProperties(0, t);  // changes nothing
  // Flag bits come off before the lookup; a number past 32 bits is no gid.
  t.set("solid", "flipped");
  // This is 106 with the top bit of 32 set. Without that bit it is 106 again, and 106 - 101 gives
  // key 5.
  tessel::setTileProperties(0x80000000LL | 106, t);
  EXPECT_TRUE(ts2->tileproperties->at(5)->values.isText("solid", "flipped"));
  tessel::setTileProperties((1LL << 32) | 107, t);
  EXPECT_FALSE(ts2->tileproperties->count(6));
  // Two entries, keys 4 and 5: neither gid 0 nor the number past 32 bits has added one.
  EXPECT_EQ(ts2->tileproperties->size(), 2u);
  EXPECT_FALSE(state().map->tilesets[0]->tileproperties);
}

TEST_F(Setters, LayerPropertiesAndMessages) {
  makeMap(10, 10, {LayerSpec{}, LayerSpec{}, LayerSpec{}, LayerSpec{}, LayerSpec{}});
  state().worldWrapX = state().worldWrapY = true;
  auto t = tessel::makeTable();
  t->set("wrapY", "false");
  tessel::setLayerProperties(9, t);
  EXPECT_EQ(lines.back(), "ERROR: layer too high. Defaulting to top layer.");
  EXPECT_EQ(state().map->layer(5)->properties, t);
  EXPECT_TRUE(state().layerWrapX[5]);
  EXPECT_FALSE(state().layerWrapY[5]);
  EXPECT_EQ(*t->number("level"), 1);
  // The range check does not depend on a table: nullptr is passed and the message still appears.
  tessel::setLayerProperties(0, nullptr);
  EXPECT_EQ(lines.back(), "ERROR: layer too low. Defaulting to layer 1.");
  tessel::setLayerProperties(std::nullopt, nullptr);
  EXPECT_EQ(lines.back(), "ERROR: No layer specified.");
  // The reference layer leaves a layer that gets parallax 0.5.
  auto p = tessel::makeTable();
  p->set("parallax", "0.5");
  // The text "0.5" arrives in parallaxX as a number, and layer 2 takes over as reference layer.
  tessel::setLayerProperties(1, p);
  EXPECT_EQ(state().map->layer(1)->parallaxX, 0.5);
  EXPECT_EQ(*state().refLayer, 2);
}

TEST_F(Setters, ObjectPropertiesMessages) {
  makeMap(10, 10, {LayerSpec{}, LayerSpec{}});
  state().map->layer(2)->properties->set("objectLayer", true);
  auto& objs = state().map->layer(2)->objects.emplace();
  auto a = std::make_shared<tessel::MapObject>();
  a->name = "door";
  // Two separate objects with the same name. The setter replaces every match, not just the first,
  // and both slots then share repl.
  objs = {a, std::make_shared<tessel::MapObject>(*a)};
  auto repl = std::make_shared<tessel::MapObject>();
  repl->name = "door";
  repl->x = 5;
  tessel::setObjectProperties("door", repl, 2);
  EXPECT_EQ(objs[0], repl);
  EXPECT_EQ(objs[1], repl);
  tessel::setObjectProperties("door", repl, 1);
  EXPECT_EQ(lines[lines.size() - 2], "ERROR: Not an Object Layer.");
  EXPECT_EQ(lines.back(), "ERROR: Object Not Found.");
  tessel::setObjectProperties("window", repl);
  EXPECT_EQ(lines.back(), "ERROR: Object Not Found.");
  // Setters and queries share one definition of an object layer: the "objectLayer" property, not
  // the presence of an object list; a marked layer without a list holds no object.
  state().map->layer(1)->objects.emplace().push_back(std::make_shared<tessel::MapObject>(*a));
  tessel::setObjectProperties("door", repl, 1);
  EXPECT_EQ(lines[lines.size() - 2], "ERROR: Not an Object Layer.");
  EXPECT_FALSE(tessel::getObject(tessel::ObjectQuery{.layer = 1}));
  // Layer 2 keeps its objectLayer mark but loses its list, so the search fails without the
  // layer-kind message. objs refers into that list and is not valid from here on.
  state().map->layer(2)->objects.reset();
  tessel::setObjectProperties("door", repl, 2);
  EXPECT_EQ(lines.back(), "ERROR: Object Not Found.");
  EXPECT_FALSE(tessel::getObject(tessel::ObjectQuery{.layer = 2}));
}

TEST_F(Setters, RefreshRedrawsWithNewPropertiesAndRescalesOnce) {
  makeMap(20, 20, {LayerSpec{}, LayerSpec{}});
  state().map->properties = tessel::makeTable();
  gotoLoc(10, 10);
  gotoLoc(10, 10, 64);  // a block change: factors 1 -> 2
  auto t = tessel::makeTable();
  t->set("lightRed", "100");
  tessel::setLayerProperties(1, t);
  EXPECT_EQ(state().map->layer(1)->redLight, 100);
  tessel::refresh();
  EXPECT_EQ(*state().prevScaleFactorX, *state().scaleFactorX);
  const auto* tile = tessel::cellTile(1, 10, 6);
  ASSERT_NE(tile, nullptr);
  // Light is given from 0 to 255 and the fill from 0 to 1: 100 / 255 is about 0.392.
  EXPECT_NEAR(tile->node->fill.r, 100.0 / 255, 1e-6);
  EXPECT_EQ(*state().cameras[1].cameraX, 640);
  expectWindowConsistent(1, "after refresh");
  expectWindowConsistent(2, "after refresh");
}

TEST_F(Setters, VisibleLayer) {
  makeMap(10, 10, {LayerSpec{}, LayerSpec{}, LayerSpec{}});
  state().map->layer(3)->properties->set("level", 3.0);
  state().map->layer(2)->world.at(4, 4) = 0;
  EXPECT_EQ(tessel::getVisibleLayer(4, 4), 3);
  EXPECT_EQ(tessel::getVisibleLevel(4, 4), 3);
  // Alpha 0 takes layer 3 out of the query at a cell on the map. Off the map, as at column 40 of
  // 10, the top layer is still returned despite its alpha.
  state().displayGroupData[3].alpha = 0;
  EXPECT_EQ(tessel::getVisibleLayer(4, 4), 1);
  EXPECT_EQ(tessel::getVisibleLayer(40, 4), 3);  // nowhere: the top layer
}

}  // namespace
