#include <gtest/gtest.h>

#include <algorithm>

#include "motion_fixture.hpp"
#include "tessel/motion_internal.hpp"
#include "platform/physics.hpp"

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
  EXPECT_EQ(tessel::holdSpriteOf(), sp);
  // The held sprite ignores moves while the correction runs.
  tessel::SpriteMove sm;
  sm.sprite = sp;
  sm.locX = 11;
  sm.locY = 10;
  tessel::moveSpriteTo(sm);
  EXPECT_FALSE(sp->isMoving);
  frames(9);
  EXPECT_NEAR(*state().cameras[1].cameraX, 256, 1e-9);
  EXPECT_EQ(tessel::holdSpriteOf(), nullptr);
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

namespace {

// The bound rule through the frame update, for each way the camera is carried: by the walking focus,
// by the follow of a focus driven by physics, and by camera moves of one layer or of all. The camera
// lies inside its bounds (left 256, right 736), or outside them after a goto, a jump of the focus ten
// tiles left in one frame, a seam crossing of the focus or a one-frame camera placement, or while
// the correcting move slides it in. The focus stands at the camera whenever it is carried.
TEST_F(Constraints, EveryCameraCarrierHoldsByTheSameBoundRule) {
  enum class By { Walk, Body, LayerMove, AllLayerMove };
  enum class From { Inside, Goto, Jump, Seam, Placed, Correcting };
  const struct {
    const char* what;
    By by;
    From from;
    std::vector<int> walk;  // tiles walked, leg by leg (left below 0); a move: its target camera x
    double first, last;     // camera x after the first frame and at the end
    int ms;                 // the time of each tile walked, or of the move
  } cases[] = {
      {"walk, inside", By::Walk, From::Inside, {-10, 8}, 448 - 32.0 / 9, 384, 300},
      {"walk, after a goto", By::Walk, From::Goto, {8}, 256, 384, 300},
      {"walk, after a jump", By::Walk, From::Jump, {8}, 256, 384, 300},
      {"quicker walk, after a jump", By::Walk, From::Jump, {8}, 256, 384, 200},
      {"walk over the seam", By::Walk, From::Seam, {-1, -8}, 736, 704, 300},
      {"walk, after a placement", By::Walk, From::Placed, {8}, 256, 384, 300},
      {"walk, correcting", By::Walk, From::Correcting, {8}, 128 + 128.0 / 9, 384, 300},
      {"walk back out, correcting", By::Walk, From::Correcting, {-3}, 128 + 128.0 / 9, 256, 300},
      {"body, inside", By::Body, From::Inside, {-10, 8}, 448, 384, 300},
      // A placement rests the body for one update, and its follow moves the camera a frame later.
      {"body, after a goto", By::Body, From::Goto, {8}, 128, 384, 300},
      {"body, after a jump", By::Body, From::Jump, {8}, 128, 384, 300},
      {"body, correcting", By::Body, From::Correcting, {8}, 128 + 128.0 / 9, 384, 300},
      {"layer move beyond the bound, inside", By::LayerMove, From::Inside, {200}, 448 - 248.0 / 9, 256, 300},
      {"layer move within, inside", By::LayerMove, From::Inside, {300}, 448 - 148.0 / 9, 300, 300},
      {"layer move beyond the bound, after a goto", By::LayerMove, From::Goto, {140}, 256, 256, 300},
      {"layer move beyond the bound, after a jump", By::LayerMove, From::Jump, {140}, 256, 256, 300},
      {"layer move within, after a jump", By::LayerMove, From::Jump, {300}, 256, 300, 300},
      {"layer move, correcting (refused)", By::LayerMove, From::Correcting, {140}, 128 + 128.0 / 9, 256, 300},
      {"all-layer move beyond the bound, after a jump", By::AllLayerMove, From::Jump, {140}, 256, 256, 300},
      {"all-layer move within, inside", By::AllLayerMove, From::Inside, {300}, 448 - 148.0 / 9, 300, 300},
  };
  const double left = 256, right = 736;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    removeAndReset();
    state().worldWrapX = c.from == From::Seam;
    const bool walks = c.by == By::Walk || c.by == By::Body;
    const int start = c.from == From::Inside || c.from == From::Jump ? 14 : c.from == From::Seam ? 1 : 4;
    auto sp = hero(1, start, 10);
    gotoLoc(start, 10);
    tessel::setCameraFocus(sp);
    if (c.by == By::Body) {
      state().physicsData.layer[1].isActive = true;
      platform::BodyDef def;
      def.type = platform::BodyType::Static;
      def.active = false;
      platform::physics().addBody(sp->display, def);
    }
    tessel::ConstrainOptions o;
    if (c.from == From::Correcting) o.time = 300;
    tessel::constrainCameraToScreen(o);
    ASSERT_EQ(state().cameras[1].constrainLeft, left);
    ASSERT_EQ(state().cameras[1].constrainRight, right);
    if (c.from != From::Correcting) tessel::update();
    if (c.from == From::Goto) gotoLoc(4, 10);
    if (c.from == From::Jump) {
      tessel::SpriteMove j;
      j.sprite = sp;
      j.locX = 4;
      j.locY = 10;
      tessel::moveSpriteTo(j);
    }
    if (c.from == From::Placed) {
      tessel::CameraMove m;
      m.layer = 1;
      m.levelPosX = 128;
      m.levelPosY = 320;
      tessel::moveCameraTo(m);
    }
    if (c.from == From::Goto || c.from == From::Jump || c.from == From::Placed) {
      EXPECT_EQ(*state().cameras[1].cameraX, 128);  // at the focus, outside the bound
      if (c.from != From::Placed) tessel::update();
    }
    if (!walks) {
      tessel::CameraMove m;
      if (c.by == By::LayerMove) m.layer = 1;
      m.levelPosX = c.walk[0] - (c.by == By::AllLayerMove ? 16 : 0);
      m.levelPosY = 320 - (c.by == By::AllLayerMove ? 16 : 0);
      m.time = c.ms;
      tessel::moveCameraTo(m);
    }
    std::size_t leg = 0;
    int walked = 0;
    bool inside = false;
    for (int f = 1; f <= 200; ++f) {
      if (walks && !sp->isMoving && leg < c.walk.size()) {
        if (walked == c.walk[leg]) {
          ++leg;
          walked = 0;
        }
        if (leg < c.walk.size()) {
          const int step = c.walk[leg] > 0 ? 1 : -1;
          walked += step;
          tessel::SpriteMove sm;
          sm.sprite = sp;
          sm.locX = *sp->locX + step;
          sm.locY = 10;
          sm.time = c.ms;
          tessel::moveSpriteTo(sm);
        }
      }
      const double before = *sp->levelPosX + 16;
      tessel::update();
      const double x = *state().cameras[1].cameraX;
      const double at = *sp->levelPosX + 16;
      if (f == 1) {
        EXPECT_NEAR(x, c.first, 1e-9);
      }
      // Once inside its bounds the camera never leaves them; the walk's camera stands on the focus,
      // or on the bound the focus lies beyond; the body's on where the body stood a frame before.
      if (x >= left - 1e-9 && x <= right + 1e-9) inside = true;
      if (!inside) continue;
      EXPECT_GE(x, left - 1e-9) << "frame " << f;
      EXPECT_LE(x, right + 1e-9) << "frame " << f;
      if (c.by == By::Walk) {
        EXPECT_NEAR(x, std::clamp(at, left, right), 1e-9) << "frame " << f;
        if (at >= left && at <= right) {
          EXPECT_NEAR(sp->display->localToContent(0, 0).x, 240, 1e-9) << "frame " << f;
        }
      }
      if (c.by == By::Body && f > 1) {
        EXPECT_NEAR(x, std::clamp(before, left, right), 1e-9) << "frame " << f;
      }
    }
    EXPECT_NEAR(*state().cameras[1].cameraX, c.last, 1e-9);
    if (walks) {
      EXPECT_EQ(leg, c.walk.size());
      if (c.last > left) {
        EXPECT_NEAR(sp->display->localToContent(0, 0).x, 240, 1e-9);
      }
    }
    expectWindowConsistent(1, c.what);
    platform::physics().clear();
  }
}

}  // namespace
