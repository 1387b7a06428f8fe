// The runtime: resource paths kept inside the resource folder, and a windowed run to its exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/input.hpp"
#include "platform/physics.hpp"
#include "platform/random.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/scenes.hpp"
#include "platform/system.hpp"
#include "platform/time.hpp"
#include "render_fixture.hpp"
#include "support/harness.hpp"

using namespace platform;

TEST(Runtime, WindowedFramesAndOneApplicationExit) {
  // The dummy video driver gives a real window with a software renderer.
  std::vector<std::string> lines;
  // The sink writes into the local vector through a reference, so it is taken out again at the end
  // of the test, before the vector goes.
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
    // The third frame asks for the end, and the count of 3 after run() returns shows that no
    // further frame event followed the request.
    if (++frames == 3) requestQuit();
    return false;
  });
  newImage(nullptr, "sheet.png", 10, 10);
  run();
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(exits, 1);
  // A second request after the run has ended must not send applicationExit again, so the count
  // stays at 1.
  requestQuit();
  EXPECT_EQ(exits, 1);
  // The picture is taken between the end of run() and shutdown(), while the renderer is still up.
  std::string shot = harness::buildDir() + "/windowed.png";
  EXPECT_TRUE(saveScreenshot(shot));
  shutdown();
  setConsoleSink(nullptr);
}
// shutdown() brings every module back to its start: what a run set up does not reach the next.
TEST(Runtime, ShutdownBringsEveryModuleBackToItsStart) {
  const RuntimeOptions o{.headless = true, .resourceDir = harness::fixtureDir("platform")};
  std::vector<std::string> lines;
  setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  ASSERT_TRUE(init(o));
  // Noted before the directory is redirected, so that the check after the shutdown has the
  // original path to compare with.
  const std::filesystem::path temporary = directory(Dir::Temporary);
  setDefaultAnchor(0.5, 0.5);
  setDirectory(Dir::Temporary, temporary / "elsewhere");
  registerScene("kept", [](Scene&) {});
  setPurgeOnSceneChange(true);
  // The resolver answers every name and the registration below answers one, so either of them
  // surviving the shutdown would show up in resolveFont.
  setFontResolver([](std::string_view) { return std::string("/nonexistent/resolved.ttf"); });
  registerFont("Registered Face", "/nonexistent/registered.ttf");
  seedRandom(99);
  const TimerId timerBefore = timer(100, [] {});
  bool heard = false;
  runtimeEvents().addEventListener("enterFrame", [&](Event&) { return heard = true; });
  // Only a weak reference is kept here, so whatever holds the texture now is inside the platform.
  // It expires only when all of those owners let go.
  std::weak_ptr<Texture> texture = newImage(nullptr, "sheet.png", 0, 0)->texture();
  ASSERT_FALSE(texture.expired());
  physics().setGravity(1, 2);
  setInputBlocked(true);
  resizeWindow(960, 640);
  shutdown();

  // With the sink reset, this line must not reach the vector. The empty check comes first because
  // back() needs an element.
  print("after the shutdown");
  EXPECT_TRUE(lines.empty() || lines.back() != "after the shutdown");
  EXPECT_EQ(defaultAnchor().x, 0);
  EXPECT_EQ(defaultAnchor().y, 0);
  EXPECT_EQ(directory(Dir::Temporary), temporary);
  EXPECT_FALSE(sceneRegistered("kept"));
  EXPECT_FALSE(purgeOnSceneChange());
  EXPECT_NE(resolveFont("Registered Face"), "/nonexistent/resolved.ttf");
  EXPECT_NE(resolveFont("Registered Face"), "/nonexistent/registered.ttf");
  EXPECT_FALSE(timerPending(timerBefore));
  EXPECT_TRUE(texture.expired()) << "the image cache still holds the image";
  EXPECT_FLOAT_EQ(static_cast<float>(physics().gravity().first), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(physics().gravity().second), 9.8f);
  EXPECT_EQ(physics().bodyCount(), 0u);
  EXPECT_FALSE(inputBlocked());
  EXPECT_EQ(screenMetrics().pixelWidth, 480);
  EXPECT_EQ(screenMetrics().pixelHeight, 320);
  // Drawn before reseeding: the first number after the shutdown has to equal the first one after
  // seedRandom(1), although the run had seeded with 99.
  const int first = random(1000000);
  seedRandom(1);
  EXPECT_EQ(random(1000000), first) << "the generator is not as seeded with 1";

  // Ids go on counting across the restart; the old run's listener hears nothing.
  ASSERT_TRUE(init(o));
  // Ids that keep rising mean an id held over from the old run cannot name a timer of the new one.
  EXPECT_GT(timer(100, [] {}), timerBefore);
  step();
  EXPECT_FALSE(heard);
  shutdown();

  // A shutdown without a run resets as well.
  setDefaultAnchor(0.25, 0.75);
  // The platform is already down at this point, so this call has only the changed anchor to put
  // back.
  shutdown();
  EXPECT_EQ(defaultAnchor().x, 0);
  EXPECT_EQ(defaultAnchor().y, 0);
}

TEST_F(Render, ResourcePathsStayInsideTheResourceDirectory) {
  // An absolute path, one that leaves the folder before naming a file, and one that looks harmless
  // at first: a/../../x.png enters a, steps back, then climbs one level above the start.
  for (const char* bad : {"/etc/passwd", "../platform/sheet.png", "a/../../x.png"}) {
    // Clearing for each path makes front() the first message of this path and not of an earlier
    // one.
    p.clearConsole();
    auto img = newImage(nullptr, bad);
    EXPECT_EQ(img->width(), 0) << bad;
    ASSERT_FALSE(p.console().empty()) << bad;
    EXPECT_EQ(p.console().front().rfind("ERROR: ", 0), 0u) << p.console().front();
  }
  // The explicit length of 3 keeps the zero byte inside the name; built from the bare literal, the
  // view would end after "a".
  EXPECT_EQ(resourcePath(std::string_view("a\0b", 3)), "");
  EXPECT_EQ(newImage(nullptr, "./sheet.png")->width(), 64);
}
