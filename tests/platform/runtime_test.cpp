// The runtime: resource paths kept inside the resource folder, and a windowed run to its exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "render_fixture.hpp"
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
TEST_F(Render, ResourcePathsStayInsideTheResourceDirectory) {
  for (const char* bad : {"/etc/passwd", "../platform/sheet.png", "a/../../x.png"}) {
    p.clearConsole();
    auto img = newImage(nullptr, bad);
    EXPECT_EQ(img->width(), 0) << bad;
    ASSERT_FALSE(p.console().empty()) << bad;
    EXPECT_EQ(p.console().front().rfind("ERROR: ", 0), 0u) << p.console().front();
  }
  EXPECT_EQ(resourcePath(std::string_view("a\0b", 3)), "");
  EXPECT_EQ(newImage(nullptr, "./sheet.png")->width(), 64);
}
