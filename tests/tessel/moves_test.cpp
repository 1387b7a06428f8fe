/*
 * Checks how a sprite travels: moveSpriteTo queues one step per frame, update plays the steps, and
 * a long move with too few frames jumps at once instead. A test builds a map of 32-pixel tiles,
 * places the camera with gotoLoc, creates a sprite, requests a move and then runs exactly as many
 * frames as were queued. Level positions are tile centres, so column n lies at n * 32 - 16.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion_fixture.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;
using viewtest::LayerSpec;

class SpriteMoves : public MotionTest {
 protected:
  // The default of 300 ms makes nine steps, which is why tests that use it run nine frames.
  tessel::SpriteMove to(const tessel::MapSpritePtr& sp, double lx, double ly, double time = 300) {
    tessel::SpriteMove m;
    m.sprite = sp;
    m.locX = lx;
    m.locY = ly;
    m.time = time;
    return m;
  }
};

TEST_F(SpriteMoves, FramesAndQueueing) {
  // Steps are the time divided by a frame of 33.33 ms, rounded to a whole number: 250 / 33.33 is
  // 7.5 and becomes 8. A time of 0 still gives one step.
  const struct {
    double time;
    const char* easing;
    std::size_t frames;
  } cases[] = {{300, "linear", 9}, {250, "inOutQuad", 8}, {500, "inOutQuad", 15}, {0, "", 1}};
  for (const auto& c : cases) {
    resetAll();
    makeMap(40, 30, {LayerSpec{}});
    gotoLoc(12, 8);
    auto sp = hero();
    auto m = to(sp, 13, 8, c.time);
    m.easing = c.easing;
    tessel::moveSpriteTo(m);
    EXPECT_TRUE(sp->isMoving);
    EXPECT_EQ(sp->deltaX.steps.size(), c.frames) << c.time;
    // A second request during the move changes nothing.
    tessel::moveSpriteTo(to(sp, 20, 20));
    EXPECT_EQ(sp->deltaX.steps.size(), c.frames);
    frames(static_cast<int>(c.frames));
    EXPECT_FALSE(sp->isMoving);
    // The centre of column 13, 13 * 32 - 16, shows that the ignored request for column 20 left no
    // trace.
    EXPECT_EQ(*sp->levelPosX, 400);
  }
}

TEST_F(SpriteMoves, FarOneFrameMovesJump) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  tessel::setCameraFocus(sp);
  int calls = 0;
  auto m = to(sp, 17, 8, 1);  // five tiles in one frame
  m.onComplete = [&] { ++calls; };
  tessel::moveSpriteTo(m);
  EXPECT_FALSE(sp->isMoving);
  // No update has run yet, so a jump calls its listener from inside moveSpriteTo.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(*sp->levelPosX, 17 * 32 - 16);
  EXPECT_EQ(*sp->locX, 17);
  EXPECT_EQ(*state().cameras[1].cameraX, 384 + 5 * 32);  // the camera jumps with its focus
  expectWindowConsistent(1, "after the jump");
  // Exactly four tiles is one queued step.
  tessel::moveSpriteTo(to(sp, 13, 8, 1));
  // Unlike the jump, a single step waits in the queue until the next update.
  EXPECT_TRUE(sp->isMoving);
  tessel::update();
  EXPECT_EQ(*sp->locX, 13);
  expectWindowConsistent(1, "after the step");
}

// A listener that jumps again from inside every jump stops after a fixed depth.
TEST_F(SpriteMoves, NestedJumpsEnd) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  int calls = 0;
  // Declared before it is assigned, because the lambda captures it by reference to hand itself on
  // as the next listener.
  std::function<void()> again;
  again = [&] {
    ++calls;
    // The target alternates between columns 5 and 30, 25 tiles apart, so each nested request is
    // far enough to jump.
    auto m = to(sp, *sp->locX == 5 ? 30 : 5, 8, 1);
    m.onComplete = again;
    tessel::moveSpriteTo(m);
  };
  auto m = to(sp, 30, 8, 1);
  m.onComplete = again;
  tessel::moveSpriteTo(m);
  EXPECT_EQ(calls, 16);
  EXPECT_TRUE(printed("WARNING(moveSpriteTo): Too many nested jumps. Listener not called."));
}

TEST_F(SpriteMoves, SeamCrossingTakesTheShortWay) {
  // The map is 10 tiles or 320 pixels wide. Going from column 1 to 0, the sprite at 16 is first
  // shifted to 336 and then walks back to 304, column 10. Going from 10 to 11, it is shifted from
  // 304 to -16 and walks on to 16, column 1.
  const struct {
    double fromX, toLoc, placedAt, endLevel;
    int endLoc;
  } cases[] = {{1, 0, 336, 304, 10}, {10, 11, -16, 16, 1}};
  for (const auto& c : cases) {
    resetAll();
    makeMap(10, 10, {LayerSpec{0, 0, 1, 1, true}});
    state().worldWrapX = true;
    gotoLoc(5, 5);
    auto sp = hero(1, c.fromX, 5);
    tessel::moveSpriteTo(to(sp, c.toLoc, 5));
    EXPECT_EQ(*sp->levelPosX, c.placedAt);
    frames(9);
    EXPECT_EQ(*sp->levelPosX, c.endLevel);
    EXPECT_EQ(*sp->locX, c.endLoc);
  }
}

TEST_F(SpriteMoves, HeldInsideTheMap) {
  makeMap(10, 10, {LayerSpec{}});
  gotoLoc(5, 5);
  auto sp = hero(1, 5, 1);
  tessel::moveSpriteTo(to(sp, 5, 0));  // row 0 becomes row 1: walks in place
  // Holding the target on row 1 leaves no distance to cover, yet the move is still queued and
  // takes its full nine frames.
  EXPECT_TRUE(sp->isMoving);
  frames(9);
  EXPECT_EQ(*sp->locY, 1);
  EXPECT_EQ(*sp->levelPosY, 16);
  // Without the right flag a target beyond the edge is not held.
  auto m = to(sp, 12, 1);
  // The third flag is the right edge. With it off, column 12 is reached on a map ten columns wide.
  m.constrainToMap = std::make_shared<std::array<bool, 4>>(std::array<bool, 4>{true, true, false, true});
  tessel::moveSpriteTo(m);
  frames(9);
  EXPECT_EQ(*sp->locX, 12);
}

TEST_F(SpriteMoves, CancelAndVelocityAndErrors) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  int calls = 0;
  auto m = to(sp, 14, 8);
  m.onComplete = [&] { ++calls; };
  tessel::moveSpriteTo(m);
  // Five of the nine steps take the sprite from 368 past 384, where column 13 begins, but not as
  // far as 416, where it ends.
  frames(5);
  tessel::cancelSpriteMove(sp);
  EXPECT_FALSE(sp->isMoving);
  EXPECT_TRUE(state().movingSprites.empty());
  EXPECT_EQ(*sp->locX, 13);  // between two tiles: the tile it lies in
  frames(9);
  // The frames that the move would still have needed have passed, so a cancelled move does not
  // call its listener later.
  EXPECT_EQ(calls, 0);
  tessel::cancelSpriteMove(sp);  // nothing queued: nothing happens
  const double x = *sp->levelPosX;
  // moveSprite takes a distance in pixels per call; a distance of zero queues nothing.
  tessel::moveSprite(sp, 0, 0);
  EXPECT_FALSE(sp->isMoving);
  tessel::moveSprite(sp, 5, 0);
  tessel::update();
  EXPECT_EQ(*sp->levelPosX, x + 5);
  tessel::SpriteMove none;
  none.sprite = sp;
  none.locX = 3;  // one coordinate is no target
  tessel::moveSpriteTo(none);
  EXPECT_TRUE(printed("WARNING(moveSpriteTo): No destination specified."));
  tessel::SpriteMove stranger;
  stranger.sprite = std::make_shared<tessel::MapSprite>();
  tessel::moveSpriteTo(stranger);
  EXPECT_TRUE(printed("WARNING(moveSpriteTo): Sprite is not registered."));
  // sendSpriteTo places at once.
  tessel::SpritePlacement p;
  p.sprite = sp;
  p.locX = 3;
  p.locY = 4;
  tessel::sendSpriteTo(p);
  // Column 3 is 3 * 32 - 16 = 80 and row 4 is 112, both reached without an update.
  EXPECT_EQ(*sp->levelPosX, 80);
  EXPECT_EQ(*sp->levelPosY, 112);
}

}  // namespace
