/*
 * Checks the virtual clock and what hangs on it: frame events, timers and tweens. Time moves only
 * when a test runs frames, 30 to the second, so the expected values can be worked out exactly.
 * Timers and tweens take effect in a frame, not at the call that creates them. Both can be bound
 * to a display object, and removing that object ends them without their callback.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/easing.hpp"
#include "platform/time.hpp"
#include "support/harness.hpp"

using namespace platform;

TEST(Clock, FrameEventCarriesTheVirtualTime) {
  harness::Platform p;
  std::vector<double> times;
  ListenerToken t = runtimeEvents().addEventListener("enterFrame", [&](Event& e) {
    times.push_back(e.time);
    return false;
  });
  p.frames(3);
  // The fourth frame then goes unrecorded, while now() still counts it.
  runtimeEvents().removeEventListener(t);
  p.frames(1);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[0], 1000.0 / 30, 1e-9);
  EXPECT_NEAR(times[2], 100, 1e-9);
  EXPECT_NEAR(now(), 4000.0 / 30, 1e-9);
  EXPECT_EQ(frameRate(), 30);
}

TEST(Timers, FireInTheFirstFrameThatReachesThem) {
  harness::Platform p;
  std::vector<std::uint64_t> fired;
  timer(100, [&] { fired.push_back(frameCount()); });  // 100 ms = frame 3 exactly
  timer(101, [&] { fired.push_back(frameCount()); });  // frame 4
  TimerId cancelled = timer(50, [&] { fired.push_back(999); });
  cancelTimer(cancelled);
  timer(0, [&] { fired.push_back(frameCount()); });  // the next frame
  p.frames(5);
  // Frame 3 ends at 100 ms, too early for the timer of 101, which waits for frame 4 at 133.3 ms. A
  // 999 in the list would mean that the cancelled timer fired.
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{1, 3, 4}));
  EXPECT_FALSE(timerPending(cancelled));
}

TEST(Timers, RepeatsAndSelfCancel) {
  harness::Platform p;
  int n = 0;
  // Declared ahead of the callback, which captures it by reference and reads it only in a later
  // frame, once the id has been assigned.
  TimerId id = 0;
  id = timer(100, [&] {
    if (++n == 3) cancelTimer(id);
  }, nullptr, 0);
  // A repeat count of 0 goes on without end, so 1000 ms would allow ten calls; the callback
  // cancels its own timer in the third.
  p.advance(1000);
  EXPECT_EQ(n, 3);
  int twice = 0;
  timer(50, [&] { ++twice; }, nullptr, 2);
  p.advance(500);
  EXPECT_EQ(twice, 2);
}

TEST(Timers, BoundToAnObjectTheyDieWithIt) {
  harness::Platform p;
  auto r = newRect(nullptr, 0, 0, 10, 10);
  int fired = 0;
  TimerId id = timer(200, [&] { ++fired; }, r);
  // Two frames are 66.7 ms, so the object goes before its call is due at 200 ms.
  p.frames(2);
  r->removeSelf();
  stage()->insert(r);  // shown again: the delayed call stays ended
  p.advance(500);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(timerPending(id));
}

TEST(Tweens, MoveOverTheDefaultTimeThenComplete) {
  harness::Platform p;
  auto t = newRect(nullptr, 100, 40, 10, 10);
  int completed = 0;
  TweenId id = transitionTo(t, {.y = 55, .alpha = 0}, {.onComplete = [&](DisplayObject& o) {
                              ++completed;
                              o.removeSelf();
                            }});
  p.frames(3);  // 100 ms of 500
  // 100 of 500 ms is a fifth of the way: 40 + 15 * 0.2 = 43 for y, and 1 - 0.2 = 0.8 for alpha. x
  // was not given as a target and stays.
  EXPECT_NEAR(t->y, 43, 1e-9);
  EXPECT_NEAR(t->alpha, 0.8, 1e-9);
  EXPECT_EQ(t->x, 100);
  p.frames(11);  // 466.7 ms
  EXPECT_TRUE(tweenActive(id));
  EXPECT_EQ(completed, 0);
  p.frames(1);  // 500 ms
  EXPECT_EQ(t->y, 55);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(t->removed());
  p.frames(5);
  EXPECT_EQ(completed, 1);
}

TEST(Tweens, EasingDelayCancelAndRemoval) {
  harness::Platform p;
  auto a = newRect(nullptr, 0, 0, 10, 10);
  transitionTo(a, {.x = 100, .width = 30}, {.time = 200, .delay = 100, .easing = easingByName("inQuad")});
  p.frames(3);  // the delay is over: starts now from the current values
  EXPECT_EQ(a->x, 0);
  a->x = 20;    // the start is taken when the tween begins
  p.frames(3);  // 100 of 200 ms
  // Halfway, inQuad gives 0.5 * 0.5 = 0.25. The start of 0 was taken before x was set to 20, so
  // the result is 25; starting from 20 it would be 40.
  EXPECT_NEAR(a->x, 0 + 100 * 0.25, 1e-9);
  p.frames(3);
  EXPECT_EQ(a->x, 100);
  EXPECT_EQ(a->width(), 30);

  auto b = newRect(nullptr, 0, 0, 10, 10);
  bool done = false;
  TweenId id = transitionTo(b, {.x = 50}, {.onComplete = [&](DisplayObject&) { done = true; }});
  p.frames(3);
  b->removeSelf();
  p.advance(1000);
  EXPECT_FALSE(done);
  EXPECT_FALSE(tweenActive(id));
  // Removed after 100 of 500 ms, b has gone about a fifth of the way and keeps that value instead
  // of jumping to 50.
  double frozen = b->x;
  EXPECT_GT(frozen, 0);
  EXPECT_LT(frozen, 50);

  auto c = newRect(nullptr, 0, 0, 10, 10);
  TweenId cid = transitionTo(c, {.rotation = 90}, {.onComplete = [&](DisplayObject&) { done = true; }});
  // Cancelled before any frame has run, so the rotation does not leave 0.
  cancelTween(cid);
  p.advance(1000);
  EXPECT_EQ(c->rotation, 0);
  EXPECT_FALSE(done);
}
