/*
 * Registers display objects as sprites on a small two-layer map and checks where they land, which
 * layer they join, how they are filtered and what removal leaves behind. Each test first calls
 * load(), which writes and loads the map and then fills in scales, windows and cameras by hand, so
 * that the expected screen positions can be worked out on paper. The tests then adjust the shared
 * state() where needed and call addSprite, which reads it; such changes must come after load(),
 * which would overwrite many of them.
 */
#include "fixture.hpp"

using namespace tessel;

namespace {
// Two 20 x 10 tile layers of level 1, layer 1 a sprite layer; block 32 on 32-pixel tiles.
class SpritesTest : public TesselTest {
 protected:
  void load(const std::string& orientation = "orthogonal") {
    // 20 * 10 = 200 cells, all holding tile 1.
    std::vector<int> d(200, 1);
    std::string text = jsonMap(20, 10,
                               tileLayer(20, 10, d, R"({"spriteLayer":"true"})") + "," +
                                   tileLayer(20, 10, d, R"({"lightRed":"100"})"),
                               R"(,"properties":{"name":"s"})");
    // Swaps the first "orthogonal" in the map text, 10 characters long, for the wanted
    // orientation. If the word were missing, replace would throw.
    auto at = text.find("orthogonal");
    text.replace(at, 10, orientation);
    put("maps/s.json", text);
    loadMap("maps/s");
    auto& s = state();
    // The view is set after loadMap, one screen pixel to one map pixel.
    s.blockScaleX = s.blockScaleY = 32;
    s.scaleFactorX = s.scaleFactorY = 1;
    // Layers count from 1, so two layers need three entries and slot 0 stays unused.
    s.windows.assign(3, TileWindow{});
    s.cameras.assign(3, LayerCamera{});
    for (int i = 1; i <= 2; ++i) {
      s.windows[i].rectsWidth = 19;
      s.windows[i].rectsHeight = 13;
      // Half a block, which puts the centre of loc 1 at screen position 16 and loc 5 at 16 + 4 *
      // 32 = 144.
      s.windows[i].anchorX = s.windows[i].anchorY = 16;
      s.windows[i].rect1LocX = s.windows[i].rect1LocY = 1;
    }
    // Drops what the load printed, so tests compare only their own messages.
    lines.clear();
  }
  std::shared_ptr<platform::DisplayObject> rect() { return platform::newRect(nullptr, 0, 0, 32, 32); }
};
}  // namespace

TEST_F(SpritesTest, RegistersByLocAtTheTileCentre) {
  load();
  SpriteSetup setup{.kind = "sprite", .layer = 2, .locX = 5, .locY = 7, .levelWidth = 32, .levelHeight = 32};
  auto obj = rect();
  auto sp = addSprite(obj, setup);
  ASSERT_TRUE(sp);
  // The centre of the tile: (5 - 1) * 32 + 16 = 144, and for loc 7 (7 - 1) * 32 + 16 = 208.
  EXPECT_EQ(sp->levelPosX, 144);
  EXPECT_EQ(sp->levelPosY, 208);
  EXPECT_EQ(sp->level, 1);
  EXPECT_FALSE(sp->isMoving);
  EXPECT_TRUE(sp->deltaX.steps.empty());
  EXPECT_EQ(obj->parent(), state().displayGroups[2].group.get());
  EXPECT_DOUBLE_EQ(sp->getX(), 16 + 4 * 32);  // centre of grid column 5
  // Layer 2 sets only lightRed to 100; green and blue stay at 255.
  EXPECT_EQ(obj->fill, platform::rgb255(100, 255, 255));  // the layer's base colour
  EXPECT_EQ(getSprites().size(), 1u);
  // Registering the same object again overwrites its record.
  SpriteSetup again{.kind = "sprite", .layer = 1, .locX = 1, .locY = 1, .levelWidth = 32, .levelHeight = 32};
  // The display object identifies the record, so the same pointer comes back with its layer
  // changed from 2 to 1 and the count stays at one.
  EXPECT_EQ(addSprite(obj, again), sp);
  EXPECT_EQ(sp->layer, 1);
  EXPECT_EQ(getSprites().size(), 1u);
}

TEST_F(SpritesTest, LevelPositionIsScaledAndWrittenBack) {
  load();
  state().scaleFactorX = state().scaleFactorY = 2;
  state().blockScaleX = state().blockScaleY = 64;
  SpriteSetup setup{.kind = "imageRect", .layer = 1, .levelPosX = 100, .levelPosY = 40, .levelWidth = 32,
                    .levelHeight = 32};
  auto sp = addSprite(rect(), setup);
  // The setup goes in unscaled and is changed in place: 100 * 2 = 200 and 40 * 2 = 80.
  EXPECT_EQ(setup.levelPosX, 200);
  EXPECT_EQ(setup.levelPosY, 80);
  EXPECT_EQ(sp->levelPosX, 200);
  // Blocks are 64 wide now, so 200 / 64 = 3.125 falls in the fourth column. getLevelPosX divides
  // the scale out again.
  EXPECT_EQ(sp->locX, 4);
  EXPECT_DOUBLE_EQ(sp->getLevelPosX(), 100);
  EXPECT_DOUBLE_EQ(sp->display->xScale, 2);
}

TEST_F(SpritesTest, LayerChoiceMessages) {
  load();
  struct Case { SpriteSetup setup; std::string line; };
  const Case cases[] = {
      {{.kind = "sprite", .level = 2, .locX = 1, .locY = 1}, "ERROR: No Sprite Layer at level 2. Defaulting to 1."},
      {{.kind = "sprite", .layer = 3, .locX = 1, .locY = 1}, "ERROR: Layer out of bounds. Defaulting to 1."},
      {{.kind = "sprite", .locX = 1, .locY = 1}, "ERROR: You forgot to specify a Layer or level. Defaulting to 1."},
      {{.kind = "circle", .layer = 3, .locX = 1, .locY = 1}, "ERROR: Layer out of bounds. Defaulting to 1."},
  };
  // Each case is copied because addSprite writes into its setup and the table is const.
  for (auto c : cases) {
    lines.clear();
    auto sp = addSprite(rect(), c.setup);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    // A kind addSprite does not know still gets the layer message, but no record, which is why
    // only three sprites are counted at the end.
    if (c.setup.kind == "circle")
      EXPECT_EQ(sp, nullptr);
    else
      EXPECT_EQ(sp->layer, 1);
  }
  EXPECT_EQ(getSprites().size(), 3u);
}

// On staggered maps rows stand a quarter block apart, but pictures keep their proportions, as the
// tiles do: no fourfold vertical stretch.
TEST_F(SpritesTest, LinesTakeNoLightAndStaggeredSpritesKeepTheirProportions) {
  load("staggered");
  auto obj = rect();
  obj->fill = platform::kBlack;
  // Layer 2 tints other kinds through its lightRed, as the first test shows; a line keeps its
  // black.
  SpriteSetup setup{.kind = "line", .layer = 2, .locX = 1, .locY = 1, .levelWidth = 32, .levelHeight = 32};
  auto sp = addSprite(obj, setup);
  EXPECT_FALSE(sp->lighting);
  EXPECT_EQ(obj->fill, platform::kBlack);
  EXPECT_DOUBLE_EQ(obj->yScale, obj->xScale);
}

TEST_F(SpritesTest, WrappedWorldDrawsTheNearerCopy) {
  load();
  state().worldWrapX = true;
  state().cameras[1].cameraX = 32;
  SpriteSetup setup{.kind = "sprite", .layer = 1, .locX = 20, .locY = 1, .levelWidth = 32, .levelHeight = 32};
  auto sp = addSprite(rect(), setup);
  // (20 - 1) * 32 + 16 = 624. The world is 640 wide, so the other copy lies at 624 - 640 = -16,
  // which is 48 from the camera at 32 instead of 592. Only the drawing uses it; the record keeps
  // 624.
  EXPECT_EQ(sp->levelPosX, 624);
  EXPECT_DOUBLE_EQ(sp->getX(), 16 - 32);  // as if at level position -16
}

TEST_F(SpritesTest, ParkedSpriteOffScreenKeepsItsPosition) {
  load();
  state().screen = {0, 0, 100, 100};
  auto obj = rect();
  obj->x = 7;
  // Loc 15, 9 has its centre at 464, 272, well outside the 100 x 100 screen set above.
  SpriteSetup setup{.kind = "sprite", .layer = 1, .locX = 15, .locY = 9, .levelWidth = 32, .levelHeight = 32,
                    .park = true};
  addSprite(obj, setup);
  EXPECT_EQ(obj->x, 7);
}

TEST_F(SpritesTest, FiltersAndRemoval) {
  load();
  SpriteSetup a{.kind = "sprite", .layer = 1, .locX = 2, .locY = 3, .levelWidth = 32, .levelHeight = 32,
                .name = "hero"};
  SpriteSetup b{.kind = "sprite", .layer = 2, .locX = 4, .locY = 3, .levelWidth = 32, .levelHeight = 32};
  auto hero = addSprite(rect(), a);
  auto other = addSprite(rect(), b);
  EXPECT_EQ(getSprites({.name = "hero"}), std::vector<MapSpritePtr>{hero});
  EXPECT_TRUE(getSprites({.name = "nobody"}).empty());
  EXPECT_EQ(getSprites({.locY = 3}).size(), 2u);
  EXPECT_EQ(getSprites({.layer = 2}), std::vector<MapSpritePtr>{other});
  // The hero stands in column 2: (2 - 1) * 32 + 16 = 48.
  EXPECT_EQ(getSprites({.levelPosX = 48}), std::vector<MapSpritePtr>{hero});
  EXPECT_EQ(getSprites({.level = 1}).size(), 2u);
  bool completed = false;
  // Puts the sprite into a movement by hand. Removal must take it off the moving list and clear
  // the flag without calling onComplete, since the move never finished.
  other->isMoving = true;
  other->onComplete = [&] { completed = true; };
  state().movingSprites.push_back(other);
  // Held separately so the display object can still be asked about after the removal.
  auto display = other->display;
  removeSprite(other);
  EXPECT_TRUE(other->removed);
  EXPECT_FALSE(other->isMoving);
  EXPECT_TRUE(state().movingSprites.empty());
  EXPECT_TRUE(display->removed());
  EXPECT_FALSE(completed);
  EXPECT_EQ(getSprites().size(), 1u);
  // A load removes every sprite; the game's record stays valid.
  loadMap("maps/s");
  EXPECT_TRUE(getSprites().empty());
  EXPECT_TRUE(hero->removed);
}

TEST_F(SpritesTest, SpriteLightsKeepTheirIdAndAdvanceTheCounter) {
  load();
  SpriteSetup setup{.kind = "sprite", .layer = 1, .locX = 1, .locY = 1, .levelWidth = 32, .levelHeight = 32};
  auto sp = addSprite(rect(), setup);
  auto light = std::make_shared<Light>();
  light->id = 7;
  light->range = {2, 5, 3};
  sp->addLight(light);
  EXPECT_EQ(light->id, 7);
  // The counter moves on even though the light brought its own id.
  EXPECT_EQ(state().lightIDs, 1);
  // The largest of the three ranges 2, 5 and 3.
  EXPECT_EQ(light->maxRange, 5);
  EXPECT_EQ(state().lights.at(7), light);
  sp->removeLight();
  EXPECT_EQ(sp->light, nullptr);
  // removeLight only detaches the light from the sprite; the shared table still holds it under id
  // 7.
  EXPECT_EQ(state().lights.count(7), 1u);
}
