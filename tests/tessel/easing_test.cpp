/*
 * Checks how a duration and a curve become a list of steps per frame, and how such a list is used
 * up. framesFor turns milliseconds into a frame count, easingSteps splits a distance over that
 * many frames, and towards builds the list that takeStep works off, one entry per call. The lists
 * are compared with a small tolerance, the end value of a walk exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "tessel/easing_steps.hpp"

namespace {

TEST(EasingSchedule, FramesOfADuration) {
  const double ft = 1000.0 / 30.0;
  const struct { double ms; int frames; } cases[] = {
      {0, 1}, {1, 1}, {33, 1}, {34, 2}, {100, 3}, {200, 6}, {250, 8}, {300, 9}, {500, 15},
      {1000, 30}, {-50, 1}, {std::nan(""), 1}};
  for (const auto& c : cases) EXPECT_EQ(tessel::framesFor(c.ms, ft), c.frames) << c.ms;
}

TEST(EasingSchedule, ListsPerCurve) {
  const double t = 32.0 / 9.0;
  const struct {
    const char* kind;
    double distance;
    int frames;
    std::vector<double> steps;
  } cases[] = {
      {"inOutQuad", 32, 8, {1, 3, 5, 7, 7, 5, 3, 1}},
      {"linear", 32, 9, {t, t, t, t, t, t, t, t, t}},
      {"", 32, 9, {t, t, t, t, t, t, t, t, t}},
      {"inQuad", 32, 8, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5}},
      {"outQuad", 32, 8, {7.5, 6.5, 5.5, 4.5, 3.5, 2.5, 1.5, 0.5}},
      {"linear", -9, 6, {-1.5, -1.5, -1.5, -1.5, -1.5, -1.5}},
      {"inOutQuad", -32, 8, {-1, -3, -5, -7, -7, -5, -3, -1}},
      {"inExpo", 5, 1, {5}},
      {"outExpo", 0, 3, {0, 0, 0}},
      // inExpo sampled at 0, 1/4, 1/2, 3/4: 0, 2^-7.5, 2^-5, 2^-2.5 (x 1000), then up to 1000.
      {"inExpo", 1000, 4, {1000 * std::pow(2, -7.5), 1000 * (std::pow(2, -5) - std::pow(2, -7.5)),
                           1000 * (std::pow(2, -2.5) - std::pow(2, -5)), 1000 * (1 - std::pow(2, -2.5))}},
      {"outExpo", 1000, 2, {1000 * (1 - std::pow(2, -5)), 1000 * std::pow(2, -5)}},
      {"inOutExpo", 1000, 2, {0.5 * 1000, 0.5 * 1000}},
      {"inOutExpo", 1000, 4, {1000 * 0.5 * std::pow(2, -5), 1000 * (0.5 - 0.5 * std::pow(2, -5)),
                              1000 * (0.5 * (2 - std::pow(2, -5)) - 0.5),
                              1000 * (1 - 0.5 * (2 - std::pow(2, -5)))}},
  };
  for (const auto& c : cases) {
    // Each step is the difference between two neighbouring points of the curve: inOutQuad over 32
    // in 8 frames reaches 1, 4, 9, 16, 23, 28, 31, 32, hence 1, 3, 5, 7, 7, 5, 3, 1.
    const auto got = tessel::easingSteps(c.distance, c.frames, c.kind);
    ASSERT_EQ(got.size(), c.steps.size()) << c.kind;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.steps[i], 1e-9) << c.kind << " element " << i;
    EXPECT_NEAR(std::accumulate(got.begin(), got.end(), 0.0), c.distance, 1e-9) << c.kind;
  }
}

TEST(EasingSchedule, UnknownCurveWarnsAndIsLinear) {
  std::vector<std::string> lines;
  platform::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  const auto got = tessel::easingSteps(6, 3, "bounce");
  // The sink writes to a local vector, so it is removed before the first ASSERT, which can leave
  // the test early.
  platform::setConsoleSink(nullptr);
  ASSERT_EQ(got.size(), 3u);
  for (double g : got) EXPECT_NEAR(g, 2, 1e-12);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "WARNING(easingHelper): Unknown easing \"bounce\". Using linear.");
}

// A fade's list ends exactly on its target, never a float residue away from it.
TEST(StepTaking, EndsExactlyOnTheTarget) {
  const struct { double from, to; int frames; const char* kind; } cases[] = {
      {1, 0, 3, "linear"}, {0, 1, 9, "inOutQuad"}, {1, 10, 6, "linear"}, {255, 7, 7, "outExpo"}, {0.3, 0.1, 3, "inQuad"}};
  for (const auto& c : cases) {
    auto l = tessel::towards(c.from, c.to, c.frames, c.kind);
    double v = c.from;
    int n = 0;
    while (!l.done()) {
      v = tessel::takeStep(l, v);
      ++n;
    }
    EXPECT_EQ(n, c.frames);
    EXPECT_EQ(v, c.to) << c.from << " -> " << c.to;
  }
  // Plain subtraction leaves a residue for the first case (1 - 3 x 1/3 is not 0).
  auto l = tessel::towards(1, 0, 3, "linear");
  double v = 1;
  for (double s : l.steps) v -= s;
  EXPECT_NE(v, 0.0);
}

}  // namespace
