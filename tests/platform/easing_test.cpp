/*
 * Checks the easing curves, looked up by name and called as f(time, duration, start, change). One
 * test compares fixed points of each curve, the other the frame-by-frame steps of a whole move.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/easing.hpp"

using namespace platform;

TEST(Easing, KeyPoints) {
  struct Case {
    const char* name;
    double at0, atQuarter, atHalf, at1;
  };
  // The columns are fractions of the change. For inExpo a quarter gives 2^(10 * (0.25 - 1)) =
  // 2^-7.5, but the same formula gives 2^-10 at time 0, so the start must be exactly 0.
  const Case cases[] = {
      {"linear", 0, 0.25, 0.5, 1},
      {"inQuad", 0, 0.0625, 0.25, 1},
      {"outQuad", 0, 0.4375, 0.75, 1},
      {"inOutQuad", 0, 0.125, 0.5, 1},
      {"inExpo", 0, std::pow(2.0, -7.5), 1.0 / 32, 1},
      {"outExpo", 0, 1 - std::pow(2.0, -2.5), 1 - 1.0 / 32, 1},
      {"inOutExpo", 0, 0.5 * std::pow(2.0, -5), 0.5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EasingFn f = easingByName(c.name);
    ASSERT_NE(f, nullptr);
    // Start 10, change 100, over 400 ms.
    EXPECT_NEAR(f(0, 400, 10, 100), 10 + 100 * c.at0, 1e-12);
    // For inQuad this is 10 + 100 * 0.0625 = 16.25.
    EXPECT_NEAR(f(100, 400, 10, 100), 10 + 100 * c.atQuarter, 1e-12);
    EXPECT_NEAR(f(200, 400, 10, 100), 10 + 100 * c.atHalf, 1e-12);
    EXPECT_NEAR(f(400, 400, 10, 100), 10 + 100 * c.at1, 1e-12);
    EXPECT_NEAR(f(500, 400, 10, 100), 110, 1e-12);  // past the end stays at the end
    EXPECT_NEAR(f(5, 0, 10, 100), 110, 1e-12);      // zero duration: done
  }
  EXPECT_EQ(easingByName(""), &easing::linear);
  EXPECT_EQ(easingByName("InQuad"), nullptr);  // exact names only
}

TEST(Easing, StepListOfAMove) {
  // inOutQuad over 8 frames for 32 units: per-frame steps 1, 3, 5, 7, 7, 5, 3, 1.
  std::vector<double> steps;
  double prev = 0;
  for (int i = 1; i <= 8; ++i) {
    double v = easing::inOutQuad(i, 8, 0, 32);
    steps.push_back(v - prev);
    prev = v;
  }
  // Eighths and their squares are exact in binary, so plain equality works.
  EXPECT_EQ(steps, (std::vector<double>{1, 3, 5, 7, 7, 5, 3, 1}));
}
