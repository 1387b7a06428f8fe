#include <gtest/gtest.h>

#include <set>

#include "motion_fixture.hpp"
#include "platform/physics.hpp"
#include "platform/random.hpp"
#include "platform/runtime.hpp"
#include "tessel/motion_state.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;
using viewtest::LayerSpec;

class DebugAndNoise : public MotionTest {};

TEST_F(DebugAndNoise, OverlayTextsAndRhythms) {
  tessel::debug();
  EXPECT_TRUE(printed("WARNING(debug): No map is loaded."));
  makeMap(30, 20, {LayerSpec{}, LayerSpec{}});
  gotoLoc(6, 6);
  const auto& texts = tessel::state().motion.overlay.texts;
  std::vector<std::string> memory;
  for (int call = 1; call <= 60; ++call) {
    platform::step();
    tessel::debug();
    ASSERT_EQ(texts.size(), 8u);
    memory.push_back(texts[5]->text());
    if (call == 20) {
      EXPECT_EQ(texts[6]->text().substr(texts[6]->text().find("AVG")), "AVG: 1");
    }
    if (call == 21) {
      EXPECT_EQ(texts[6]->text().find("AVG: 1"), std::string::npos) << texts[6]->text();
    }
  }
  // Small screen: 14-pixel texts at factor 1, red, on the stage above everything.
  EXPECT_EQ(texts[4]->x, 50);
  EXPECT_EQ(texts[4]->y, 80);
  EXPECT_EQ(texts[7]->x, 240);
  EXPECT_EQ(texts[0]->fill.r, 1.0f);
  EXPECT_EQ(texts[0]->fill.g, 0.0f);
  EXPECT_EQ(texts[0]->text(), "cameraX: 176");
  EXPECT_EQ(texts[2]->text(), "cameraLocX: 6");
  const int total = state().windows[1].totalRects + state().windows[2].totalRects;
  EXPECT_EQ(texts[4]->text(), "Total Tiles: " + std::to_string(total));
  EXPECT_EQ(memory[57], "Memory: 0 MB");
  EXPECT_NE(memory[58], "Memory: 0 MB");
  // Two calls in the same millisecond give no rate sample and no division by zero.
  tessel::debug();
  tessel::debug();
  EXPECT_EQ(texts[6]->text().find("inf"), std::string::npos) << texts[6]->text();
  // The texts stay across teardown; later calls refresh the same ones.
  tessel::cleanup();
  EXPECT_FALSE(texts[0]->removed());
}

TEST_F(DebugAndNoise, NoiseFillIsDeterministic) {
  makeMap(12, 9, {LayerSpec{}});
  gotoLoc(6, 5);
  const std::set<int> allowed{14, 13, 12, 1, 2, 3, 17, 18, 19, 33};
  auto fill = [&] {
    platform::seedRandom(7);
    tessel::perlinToLayer();
    std::vector<int> v;
    const auto l = state().map->layer(1);
    for (int y = 1; y <= 9; ++y)
      for (int x = 1; x <= 12; ++x) v.push_back(l->world.at(x, y));
    return v;
  };
  const auto a = fill(), b = fill();
  EXPECT_EQ(a, b);
  for (int g : a) EXPECT_TRUE(allowed.count(g)) << g;
  EXPECT_TRUE(printed("process perlin data"));
  // One tile: the single lattice point blends with itself and the cell gets 33, whatever it is.
  resetAll();
  makeMap(1, 1, {LayerSpec{}});
  gotoLoc(1, 1);
  tessel::perlinToLayer();
  EXPECT_EQ(state().map->layer(1)->world.at(1, 1), 33);
  // A layer smaller than the map: only its own cells are written.
  resetAll();
  makeMap(10, 10, {LayerSpec{4, 3}});
  gotoLoc(2, 2);
  tessel::perlinToLayer();
  EXPECT_TRUE(allowed.count(state().map->layer(1)->world.at(4, 3)));
}

TEST_F(DebugAndNoise, SpritePassPlacesAndReadsBack) {
  makeMap(10, 10, {LayerSpec{0, 0, 1, 1, true}});
  state().worldWrapX = true;
  gotoLoc(4, 5);  // camera 128
  auto sp = hero(1, 10, 5);
  // Wrap copy: 304 lies 176 right of the camera, more than 144: drawn as if at -16.
  tessel::update();
  const double drawn = sp->display->x;
  EXPECT_EQ(*sp->levelPosX, 304);
  auto near = hero(1, 1, 5);
  tessel::update();
  EXPECT_NEAR(near->display->x - drawn, 32, 1e-9);
  // A body on a layer with active physics: placed first, read back from the next update on.
  state().physicsData.layer[1].isActive = true;
  platform::BodyDef def;
  def.type = platform::BodyType::Dynamic;
  def.active = false;
  auto body = platform::physics().addBody(near->display, def);
  tessel::update();
  EXPECT_TRUE(body->isActive());
  near->display->x += 32;  // as the world step would move it
  tessel::update();
  EXPECT_NEAR(*near->levelPosX, 48, 1e-9);
  EXPECT_EQ(*near->locX, 2);
  // A map zoomed to nothing has no position to read: the sprite keeps its level position.
  tessel::zoom(0.0);
  tessel::update();
  tessel::update();
  EXPECT_NEAR(*near->levelPosX, 48, 1e-9);
  platform::physics().clear();
}


// The read-back undoes the zoom about the point the master group scales about: a body at rest
// keeps its level position at every zoom, and is drawn where the zoomed map shows its tile.
TEST_F(DebugAndNoise, ReadBackAgreesWithTheZoomAtEveryScale) {
  for (const double z : {1.0, 2.0, 3.0, 0.5}) {
    SCOPED_TRACE(z);
    resetAll();
    makeMap(30, 20, {LayerSpec{}});
    gotoLoc(15, 10);  // the camera cell centred at (240, 160)
    auto sp = hero(1, 17, 9);
    state().physicsData.layer[1].isActive = true;
    platform::BodyDef def;
    def.type = platform::BodyType::Static;
    def.active = false;
    platform::physics().addBody(sp->display, def);
    tessel::zoom(z, 0);
    for (int i = 0; i < 4; ++i) tessel::update();
    EXPECT_NEAR(*sp->levelPosX, 17 * 32 - 16, 1e-9);
    EXPECT_NEAR(*sp->levelPosY, 9 * 32 - 16, 1e-9);
    EXPECT_EQ(*sp->locX, 17);
    const auto c = sp->display->localToContent(0, 0);
    EXPECT_NEAR(c.x, 240 + z * 64, 1e-9);
    EXPECT_NEAR(c.y, 160 - z * 32, 1e-9);
    platform::physics().clear();
  }
}
}  // namespace

namespace {

// A held sprite that is not the camera focus stays where it was when it was taken, not on the
// focus sprite's position.
TEST_F(DebugAndNoise, HeldSpriteKeepsItsOwnPlace) {
  makeMap(30, 20, {LayerSpec{}});
  gotoLoc(15, 10);
  auto focus = hero(1, 15, 10);
  tessel::setCameraFocus(focus);
  auto held = hero(1, 20, 12);
  state().physicsData.layer[1].isActive = true;
  platform::BodyDef def;
  def.type = platform::BodyType::Dynamic;
  def.active = false;
  platform::physics().addBody(held->display, def);
  tessel::update();
  const double x = held->display->x, y = held->display->y;
  ASSERT_NE(x, focus->display->x);
  tessel::ConstrainOptions o;
  o.time = 300;
  o.holdSprite = held;
  tessel::constrainCameraToScreen(o);
  held->display->x += 50;  // the world step pushes it
  tessel::update();
  EXPECT_EQ(held->display->x, x);
  EXPECT_EQ(held->display->y, y);
  platform::physics().clear();
}

}  // namespace
