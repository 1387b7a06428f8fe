// The screen metrics: the eight values from the content size, the screen origin and the window.
#include <gtest/gtest.h>

#include "game/metrics.hpp"

namespace {

TEST(StartUp, MetricsFromTheScreenOrigin) {
  struct Case {
    double ox, oy;
    int pw, ph;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, 960, 640, "0 0 480 320 480 320 0 0"},
      {0, -20, 480, 360, "0 -20 480 340 480 360 0 40"},
      {-16, 0, 512, 320, "-16 0 496 320 512 320 32 0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(game::metricsLine(game::computeMetrics(480, 320, c.ox, c.oy, c.pw, c.ph)), c.line) << c.line;
}

}  // namespace
