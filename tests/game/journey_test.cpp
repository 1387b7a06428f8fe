// A new player's first minutes on the shipped content: title, faction, the world, a walk with the
// direction pad, a random battle won, and back on the map.
#include <gtest/gtest.h>

#include "game/battle.hpp"
#include "game/battle_inspect.hpp"
#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/world.hpp"
#include "game/world_inspect.hpp"
#include "game/worlddata.hpp"
#include "game/player_inspect.hpp"
#include "platform/files.hpp"
#include "platform/random.hpp"
#include "platform/scenes.hpp"
#include "shipped_game_fixture.hpp"
#include "support/harness.hpp"
#include "support/engine_internals.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "world_fixture.hpp"

namespace {

class Journey : public ShippedGame {
 protected:
  Journey() : ShippedGame("journey", 7) {}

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
};

}  // namespace

TEST_F(Journey, TitleFactionWorldWalkBattleAndBack) {
  startAsNewPlayer(7);
  ASSERT_EQ(platform::currentSceneName(), "world");
  ASSERT_TRUE(v().hero);
  EXPECT_EQ(v().mapName, "humanKingdom");
  EXPECT_EQ(*v().hero->locX, 20);
  EXPECT_EQ(*v().hero->locY, 12);
  EXPECT_FALSE(app.printed("ERROR"));
  app.frames(1);
  EXPECT_TRUE(app.matchesGolden("world"));
  // Zoomed in by the engine's own frame update, the map grows about the hero at the centre.
  for (const double z : {2.0, 3.0}) {
    tessel::zoom(z, 0);
    app.frames(1);
    const auto box = v().hero->display->contentBounds();
    EXPECT_NEAR((box.xMin + box.xMax) / 2, 240, 0.5) << z;
    EXPECT_NEAR((box.yMin + box.yMax) / 2, 160, 0.5) << z;
    EXPECT_NEAR(box.width(), 32 * z, 0.5) << z;
    EXPECT_TRUE(app.matchesGolden(z == 2 ? "world_zoom2" : "world_zoom3"));
  }
  tessel::zoom(1, 0);
  app.frames(1);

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
  ASSERT_FALSE(BattleInspect::enemies(*battle));
  ASSERT_NE(battle->getOutcome(), "defeat");
  const int savedX = *PlayerInspect::lastLocX(*player()), savedY = *PlayerInspect::lastLocY(*player());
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
