#include <gtest/gtest.h>

#include <cmath>

#include "motion_fixture.hpp"
#include "tessel/motion_internal.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;
using viewtest::LayerSpec;

class CameraMoves : public MotionTest {
 protected:
  // A 20-tile map with the reference camera at 320.
  void setUpAt(bool wrap, int layers = 1) {
    std::vector<LayerSpec> specs(static_cast<std::size_t>(layers), LayerSpec{0, 0, 1, 1, wrap});
    makeMap(20, 20, specs);
    state().worldWrapX = state().worldWrapY = wrap;
    gotoLoc(10, 10);
    ASSERT_EQ(*state().cameras[1].cameraX, 320);
  }
};

TEST_F(CameraMoves, OneFrameThresholds) {
  const struct {
    bool wrap;
    double target;
    bool placed;
  } cases[] = {{false, 480, false}, {false, 481, true}, {true, 448, false}, {true, 449, true}};
  for (const auto& c : cases) {
    resetAll();
    setUpAt(c.wrap, 2);
    tessel::CameraMove m;
    m.levelPosX = c.target - 16;  // the view centre; half a tile makes it a camera coordinate
    m.levelPosY = 304;
    m.time = 20;
    tessel::moveCameraTo(m);
    for (int i = 1; i <= 2; ++i) {
      const auto& cam = state().cameras[static_cast<std::size_t>(i)];
      ASSERT_EQ(cam.deltaX.steps.size(), 1u);
      EXPECT_EQ(cam.deltaX.steps[0], c.placed ? 0 : c.target - 320) << c.target;
      EXPECT_NEAR(*cam.cameraX, c.placed ? c.target : 320, 1e-9) << c.target;
      EXPECT_TRUE(cam.isCameraMoving);
    }
    EXPECT_TRUE(state().refMove);
    tessel::update();
    EXPECT_NEAR(*state().cameras[1].cameraX, c.target, 1e-9);
    EXPECT_FALSE(state().refMove);
    EXPECT_FALSE(state().cameras[1].isCameraMoving);
    EXPECT_TRUE(state().cameras[2].parallaxToggle);
    expectWindowConsistent(1, "threshold");
  }
}

TEST_F(CameraMoves, EasedMovesClampAndWrap) {
  // A target beyond the layer stops at its edge; time 300 gives nine steps.
  setUpAt(false);
  tessel::CameraMove m;
  m.layer = 1;
  m.levelPosX = 700;
  m.levelPosY = 320;
  m.time = 300;
  tessel::moveCameraTo(m);
  EXPECT_EQ(state().cameras[1].deltaX.steps.size(), 9u);
  // A request for a moving layer is ignored.
  m.levelPosX = 100;
  tessel::moveCameraTo(m);
  for (int f = 0; f < 9; ++f) {
    tessel::update();
    expectWindowConsistent(1, "eased");
  }
  EXPECT_NEAR(*state().cameras[1].cameraX, 640, 1e-9);
  // Wrapping world: from 48 to 600 goes across the seam, re-placed at 688 and eased by -88.
  resetAll();
  setUpAt(true);
  tessel::CameraMove a;
  a.layer = 1;
  a.levelPosX = 48;
  a.levelPosY = 320;
  a.time = 1;
  tessel::moveCameraTo(a);
  tessel::update();
  ASSERT_EQ(*state().cameras[1].cameraX, 48);
  a.levelPosX = 600;
  a.time = 300;
  tessel::moveCameraTo(a);
  EXPECT_EQ(*state().cameras[1].cameraX, 688);
  double sum = 0;
  for (double v : state().cameras[1].deltaX.steps) sum += v;
  EXPECT_NEAR(sum, -88, 1e-9);
  // The direct way on a wrapping axis aims at the target's image: 700 is 60 inside the layer.
  resetAll();
  setUpAt(true);
  a.levelPosX = 48;
  a.time = 1;
  tessel::moveCameraTo(a);
  tessel::update();
  a.levelPosX = 700;
  a.time = 300;
  tessel::moveCameraTo(a);
  frames(9);
  EXPECT_NEAR(*state().cameras[1].cameraX, 60, 1e-9);
  expectWindowConsistent(1, "wrapped");
}

// A parallax layer moved across the seam with its factor off is re-placed one span over exactly
// (the view does not jump) and eases unscaled to the target.
TEST_F(CameraMoves, ParallaxLayerAcrossTheSeam) {
  makeMap(20, 20, {LayerSpec{0, 0, 1, 1, true}, LayerSpec{0, 0, 1, 0.5, true}});
  state().worldWrapX = state().worldWrapY = true;
  gotoLoc(10, 10);
  const double start = *state().cameras[2].cameraX;
  ASSERT_NEAR(start, 160, 1e-9);
  tessel::CameraMove m;
  m.layer = 2;
  m.levelPosX = 600;
  m.levelPosY = *state().cameras[2].cameraY;
  m.time = 300;
  m.disableParallax = true;
  tessel::moveCameraTo2(m);
  EXPECT_NEAR(*state().cameras[2].cameraX, start + 640, 1e-9);
  EXPECT_FALSE(state().cameras[2].parallaxToggle);
  for (int f = 0; f < 9; ++f) {
    tessel::update();
    expectWindowConsistent(2, "parallax seam");
  }
  EXPECT_NEAR(*state().cameras[2].cameraX, 600, 1e-9);
  EXPECT_TRUE(state().cameras[2].parallaxToggle);
}

TEST_F(CameraMoves, MessagesCancelAndVelocity) {
  setUpAt(false, 2);
  tessel::CameraMove none;
  tessel::moveCameraTo(none);
  EXPECT_TRUE(printed("WARNING(moveCameraTo): No destination specified."));
  EXPECT_FALSE(state().cameras[1].isCameraMoving);
  tessel::CameraMove bad;
  bad.layer = 0;
  bad.locX = 12;
  bad.locY = 10;
  bad.time = 300;
  tessel::moveCameraTo(bad);
  EXPECT_TRUE(printed("WARNING(moveCameraTo): Layer out of bounds. Defaulting to layer 1."));
  EXPECT_TRUE(state().cameras[1].isCameraMoving);
  frames(4);
  tessel::cancelCameraMove(1);
  EXPECT_FALSE(state().cameras[1].isCameraMoving);
  const double x = *state().cameras[1].cameraX;
  EXPECT_GT(x, 320);
  EXPECT_LT(x, 384);
  frames(3);
  EXPECT_EQ(*state().cameras[1].cameraX, x);
  // moveCamera: every layer one frame by the velocity.
  tessel::moveCamera(10, 0);
  EXPECT_EQ(state().cameras[2].deltaX.steps, std::vector<double>{10});
  tessel::update();
  EXPECT_EQ(*state().cameras[1].cameraX, x + 10);
  // An all-layer cancel ends all-layer mode.
  tessel::moveCamera(10, 0);
  tessel::cancelCameraMove(2);
  EXPECT_FALSE(state().refMove);
  EXPECT_FALSE(state().cameras[1].isCameraMoving);
}

}  // namespace
