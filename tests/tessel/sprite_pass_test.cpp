// The sprite pass of the frame update: sprites placed from their level positions, and sprites a
// physics body drives read back into them.
#include <gtest/gtest.h>

#include "motion_fixture.hpp"
#include "platform/physics.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;
using viewtest::LayerSpec;

class SpritePass : public MotionTest {};

TEST_F(SpritePass, SpritePassPlacesAndReadsBack) {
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
TEST_F(SpritePass, ReadBackAgreesWithTheZoomAtEveryScale) {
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

// A held sprite that is not the camera focus stays where it was when it was taken, not on the
// focus sprite's position.
TEST_F(SpritePass, HeldSpriteKeepsItsOwnPlace) {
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
