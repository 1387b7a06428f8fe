#include <gtest/gtest.h>

#include "motion_fixture.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;
using viewtest::LayerSpec;

class Constraints : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    makeMap(30, 20, {LayerSpec{}});
    gotoLoc(15, 10);
  }
  void removeAndReset() {
    resetAll();
    makeMap(30, 20, {LayerSpec{}});
    gotoLoc(15, 10);
  }
  struct B {
    double top, bottom, left, right;
  };
  static B bounds() {
    const auto& c = state().cameras[1];
    return {c.constrainTop.value_or(-1), c.constrainBottom.value_or(-1), c.constrainLeft.value_or(-1),
            c.constrainRight.value_or(-1)};
  }
};

TEST_F(Constraints, BoundsOfTheExamples) {
  const struct {
    const char* what;
    std::optional<tessel::Edges4> loc;
    bool toScreen;
    B expect;
  } cases[] = {
      {"screen", std::nullopt, true, {176, 496, 256, 736}},
      {"loc 5 5 20 15", tessel::Edges4{5, 5, 20, 15}, false, {304, 336, 384, 416}},
      {"crossing", tessel::Edges4{5, 5, 10, 8}, false, {208, 208, 240, 240}},
      {"whole map", tessel::Edges4{1, 1, 30, 20}, false, {176, 496, 256, 736}},
  };
  for (const auto& c : cases) {
    removeAndReset();
    tessel::ConstrainOptions o;
    o.loc = c.loc;
    const auto t = c.toScreen ? tessel::constrainCameraToScreen(o) : tessel::constrainCamera(o);
    const B b = bounds();
    EXPECT_EQ(b.top, c.expect.top) << c.what;
    EXPECT_EQ(b.bottom, c.expect.bottom) << c.what;
    EXPECT_EQ(b.left, c.expect.left) << c.what;
    EXPECT_EQ(b.right, c.expect.right) << c.what;
    // The tables list top first.
    ASSERT_EQ(t[0].size(), 1u);
    EXPECT_EQ(t[0][0].second, c.expect.top) << c.what;
    EXPECT_EQ(t[1][0].second, c.expect.left) << c.what;
    tessel::update();
  }
}

TEST_F(Constraints, CorrectingMoveAndClamp) {
  // Camera at 200 with a left bound of 256: placed at once without a time.
  tessel::CameraMove m;
  m.layer = 1;
  m.levelPosX = 200;
  m.levelPosY = 320;
  m.time = 1;
  tessel::moveCameraTo(m);
  tessel::update();
  ASSERT_NEAR(*state().cameras[1].cameraX, 200, 1e-9);
  tessel::constrainCameraToScreen({});
  EXPECT_NEAR(*state().cameras[1].cameraX, 256, 1e-9);
  EXPECT_TRUE(state().cameras[1].override);
  tessel::update();
  EXPECT_FALSE(state().cameras[1].override);
  expectWindowConsistent(1, "placed");
  // From now on camera steps stop at the bound.
  tessel::moveCamera(-100, 0);
  tessel::update();
  EXPECT_NEAR(*state().cameras[1].cameraX, 256, 1e-9);
  expectWindowConsistent(1, "clamped");
  // A second identical call finds the bounds unchanged and moves nothing.
  tessel::constrainCameraToScreen({});
  EXPECT_FALSE(state().cameras[1].isCameraMoving);
  // Only a left edge: the other bounds go.
  tessel::ConstrainOptions left;
  left.loc = tessel::Edges4{5, std::nullopt, std::nullopt, std::nullopt};
  tessel::constrainCamera(left);
  EXPECT_TRUE(state().cameras[1].constrainLeft);
  EXPECT_FALSE(state().cameras[1].constrainRight);
  EXPECT_FALSE(state().cameras[1].constrainTop);
  tessel::removeCameraConstraints();
  EXPECT_FALSE(state().cameras[1].constrainLeft);
}

TEST_F(Constraints, SlidingMoveAndHeldSprite) {
  tessel::CameraMove m;
  m.layer = 1;
  m.levelPosX = 200;
  m.levelPosY = 320;
  m.time = 1;
  tessel::moveCameraTo(m);
  tessel::update();
  auto sp = hero(1, 10, 10);
  tessel::ConstrainOptions o;
  o.time = 300;
  o.holdSprite = sp;
  tessel::constrainCameraToScreen(o);
  EXPECT_EQ(tessel::heldSprite(), sp);
  // The held sprite ignores moves while the correction runs.
  tessel::SpriteMove sm;
  sm.sprite = sp;
  sm.locX = 11;
  sm.locY = 10;
  tessel::moveSpriteTo(sm);
  EXPECT_FALSE(sp->isMoving);
  frames(9);
  EXPECT_NEAR(*state().cameras[1].cameraX, 256, 1e-9);
  EXPECT_EQ(tessel::heldSprite(), nullptr);
  expectWindowConsistent(1, "slid");
}

TEST_F(Constraints, GetCamera) {
  tessel::CameraMove m;
  m.layer = 1;
  m.levelPosX = 176;
  m.levelPosY = 176;
  m.time = 1;
  tessel::moveCameraTo(m);
  tessel::update();
  const auto v = tessel::getCamera();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->levelPosX, 160);
  EXPECT_EQ(v->levelPosY, 160);
  EXPECT_EQ(v->locX, 5);
  EXPECT_EQ(v->locY, 5);
  EXPECT_FALSE(tessel::getCamera(7));
  EXPECT_TRUE(printed("WARNING(getCamera): Layer 7 doesn't exist."));
}

}  // namespace

namespace {

// The correcting move slides the camera into its bounds while the focus walks: the steps that
// carry the camera with the walk neither throw it onto the bound (which made the slide overshoot
// to 270.2 and snap back to 256) nor take it further out.
TEST_F(Constraints, ASlidingCorrectionWhileTheFocusWalksNeitherJumpsNorOvershoots) {
  for (const int dir : {1, -1}) {
    SCOPED_TRACE(dir);
    removeAndReset();
    gotoLoc(4, 10);  // camera 128, left of the bound 256
    auto sp = hero(1, 4, 10);
    tessel::setCameraFocus(sp);
    tessel::update();
    tessel::ConstrainOptions o;
    o.time = 300;
    tessel::constrainCameraToScreen(o);
    double last = *state().cameras[1].cameraX;
    for (int f = 1; f <= 15; ++f) {
      if (!sp->isMoving) {
        tessel::SpriteMove sm;
        sm.sprite = sp;
        sm.locX = *sp->locX + dir;
        sm.locY = 10;
        sm.time = 300;
        tessel::moveSpriteTo(sm);
      }
      tessel::update();
      const double x = *state().cameras[1].cameraX;
      EXPECT_GE(x, last - 1e-9) << "frame " << f;
      EXPECT_LE(x, 256 + 1e-9) << "frame " << f;
      EXPECT_LE(x - last, 128.0 / 9 + 1e-9) << "frame " << f;  // no step beyond the slide's own
      if (f >= 9) {
        EXPECT_NEAR(x, 256, 1e-9) << "frame " << f;
      }
      last = x;
    }
  }
}

}  // namespace
