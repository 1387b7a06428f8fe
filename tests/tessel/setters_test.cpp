/*
 * Runs the property setters, refresh() and the visible-layer query against small maps from
 * makeMap. Each test changes its map through a setter or directly through state(), then reads the
 * result back from that same shared state or from the messages gathered in lines. Layer and tile
 * numbers count from 1 for the caller, while tile properties are stored under the id within their
 * tileset. The refresh test goes one step further and looks at a drawn tile after refresh().
 */
#include <gtest/gtest.h>

#include "tessel/tessel.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::LayerSpec;
using viewtest::ViewTest;

class Setters : public ViewTest {};

TEST_F(Setters, TilePropertiesGoToTheTilesetOfTheGid) {
  makeMap(10, 10, {LayerSpec{}});
  // A copy of the first tileset that starts at gid 101. The map's list and ts2 share the one
  // object, so what the setter writes can be read through ts2.
  auto ts2 = std::make_shared<tessel::MapTileset>(*state().map->tilesets[0]);
  ts2->firstgid = 101;
  state().map->tilesets.push_back(ts2);
  tessel::PropertyTable t;
  t.set("solid", "yes");
  tessel::setTileProperties(105, t);
  ASSERT_TRUE(ts2->tileproperties);
  // The key is the gid less firstgid: 105 - 101 = 4.
  EXPECT_TRUE(ts2->tileproperties->at(4)->values.isText("solid", "yes"));
  EXPECT_FALSE(state().map->tilesets[0]->tileproperties);
  tessel::setTileProperties(0, t);  // changes nothing
  // Flag bits come off before the lookup; a number past 32 bits is no gid.
  t.set("solid", "flipped");
  tessel::setTileProperties(0x80000000LL | 106, t);
  EXPECT_TRUE(ts2->tileproperties->at(5)->values.isText("solid", "flipped"));
  // Cut down to 32 bits this would be 107, which is key 6. The absent key shows that the number is
  // refused, not truncated.
  tessel::setTileProperties((1LL << 32) | 107, t);
  EXPECT_FALSE(ts2->tileproperties->count(6));
  EXPECT_EQ(ts2->tileproperties->size(), 2u);
  EXPECT_FALSE(state().map->tilesets[0]->tileproperties);
}

TEST_F(Setters, LayerPropertiesAndMessages) {
  makeMap(10, 10, {LayerSpec{}, LayerSpec{}, LayerSpec{}, LayerSpec{}, LayerSpec{}});
  state().worldWrapX = state().worldWrapY = true;
  auto t = tessel::makeTable();
  // The text "false" is enough to switch wrapping off. wrapX is not in the table, so layer 5 takes
  // the world's setting, true.
  t->set("wrapY", "false");
  tessel::setLayerProperties(9, t);
  EXPECT_EQ(lines.back(), "ERROR: layer too high. Defaulting to top layer.");
  // Layer 9 of 5 becomes layer 5, which holds the caller's table itself and not a copy. The level
  // that was missing is therefore filled in on t too.
  EXPECT_EQ(state().map->layer(5)->properties, t);
  EXPECT_TRUE(state().layerWrapX[5]);
  EXPECT_FALSE(state().layerWrapY[5]);
  EXPECT_EQ(*t->number("level"), 1);
  tessel::setLayerProperties(0, nullptr);
  EXPECT_EQ(lines.back(), "ERROR: layer too low. Defaulting to layer 1.");
  tessel::setLayerProperties(std::nullopt, nullptr);
  EXPECT_EQ(lines.back(), "ERROR: No layer specified.");
  // The reference layer leaves a layer that gets parallax 0.5.
  auto p = tessel::makeTable();
  p->set("parallax", "0.5");
  tessel::setLayerProperties(1, p);
  EXPECT_EQ(state().map->layer(1)->parallaxX, 0.5);
  EXPECT_EQ(*state().refLayer, 2);
}

TEST_F(Setters, ObjectPropertiesMessages) {
  makeMap(10, 10, {LayerSpec{}, LayerSpec{}});
  state().map->layer(2)->properties->set("objectLayer", true);
  // This refers to the list inside the optional, so it must not be used after objects.reset()
  // further down.
  auto& objs = state().map->layer(2)->objects.emplace();
  auto a = std::make_shared<tessel::MapObject>();
  a->name = "door";
  objs = {a, std::make_shared<tessel::MapObject>(*a)};
  auto repl = std::make_shared<tessel::MapObject>();
  repl->name = "door";
  repl->x = 5;
  tessel::setObjectProperties("door", repl, 2);
  EXPECT_EQ(objs[0], repl);
  EXPECT_EQ(objs[1], repl);
  tessel::setObjectProperties("door", repl, 1);
  // The wrong kind of layer is reported first and the failed search second, hence the look one
  // message further back.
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
  // Equal previous and current factors leave a ratio of 1, so nothing is doubled again: the camera
  // stays at 10 * 64 = 640.
  EXPECT_EQ(*state().prevScaleFactorX, *state().scaleFactorX);
  const auto* tile = tessel::cellTile(1, 10, 6);
  ASSERT_NE(tile, nullptr);
  EXPECT_NEAR(tile->node->fill.r, 100.0 / 255, 1e-6);
  EXPECT_EQ(*state().cameras[1].cameraX, 640);
  expectWindowConsistent(1, "after refresh");
  expectWindowConsistent(2, "after refresh");
}

TEST_F(Setters, VisibleLayer) {
  makeMap(10, 10, {LayerSpec{}, LayerSpec{}, LayerSpec{}});
  state().map->layer(3)->properties->set("level", 3.0);
  // With its cell empty, layer 2 is passed over: once layer 3 has alpha 0, the answer drops from 3
  // to 1.
  state().map->layer(2)->world.at(4, 4) = 0;
  EXPECT_EQ(tessel::getVisibleLayer(4, 4), 3);
  EXPECT_EQ(tessel::getVisibleLevel(4, 4), 3);
  state().displayGroupData[3].alpha = 0;
  EXPECT_EQ(tessel::getVisibleLayer(4, 4), 1);
  EXPECT_EQ(tessel::getVisibleLayer(40, 4), 3);  // nowhere: the top layer
}

}  // namespace
