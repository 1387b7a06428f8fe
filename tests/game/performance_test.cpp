// The performance meter: its text and its updates frame by frame.
#include <gtest/gtest.h>

#include <string>

#include "game/performance.hpp"
#include "game/performance_inspect.hpp"
#include "platform/display.hpp"
#include "support/harness.hpp"

namespace {

TEST(Performance, MeterText) {
  struct Case {
    double interval;
    long texture, program;
    std::string text;
  } cases[] = {
      {20, 12345678, 2048, "FPS:50 TextureMem:12.34 Mb ProgramMem:2 Kb"},
      {33.3, 12300000, 1023, "FPS:30 TextureMem:12.3 Mb ProgramMem:0 Kb"},
      {1000, 0, 10 * 1024 + 1, "FPS:1 TextureMem:0 Mb ProgramMem:10 Kb"},
  };
  long last = 0;
  for (const auto& c : cases) EXPECT_EQ(performance::meterText(c.interval, c.texture, c.program, last), c.text);
  // No time between two updates: the last figure stands.
  last = 42;
  EXPECT_EQ(performance::meterText(0, 0, 0, last).rfind("FPS:42 ", 0), 0u);
  EXPECT_EQ(performance::meterText(-5, 0, 0, last).rfind("FPS:42 ", 0), 0u);
}

TEST(Performance, TheMeterUpdatesEveryFrameUntilTapped) {
  harness::Platform app;
  performance::reset();
  performance::newPerformanceMeter();
  const platform::TextPtr meter = performance::meter();
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->text(), "00 00.00 000");
  EXPECT_EQ(meter->x, 240);
  EXPECT_EQ(meter->y, 10);
  app.frames(2);
  // One frame of 1000/30 ms: 29 after the cut, as the clock's sum rounds.
  EXPECT_TRUE(meter->text().rfind("FPS:29 TextureMem:", 0) == 0 || meter->text().rfind("FPS:30 TextureMem:", 0) == 0)
      << meter->text();
  EXPECT_NE(meter->text().find(" Kb"), std::string::npos);
  auto other = platform::newRect(nullptr, 0, 0, 10, 10);
  app.frames(1);
  EXPECT_EQ(platform::stage()->children().back(), meter);  // brought to the front
  const platform::Bounds b = meter->contentBounds();
  app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  EXPECT_FALSE(performance::updating());
  meter->setText("stopped");
  app.frames(3);
  EXPECT_EQ(meter->text(), "stopped");
  app.tap(b.xMin + 4, (b.yMin + b.yMax) / 2);
  EXPECT_TRUE(performance::updating());
  app.frames(1);
  // Measured from the update before the stop: four frames.
  EXPECT_EQ(meter->text().rfind("FPS:7 ", 0), 0u) << meter->text();
  performance::reset();
  platform::resetStage();
}

}  // namespace
