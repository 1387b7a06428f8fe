#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/physics.hpp"
#include "tessel/motion.hpp"
#include "tessel/internal.hpp"
#include "tessel/seams.hpp"
#include "tessel/tessel.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::LayerSpec;
using viewtest::ViewTest;

class Cells : public ViewTest {
 protected:
  // A second tileset of 32 x 64 tiles from gid 17 (the fixture image cut into 4 x 2 frames).
  void addTallTileset() {
    auto ts = std::make_shared<tessel::MapTileset>();
    ts->firstgid = 17;
    ts->image = "tiles.png";
    ts->imagewidth = 128;
    ts->imageheight = 128;
    ts->tilewidth = 32;
    ts->tileheight = 64;
    state().map->tilesets.push_back(ts);
    state().map->numFrames.push_back(8);
    tessel::loadTileSetSheet(2);
  }
  tessel::TileObj* redraw(long x, long y, std::int64_t gid, int layer = 1) {
    tessel::UpdateTileInput in;
    in.locX = x;
    in.locY = y;
    in.tile = gid;
    in.layer = layer;
    tessel::updateTile(in);
    const auto& w = state().windows[layer];
    return tessel::cellTile(layer, static_cast<int>(x - w.rect1LocX + 1), static_cast<int>(y - w.rect1LocY + 1));
  }
};

TEST_F(Cells, TileNumberToTilesetFrameAndKey) {
  makeMap(40, 30, {LayerSpec{}});
  addTallTileset();
  gotoLoc(12, 8);
  const struct { std::int64_t gid; int tileSet, frame; const char* key; double w, h, offY; } cases[] = {
      {1, 1, 1, "0", 32, 32, 0},   {16, 1, 16, "15", 32, 32, 0}, {17, 2, 1, "0", 32, 64, 16},
      {20, 2, 4, "3", 32, 64, 16},
  };
  for (const auto& c : cases) {
    const auto* t = redraw(12, 8, c.gid);
    ASSERT_NE(t, nullptr) << c.gid;
    EXPECT_EQ(t->tileSet, c.tileSet) << c.gid;
    EXPECT_EQ(t->index, c.frame) << c.gid;
    EXPECT_EQ(t->tile(), c.key) << c.gid;
    EXPECT_EQ(t->w, c.w) << c.gid;
    EXPECT_EQ(t->h, c.h) << c.gid;
    EXPECT_EQ(t->offsetY, c.offY) << c.gid;
    EXPECT_EQ(t->sX, 240);
    EXPECT_EQ(t->sY, 160);
    // A tall tile keeps its bottom on the cell's bottom: its centre stands offY above.
    EXPECT_EQ(t->node->y + tessel::layerGroup(1)->y, 160 - c.offY) << c.gid;
  }
  // Block 64: the 32 x 64 tile becomes 64 x 128 with offset 32.
  gotoLoc(12, 8, 64);
  const auto* t = redraw(12, 8, 18);
  EXPECT_EQ(t->w, 64);
  EXPECT_EQ(t->h, 128);
  EXPECT_EQ(t->offsetY, 32);
}

TEST_F(Cells, FramesBeyondTheTilesetStayEmpty) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  const int before = state().windows[1].totalRects;
  EXPECT_EQ(redraw(12, 8, 99), nullptr);
  EXPECT_EQ(state().windows[1].totalRects, before - 1);
  EXPECT_EQ(lines.back(), "WARNING(updateBlock): Tile 99 has no tileset frame; its cells stay empty.");
  lines.clear();
  redraw(13, 8, 99);
  EXPECT_TRUE(lines.empty());  // once per tile number
}

TEST_F(Cells, ZeroEmptiesACellOnce) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  const int before = state().windows[1].totalRects;
  EXPECT_EQ(redraw(12, 8, 0), nullptr);
  EXPECT_EQ(state().windows[1].totalRects, before - 1);
  EXPECT_EQ(redraw(12, 8, 0), nullptr);
  EXPECT_EQ(state().windows[1].totalRects, before - 1);
  EXPECT_EQ(state().map->layer(1)->world.at(12, 8), 0);
}

TEST_F(Cells, WrappingLocs) {
  const struct { bool wrap; long loc; int shown; } cases[] = {{true, 0, 50}, {true, 51, 1}, {false, 0, 0}, {false, 51, 0}};
  for (const auto& c : cases) {
    resetAll();
    makeMap(50, 20, {LayerSpec{0, 0, 1, 1, c.wrap}});
    gotoLoc(c.loc == 0 ? 1 : 50, 10);
    const auto& w = state().windows[1];
    const auto* t = tessel::cellTile(1, static_cast<int>(c.loc - w.rect1LocX + 1), 6);
    if (c.shown == 0) {
      EXPECT_EQ(t, nullptr) << c.loc;
    } else {
      ASSERT_NE(t, nullptr) << c.loc;
      EXPECT_EQ(t->locX, c.shown) << c.loc;
    }
  }
}

TEST_F(Cells, FlipAndRotationCodes) {
  makeMap(40, 30, {LayerSpec{}});
  auto& l = *state().map->layer(1);
  l.flipRotation.emplace();
  l.flipRotation->assign(40, 30, tessel::kNoFlip);
  state().enableFlipRotation = true;
  const struct { int code; double rotation, xScale, yScale; } cases[] = {
      {1, 90, 1, -1}, {2, 0, 1, -1}, {3, 270, 1, 1}, {4, 0, -1, 1}, {5, 90, 1, 1}, {6, 180, 1, 1}, {7, -90, 1, -1},
      {tessel::kNoFlip, 0, 1, 1}};
  for (int i = 0; i < 8; ++i) l.flipRotation->at(5 + i, 8) = static_cast<std::uint8_t>(cases[i].code);
  gotoLoc(12, 8);
  for (int i = 0; i < 8; ++i) {
    const auto* t = tessel::cellTile(1, 5 + i - state().windows[1].rect1LocX + 1, 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->node->rotation, cases[i].rotation) << cases[i].code;
    EXPECT_EQ(t->node->xScale, cases[i].xScale) << cases[i].code;
    EXPECT_EQ(t->node->yScale, cases[i].yScale) << cases[i].code;
  }
  // Without the switch the codes change nothing.
  state().enableFlipRotation = false;
  gotoLoc(12, 8);
  EXPECT_EQ(tessel::cellTile(1, 5 - state().windows[1].rect1LocX + 1, 6)->node->yScale, 1);
}

TEST_F(Cells, UpdateTileLayersAndKeepObject) {
  makeMap(40, 30, {LayerSpec{}, LayerSpec{}});
  gotoLoc(12, 8);
  tessel::UpdateTileInput in;
  in.locX = 12;
  in.locY = 8;
  in.layer = 0;
  in.tile = 5;
  tessel::updateTile(in);
  EXPECT_EQ(lines.back(), "WARNING(updateTile): Layer doesn't exist. Defaulting to 1.");
  EXPECT_EQ(state().map->layer(1)->world.at(12, 8), 5);
  in.layer = 7;
  in.tile = 6;
  tessel::updateTile(in);
  EXPECT_EQ(lines.back(), "WARNING(updateTile): Layer doesn't exist. Defaulting to #map.layers.");
  EXPECT_EQ(state().map->layer(2)->world.at(12, 8), 6);
  EXPECT_EQ(tessel::cellTile(2, 10, 6)->index, 6);
  // A loc outside the window changes the grid only; the tile shows when the window reaches it.
  in.layer = 1;
  in.locX = 35;
  in.tile = 9;
  tessel::updateTile(in);
  EXPECT_EQ(state().map->layer(1)->world.at(35, 8), 9);
  // keepObject: the cell empties, the display object stays on screen and out of the engine's sets.
  auto* t = tessel::cellTile(1, 10, 6);
  auto node = t->node;
  in.locX = 12;
  in.tile = 0;
  in.keepObject = true;
  auto kept = tessel::updateTile(in);
  EXPECT_EQ(kept, node);
  EXPECT_EQ(tessel::cellTile(1, 10, 6), nullptr);
  EXPECT_FALSE(node->removed());
  EXPECT_NE(node->parent(), nullptr);
  // Redraws never reuse the kept object.
  in.tile = 3;
  in.keepObject = false;
  tessel::updateTile(in);
  EXPECT_NE(tessel::cellTile(1, 10, 6)->node, node);
}

// A cell redrawn by updateTile keeps its place in the drawing order: its group holds its cells as
// a fresh goto draws them, at the window's first and last cells and inside it, on every orientation.
TEST_F(Cells, UpdateTileKeepsTheCellsPlaceInTheDrawingOrder) {
  const struct { const char* what; int orientation; } maps[] = {{"orthogonal", 0}, {"staggered", 2}, {"isometric", 1}};
  for (const auto& m : maps) {
    resetAll();
    makeMap(100, 100, {LayerSpec{}}, 32, 32, m.orientation);
    gotoLoc(50, 50);
    const auto& w = state().windows[1];
    const struct { int x, y; } cells[] = {{1, 1}, {w.rectsWidth, w.rectsHeight}, {1, w.rectsHeight}, {w.rectsWidth, 1},
                                          {w.rectsWidth / 2, w.rectsHeight / 2}};
    for (const auto& c : cells) {
      tessel::UpdateTileInput in;
      in.locX = w.rect1LocX + c.x - 1;
      in.locY = w.rect1LocY + c.y - 1;
      in.tile = 16;
      tessel::updateTile(in);
      ASSERT_EQ(tessel::cellTile(1, c.x, c.y)->index, 16) << m.what;
    }
    const auto redrawn = viewtest::drawingOrder(1);
    tessel::PlaceOptions p;
    p.levelPosX = *state().cameras[1].cameraX;
    p.levelPosY = *state().cameras[1].cameraY;
    tessel::gotoLayer(p, 1);
    EXPECT_EQ(viewtest::drawingOrder(1), redrawn) << m.what;
  }
}

TEST_F(Cells, AnimatedTileIgnoresOverDraw) {
  makeMap(40, 30, {LayerSpec{}});
  auto& ts = *state().map->tilesets[0];
  ts.tileproperties.emplace();
  auto props = std::make_shared<tessel::TilePropertySet>();
  props->sequenceData = tessel::SequenceData{"null", {4, 5, 6}, 300, 0};
  (*ts.tileproperties)[3] = props;  // gid 4
  tessel::GotoOptions o;
  o.locX = 12;
  o.locY = 8;
  o.blockScale = 32;
  o.overDraw = 2;
  tessel::gotoView(o);
  const auto* t = redraw(12, 8, 4);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->sprite);
  EXPECT_EQ(t->sprite->xScale, 1);
  EXPECT_EQ(t->sync, 1);
  EXPECT_TRUE(tessel::state().view.animatedTiles.has(t));
  const auto* plain = redraw(13, 8, 5);
  EXPECT_EQ(plain->w, 34);
  // Drawn animated tiles are exactly the members of the set.
  const auto members = tessel::state().view.animatedTiles.size();
  int drawn = 0;
  for (int x = 1; x <= 19; ++x)
    for (int y = 1; y <= 13; ++y) drawn += tessel::cellTile(1, x, y)->sprite != nullptr;
  EXPECT_EQ(members, static_cast<std::size_t>(drawn));
  redraw(12, 8, 5);
  EXPECT_EQ(tessel::state().view.animatedTiles.size(), members - 1);
  // A load empties the set: the tiles drawn for the map before it animate no more.
  tessel::setFileSource([](std::string_view, std::string_view, std::string&) -> std::optional<std::string> {
    return R"({"width":2,"height":2,"tilewidth":32,"tileheight":32,"orientation":"orthogonal","tilesets":[],
      "layers":[{"name":"g","type":"tilelayer","width":2,"height":2,"data":[0,0,0,0]}]})";
  });
  tessel::loadMap("maps/next.json");
  tessel::setFileSource(nullptr);
  EXPECT_EQ(tessel::state().view.animatedTiles.size(), 0u);
}

// Listeners that try to change the window while a fill runs are refused, never corrupt it.
TEST_F(Cells, ListenerCannotChangeTheWindowDuringAFill) {
  makeMap(40, 30, {LayerSpec{}});
  auto& ts = *state().map->tilesets[0];
  ts.tileproperties.emplace();
  auto props = std::make_shared<tessel::TilePropertySet>();
  props->values.set("door", "yes");
  (*ts.tileproperties)[0] = props;  // gid 1
  gotoLoc(12, 8);
  tessel::state().view.propertyListeners.push_back("door");
  int events = 0;
  tessel::state().masterGroup->addEventListener("door", [&](platform::Event& e) {
    ++events;
    EXPECT_NE(e.target, nullptr);
    tessel::UpdateTileInput in;
    in.locX = 12;
    in.locY = 8;
    in.tile = 0;
    tessel::updateTile(in);
    tessel::cleanup();
    gotoLoc(3, 3);
    return false;
  });
  gotoLoc(12, 8);
  EXPECT_GT(events, 0);
  EXPECT_EQ(*state().cameras[1].cameraLocX, 12);
  expectWindowConsistent(1, "after listeners");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "WARNING(updateTile): The view is being drawn; a listener cannot change it now. Call ignored."),
            lines.end());
}

}  // namespace

namespace {

// Depth groups of isometric maps: a tile whose group number lies beyond the groups the display tree
// built goes into the nearest one that exists.
TEST_F(Cells, IsometricDepthGroupsAreClamped) {
  const struct { int isoSort; double offsetZ; } cases[] = {{1, 0}, {2, 0}, {2, 500}, {2, -500}};
  for (const auto& c : cases) {
    resetAll();
    state().isoSort = c.isoSort;
    makeMap(10, 10, {LayerSpec{}, LayerSpec{}}, 64, 32, 1);
    auto& ts = *state().map->tilesets[0];
    ts.tileproperties.emplace();
    auto props = std::make_shared<tessel::TilePropertySet>();
    props->values.set("offsetZ", c.offsetZ);
    (*ts.tileproperties)[0] = props;  // gid 1
    gotoLoc(5, 5, 64);
    EXPECT_EQ(*state().blockScaleX, 45);
    const auto& w = state().windows[1];
    int drawn = 0;
    for (int x = 1; x <= w.rectsWidth; ++x)
      for (int y = 1; y <= w.rectsHeight; ++y) {
        const auto* t = tessel::cellTile(1, x, y);
        if (!t) continue;
        ++drawn;
        ASSERT_NE(t->node->parent(), nullptr);
        if (c.isoSort == 1) {
          const auto& rows = state().displayGroups[1].row;
          EXPECT_EQ(t->node->parent(), rows[std::min<std::size_t>(t->locX + t->locY - 1, rows.size() - 1)].get());
        } else if (t->index == 1 && c.offsetZ != 0) {
          const auto& d = state().diagonalGroups;
          const auto& want = c.offsetZ > 0 ? d.back() : d[1];
          EXPECT_EQ(t->node->parent(), want.layers[1].get());
        }
      }
    EXPECT_GT(drawn, 0);
    // A camera step on an isometric map scrolls without a crash on either sort.
    for (int i = 0; i < 20; ++i) tessel::moveCameraLayer(1, 9, 9);
  }
}

}  // namespace

namespace {

class TileBodies : public Cells {
 protected:
  void SetUp() override {
    Cells::SetUp();
    platform::physics().clear();
    makeMap(20, 20, {LayerSpec{}, LayerSpec{}});
    state().enablePhysics[2] = true;
    auto& ts = *state().map->tilesets[0];
    ts.tileproperties.emplace();
    auto wall = std::make_shared<tessel::TilePropertySet>();
    wall->values.set("physics", "true");
    wall->values.set("bodyType", "static");
    (*ts.tileproperties)[0] = wall;  // gid 1
    auto crate = std::make_shared<tessel::TilePropertySet>();
    crate->values.set("physics", "true");
    crate->values.set("bodyType", "dynamic");
    (*ts.tileproperties)[1] = crate;  // gid 2
    state().map->layer(2)->world.at(7, 5) = 2;
    state().map->layer(2)->world.at(8, 5) = 1;
    state().map->layer(1)->world.at(7, 5) = 2;  // no physics on layer 1
  }
  void TearDown() override {
    platform::physics().clear();
    Cells::TearDown();
  }
};

TEST_F(TileBodies, StaticStaysDynamicLeavesTheGrid) {
  gotoLoc(8, 6);
  const auto& w = state().windows[2];
  const int cx = 7 - w.rect1LocX + 1, cy = 5 - w.rect1LocY + 1;
  EXPECT_EQ(tessel::cellTile(2, cx, cy), nullptr);  // the crate left its cell
  tessel::SpriteFilter f;
  f.name = "275";
  const auto crates = tessel::getSprites(f);
  ASSERT_EQ(crates.size(), 1u);
  EXPECT_EQ(*crates[0]->locX, 7);
  EXPECT_EQ(state().map->layer(2)->world.at(7, 5), 0);
  EXPECT_TRUE(platform::physics().bodyFor(crates[0]->display.get()));
  const auto* wall = tessel::cellTile(2, cx + 1, cy);
  ASSERT_NE(wall, nullptr);
  EXPECT_TRUE(wall->physics);
  EXPECT_TRUE(wall->body && wall->body->valid());
  EXPECT_EQ(wall->width, 32);
  // Layer 1 has no physics: its crate stays a tile.
  EXPECT_NE(tessel::cellTile(1, cx, cy), nullptr);
  // Drawn again, the cell stays empty; a wall that leaves the window takes its body with it.
  gotoLoc(8, 6);
  EXPECT_EQ(tessel::cellTile(2, cx, cy), nullptr);
  const std::size_t bodies = platform::physics().bodyCount();
  gotoLoc(18, 18);
  platform::physics().step(1.0 / 30);
  EXPECT_LT(platform::physics().bodyCount(), bodies);
  // The cached map gets its crate back at teardown.
  tessel::cleanup();
  EXPECT_EQ(state().map->layers.size(), 0u);
}

// A placement rebuilds the window under the bodies: a crate's body rests until the next update
// has placed it against the new window, so the read-back finds it where it stood.
TEST_F(TileBodies, ACrateKeepsItsPlaceAcrossGotoAndJumps) {
  state().physicsData.layer[2].isActive = true;
  gotoLoc(8, 6);
  tessel::SpriteFilter f;
  f.name = "275";
  const auto crate = tessel::getSprites(f).at(0);
  auto body = platform::physics().bodyFor(crate->display.get());
  ASSERT_TRUE(body);
  auto settle = [] {
    for (int i = 0; i < 3; ++i) tessel::update();
  };
  settle();
  ASSERT_TRUE(body->isActive());
  struct Case {
    const char* what;
    std::function<void()> place;
  };
  const Case cases[] = {
      {"goto", [&] { gotoLoc(15, 15); }},
      {"camera jump", [] {
         tessel::CameraMove m;
         m.locX = 3;
         m.locY = 12;
         tessel::moveCameraTo(m);
       }},
      {"goto back", [&] { gotoLoc(8, 6); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.place();
    EXPECT_FALSE(body->isActive());  // the next update places it anew
    settle();
    EXPECT_TRUE(body->isActive());
    EXPECT_NEAR(*crate->levelPosX, 208, 1e-6);
    EXPECT_NEAR(*crate->levelPosY, 144, 1e-6);
    EXPECT_EQ(*crate->locX, 7);
    EXPECT_EQ(*crate->locY, 5);
  }
}

TEST_F(TileBodies, PhysicsTogglesReachTheBodiesALayerHas) {
  state().physicsData.layer[2].isActive = true;
  gotoLoc(8, 6);
  tessel::update();  // the crate's body wakes up
  tessel::SpriteFilter f;
  f.name = "275";
  auto crate = platform::physics().bodyFor(tessel::getSprites(f).at(0)->display.get());
  const auto& w = state().windows[2];
  auto wall = tessel::cellTile(2, 8 - w.rect1LocX + 1, 5 - w.rect1LocY + 1)->body;
  ASSERT_TRUE(crate && wall);
  tessel::toggleLayerPhysicsActive(2, false);
  EXPECT_FALSE(crate->isActive());
  EXPECT_FALSE(wall->isActive());
  tessel::toggleLayerPhysicsActive(2, true);
  EXPECT_TRUE(crate->isActive());
  EXPECT_TRUE(wall->isActive());
  tessel::toggleLayerPhysicsAwake(2);  // no command means off
  EXPECT_FALSE(crate->isAwake());
  tessel::toggleLayerPhysicsAwake(2, true);
  EXPECT_TRUE(crate->isAwake());
  // Another layer's bodies are left alone.
  tessel::toggleLayerPhysicsActive(1, false);
  EXPECT_TRUE(crate->isActive());
}

// A layer shape read from a map file is JSON text; goto scales it like a list.
TEST_F(TileBodies, ALayerShapeGivenAsTextIsScaledByGoto) {
  state().map->layer(2)->properties->set("shape", "[0, 0, 16, 0, 16, 16, 0, 16]");
  gotoLoc(8, 6, 64);
  const auto& shape = state().physicsData.layer[2].defaultShape;
  ASSERT_TRUE(shape);
  EXPECT_EQ(*shape, (tessel::NumberList{0, 0, 32, 0, 32, 32, 0, 32}));
}

TEST_F(TileBodies, TeardownPutsEmptiedCellsBack) {
  auto layer2 = state().map->layer(2);
  gotoLoc(8, 6);
  EXPECT_EQ(layer2->world.at(7, 5), 0);
  tessel::cleanup();
  EXPECT_EQ(layer2->world.at(7, 5), 2);
}

TEST_F(TileBodies, MakeSpriteCopiesATileThatStays) {
  gotoLoc(8, 6);
  const auto& w = state().windows[2];
  auto* wall = tessel::cellTile(2, 8 - w.rect1LocX + 1, 5 - w.rect1LocY + 1);
  ASSERT_NE(wall, nullptr);
  auto copy = tessel::makeSprite(*wall);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy->name, "285");
  EXPECT_NE(copy->display, wall->node);
  EXPECT_EQ(tessel::cellTile(2, 8 - w.rect1LocX + 1, 5 - w.rect1LocY + 1), wall);
  EXPECT_TRUE(platform::physics().bodyFor(copy->display.get()));
}

}  // namespace

namespace {

struct OneShape : tessel::ShapeSource {
  double scale = 0;
  std::optional<std::vector<platform::BodyPart>> get(std::string_view id) const override {
    if (id != "7") return std::nullopt;
    platform::BodyPart p;
    p.radius = 5 * scale;
    return std::vector<platform::BodyPart>{p};
  }
};

TEST_F(TileBodies, ShapeSourcesFromCodeAndFromDataFiles) {
  tessel::registerShapeSource("crates", [](double scale) {
    auto s = std::make_shared<OneShape>();
    s->scale = scale;
    return s;
  });
  auto& ts = *state().map->tilesets[0];
  ts.properties->set("physicsSource", "crates.lua");
  auto shaped = std::make_shared<tessel::TilePropertySet>();
  shaped->values.set("shapeID", "7");
  (*ts.tileproperties)[2] = shaped;  // gid 3
  state().map->layer(2)->world.at(9, 5) = 3;
  gotoLoc(8, 6, 64);
  ASSERT_TRUE(ts.physicsData);
  tessel::SpriteFilter f;
  f.name = "295";
  const auto got = tessel::getSprites(f);
  ASSERT_EQ(got.size(), 1u);  // shape data makes the body dynamic: the tile left the grid
  auto body = platform::physics().bodyFor(got[0]->display.get());
  ASSERT_TRUE(body);
  EXPECT_EQ(body->type(), platform::BodyType::Dynamic);
  EXPECT_EQ(*(*ts.physicsData->get("7"))[0].radius, 10);
  // Shape data follow a change of scale.
  gotoLoc(8, 6, 32);
  EXPECT_EQ(*(*ts.physicsData->get("7"))[0].radius, 5);
  // A JSON shape file by a plain name; a path is refused.
  auto fromFile = tessel::findShapeSource("barrels", 2, "test");
  ASSERT_TRUE(fromFile);
  const auto round = fromFile->get("round");
  ASSERT_TRUE(round);
  EXPECT_EQ(*(*round)[0].radius, 20);
  EXPECT_EQ((*fromFile->get("box"))[0].shape[2], 16);
  EXPECT_FALSE(fromFile->get("none"));
  EXPECT_FALSE(tessel::findShapeSource("../barrels", 1, "test"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: shape source name \"../barrels\" is not a plain file name"),
            lines.end());
  EXPECT_FALSE(tessel::findShapeSource("missing", 1, "test"));
  EXPECT_EQ(lines.back(), "WARNING(test): No shape source \"missing\".");
}

// A tile's own "physicsSource" is made once per scale, not at every draw of every such tile.
TEST_F(TileBodies, ATilesShapeSourceIsMadeOncePerScale) {
  int made = 0;
  tessel::registerShapeSource("pillars", [&made](double scale) {
    ++made;
    auto s = std::make_shared<OneShape>();
    s->scale = scale;
    return s;
  });
  auto& ts = *state().map->tilesets[0];
  auto pillar = std::make_shared<tessel::TilePropertySet>();
  pillar->values.set("physicsSource", "pillars");
  pillar->values.set("shapeID", "7");
  pillar->values.set("bodyType", "static");
  (*ts.tileproperties)[3] = pillar;  // gid 4
  for (int x = 9; x <= 12; ++x) state().map->layer(2)->world.at(x, 5) = 4;
  gotoLoc(8, 6);
  gotoLoc(9, 6);
  EXPECT_EQ(made, 1);
  const auto& w = state().windows[2];
  const auto* t = tessel::cellTile(2, 10 - w.rect1LocX + 1, 5 - w.rect1LocY + 1);
  ASSERT_TRUE(t && t->body);
  EXPECT_EQ(*t->bodyPart.radius, 5);
  gotoLoc(9, 6, 64);
  EXPECT_EQ(made, 2);
}

}  // namespace

namespace {

// On staggered maps a tile is drawn at its picture's proportions: a 32 x 32 tile of a 32 x 16 map
// at block 64 is 64 x 64 (four times the quarter-block y factor would make it 128 high), and a tile
// in an odd row stands half its width to the left.
TEST_F(Cells, StaggeredTileSizeAndRowOffset) {
  makeMap(20, 20, {LayerSpec{}}, 32, 16, 2);
  gotoLoc(10, 10, 64);
  EXPECT_EQ(*state().blockScaleY, 16);
  const auto& w = state().windows[1];
  const auto* even = tessel::cellTile(1, 5, 10 - w.rect1LocY + 1);
  const auto* odd = tessel::cellTile(1, 5, 11 - w.rect1LocY + 1);
  ASSERT_TRUE(even && odd);
  EXPECT_EQ(even->w, 64);
  EXPECT_EQ(even->h, 64);
  EXPECT_EQ(odd->offsetX, even->offsetX - 32);
  // Sprites and animated tiles keep the same proportions as the tile pictures: a sprite of a
  // tile's size is drawn at the tile's size, when registered, after a goto and on another layer.
  auto rect = platform::newRect(nullptr, 0, 0, 32, 32);
  tessel::SpriteSetup setup;
  setup.kind = "imageRect";
  setup.layer = 1;
  setup.locX = 10;
  setup.locY = 10;
  setup.levelWidth = 32;
  setup.levelHeight = 32;
  auto sp = tessel::addSprite(rect, setup);
  auto drawnSize = [&] { return std::make_pair(rect->width() * rect->xScale, rect->height() * rect->yScale); };
  EXPECT_EQ(drawnSize(), std::make_pair(64.0, 64.0));
  gotoLoc(10, 10, 128);
  EXPECT_EQ(drawnSize(), std::make_pair(128.0, 128.0));
  tessel::changeSpriteLayer(sp, 1);
  EXPECT_EQ(drawnSize(), std::make_pair(128.0, 128.0));
  auto& ts = *state().map->tilesets[0];
  ts.tileproperties.emplace();
  auto anim = std::make_shared<tessel::TilePropertySet>();
  anim->sequenceData = tessel::SequenceData{"null", {4, 5}, 300, 0};
  (*ts.tileproperties)[3] = anim;  // gid 4
  const auto* a = redraw(10, 10, 4);
  ASSERT_TRUE(a && a->sprite);
  EXPECT_EQ(a->sprite->width() * a->sprite->xScale, 128);
  EXPECT_EQ(a->sprite->height() * a->sprite->yScale, 128);
}

}  // namespace
