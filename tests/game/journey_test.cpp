// A new player's first minutes on the shipped content: title, faction, the world, a walk with the
// direction pad, a random battle won, and back on the map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "game/battle.hpp"
#include "game/startup.hpp"
#include "platform/files.hpp"
#include "platform/random.hpp"
#include "platform/scenes.hpp"
#include "game/player.hpp"
#include "support/harness.hpp"
#include "tessel/state.hpp"
#include "tessel/view.hpp"
#include "game/world.hpp"
#include "world_fixture.hpp"
#include "game/worlddata.hpp"

namespace fs = std::filesystem;

namespace {

class Journey : public ::testing::Test {
 protected:
  Journey() : app(options()) {}
  static harness::Options options() {
    harness::Options o;
    o.width = 480;
    o.height = 320;
    o.seed = 7;
    return o;
  }
  void SetUp() override {
    docs = fs::temp_directory_path() / ("gale-journey-" + std::to_string(::getpid()));
    fs::remove_all(docs);
    fs::create_directories(docs);
    platform::setDirectory(platform::Dir::Documents, docs);
    platform::resetScenes();
    tessel::resetState();
    resetWorldData();
  }
  void TearDown() override {
    if (platform::currentSceneName() == "world") platform::gotoScene("menu");
    platform::resetScenes();
    tessel::cleanup(false);
    tessel::resetState();
    platform::resetStage();
    player.reset();
    resetWorldData();
    platform::setDirectory(platform::Dir::Documents, {});
    std::error_code ec;
    fs::remove_all(docs, ec);
  }

  const world::Visit& v() const { return world::visit(); }
  void touchControl(const char* name, platform::TouchPhase phase) {
    const auto b = v().controls.at(name)->contentBounds();
    app.touch(phase, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  // One step on the pad; false when the hero could not move that way.
  bool step(const char* name) {
    const double x = *v().hero->locX, y = *v().hero->locY;
    touchControl(name, platform::TouchPhase::Began);
    app.frames(1);
    for (int i = 0; i < 30 && v().hero && v().hero->isMoving; ++i) app.frames(1);
    touchControl(name, platform::TouchPhase::Ended);
    app.frames(1);
    return platform::currentSceneName() != "world" || !v().hero || *v().hero->locX != x || *v().hero->locY != y;
  }

  fs::path docs;
  harness::Platform app;
};

}  // namespace

TEST_F(Journey, TitleFactionWorldWalkBattleAndBack) {
  game::startUp();
  platform::seedRandom(7);  // the start-up seeds from the wall clock
  app.tap(240, 210);  // "Play"
  app.advance(520);
  app.tap(240, 256);  // a faction tab
  app.tap(416, 198);  // "Select Faction"
  app.advance(520);
  ASSERT_EQ(platform::currentSceneName(), "world");
  ASSERT_TRUE(v().hero);
  EXPECT_EQ(v().mapName, "humanKingdom");
  EXPECT_EQ(*v().hero->locX, 20);
  EXPECT_EQ(*v().hero->locY, 12);
  EXPECT_FALSE(app.printed("ERROR"));
  app.frames(1);
  EXPECT_TRUE(app.matchesGolden("world"));

  // Walk to and fro along the road until the encounter.
  int steps = 0;
  for (; steps < 40 && platform::currentSceneName() == "world"; ++steps) {
    if (!step("dpadLeft")) step("dpadDown");
    if (platform::currentSceneName() == "world") step("dpadRight");
  }
  app.advance(600);
  ASSERT_EQ(platform::currentSceneName(), "battleScene") << steps;
  const auto battle = worldData().currentBattle;
  ASSERT_TRUE(battle);
  worldfix::fightBattle(app, battle, 6000);
  ASSERT_FALSE(battle->enemies());
  ASSERT_NE(battle->getOutcome(), "defeat");
  const int savedX = *player->lastLocX(), savedY = *player->lastLocY();
  app.frames(5);
  app.tap(240, 290);
  app.tap(240, 290);
  app.advance(600);
  ASSERT_EQ(platform::currentSceneName(), "world");
  EXPECT_EQ(v().mapName, "humanKingdom");
  EXPECT_EQ(*v().hero->locX, savedX);
  EXPECT_EQ(*v().hero->locY, savedY);
  EXPECT_TRUE(step("dpadLeft") || step("dpadRight"));
}
