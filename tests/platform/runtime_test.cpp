#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "support/harness.hpp"

using namespace platform;

TEST(Runtime, WindowedFramesAndOneApplicationExit) {
  // The dummy video driver gives a real window with a software renderer.
  std::vector<std::string> lines;
  setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  RuntimeOptions o;
  o.headless = false;
  o.resourceDir = harness::fixtureDir("platform");
  ASSERT_TRUE(init(o)) << (lines.empty() ? "" : lines.back());
  EXPECT_FALSE(headless());
  EXPECT_DOUBLE_EQ(screenMetrics().scale, 2);
  int exits = 0, frames = 0;
  runtimeEvents().addEventListener("applicationExit", [&](Event&) { ++exits; return false; });
  runtimeEvents().addEventListener("enterFrame", [&](Event&) {
    if (++frames == 3) requestQuit();
    return false;
  });
  newImage(nullptr, "sheet.png", 10, 10);
  run();
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(exits, 1);
  requestQuit();
  EXPECT_EQ(exits, 1);
  std::string shot = harness::buildDir() + "/windowed.png";
  EXPECT_TRUE(saveScreenshot(shot));
  shutdown();
  setConsoleSink(nullptr);
}
