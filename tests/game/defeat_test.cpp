// The defeat scene: reached from a lost battle, and its exit that starts the player again.
#include "game/defeat.hpp"
#include "game/defeat_inspect.hpp"
#include "game/player_inspect.hpp"
#include "platform/widgets.hpp"
#include "scene_flow_fixture.hpp"

namespace {

TEST_F(SceneFlow, ADefeatLeadsToTheDefeatScreenAndItsExitStartsAgain) {
  Player::Party& party = player()->getBattleParty();
  for (auto& [slot, u] : party) u->cleanup();
  party.clear();
  // One archer against two trolls makes the battle end in a defeat without any input from the
  // player.
  party[1] = Unit::create("Archer", 1);
  player()->setLastLocation(5, 6);
  worldData().prevMap = "humanKingdom";
  pool("Troll:2");
  // Taken before the battle, so that the checks after the exit show that a defeat costs neither
  // hearts nor experience.
  const std::int64_t hearts = player()->getHearts(), xp = player()->getCurXP();
  enterBattle();
  int frames = 0;
  // The cap of 1000 frames turns a battle that never ends into a failed check on the outcome, not
  // an endless loop.
  for (; !battle->getOutcome() && frames < 1000; ++frames) app.frames(1);
  ASSERT_EQ(battle->getOutcome(), "defeat");
  // The record's defeat follows in the same frame: every stack is gone.
  EXPECT_TRUE(player()->getBattleParty().empty());
  EXPECT_TRUE(player()->getReserves().empty());
  app.advance(520);
  ASSERT_EQ(platform::currentSceneName(), "defeat");
  EXPECT_FALSE(worldData().currentBattle);
  EXPECT_TRUE(app.printed("288256"));
  const platform::TextPtr title = harness::findText("DEFEAT!");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->x, 160);
  EXPECT_EQ(title->y, 24);
  EXPECT_EQ(title->fontSize(), 24);
  EXPECT_TRUE(app.matchesGolden("defeat"));

  // Held here because the scene's own accessor gives null once the scene is gone; this pointer
  // still lets the test ask whether the button was removed.
  const platform::ButtonPtr exitButton = defeat::exitButton();
  app.tap(288, 256);
  ASSERT_EQ(player()->getBattleParty().size(), 1u);
  EXPECT_EQ(player()->getBattleParty().at(1)->dump(), "Valkyrie\t1");  // as many as the level
  EXPECT_TRUE(player()->getReserves().empty());
  EXPECT_EQ(player()->getHearts(), hearts);
  EXPECT_EQ(player()->getCurXP(), xp);
  EXPECT_EQ(player()->getLevel(), 1);
  EXPECT_FALSE(worldData().prevMap);
  EXPECT_EQ(worldData().nextMap, "kingdom");
  EXPECT_FALSE(PlayerInspect::lastLocX(*player()));
  EXPECT_FALSE(PlayerInspect::lastLocY(*player()));
  // The tap restores the party and resets the location at once, but the world scene is entered
  // later: not yet here, and exactly once after another 260 ms.
  EXPECT_EQ(worldEntries, 0);
  app.advance(260);
  EXPECT_EQ(worldEntries, 1);
  EXPECT_TRUE(exitButton->removed());
  EXPECT_FALSE(defeat::exitButton());
}

TEST_F(SceneFlow, DefeatExitByFaction) {
  struct Case {
    const char* faction;
    const char* kind;
  } cases[] = {{"Human", "Valkyrie"}, {"Imp", "Archer"}, {"Golem", "CogGolem"}};
  for (const auto& c : cases) {
    // The first stack has the right kind but 20 soldiers. Since defeated() empties the army,
    // finding 2 soldiers at level 2 shows that the exit handler made a new stack and did not keep
    // the old one.
    player() = Player::create(c.faction, Unit::create(c.kind, 20));
    player()->rewardXP(100);  // level 2
    player()->defeated();
    platform::Event e("release");
    EXPECT_TRUE(defeat::onExitBtnRelease(e));
    ASSERT_EQ(player()->getBattleParty().size(), 1u);
    EXPECT_EQ(player()->getBattleParty().at(1)->dump(), std::string(c.kind) + "\t2") << c.faction;
  }
  EXPECT_EQ(defeat::starterKind("Elf"), "");
}

}  // namespace
