// The battle scene: the enemy group drawn from the map's pool, and battles played headless with the
// shipped catalogue through to the screens that follow them.
#include <filesystem>
#include <map>

#include "game/battle_inspect.hpp"
#include "game/battle_scene.hpp"
#include "game/battle_scene_inspect.hpp"
#include "game/defeat.hpp"
#include "game/defeat_inspect.hpp"
#include "game/font.hpp"
#include "game/player.hpp"
#include "game/timebar.hpp"
#include "game/ui.hpp"
#include "game/victory.hpp"
#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"
#include "game/player_inspect.hpp"
#include "game/unit_inspect.hpp"
#include "game_fixture.hpp"
#include "platform/database.hpp"
#include "platform/scenes.hpp"
#include "platform/widgets.hpp"
#include "scene_flow_fixture.hpp"
#include "support/harness.hpp"

namespace {

namespace bs = battleScene;

// ---- the enemy group, on the small test catalogue -----------------------------------------

using EnemyGroup = GameFixture;

// parseGroup finds letters, a colon and digits anywhere in the text and skips the rest, so
// separators are optional: "Slime:2Wolf:1" gives two tokens. A token lacking its name or its
// number is dropped, a count of 0 is kept for the caller to judge, and a number too large to hold
// becomes maxGroupSoldiers instead of wrapping.
TEST(GroupText, Tokens) {
  using T = bs::GroupToken;
  struct Case {
    const char* text;
    std::vector<T> tokens;
  } cases[] = {
      {"Archer:3, FireGolem:1", {{"Archer", 3}, {"FireGolem", 1}}},
      {"Fire Golem:3", {{"Golem", 3}}},      // kind names are letters only
      {"x:1", {{"x", 1}}},
      {"Archer:", {}},
      {":3", {}},
      {"Archer:0", {{"Archer", 0}}},
      {"", {}},
      {"Slime:2Wolf:1", {{"Slime", 2}, {"Wolf", 1}}},
      {"Ar-cher:2;Wolf:07:5", {{"cher", 2}, {"Wolf", 7}}},  // "07:5" has no letters before its colon
      {"Troll:99999999999999999999999", {{"Troll", bs::maxGroupSoldiers}}},
      {"Troll:1000000", {{"Troll", 1000000}}},
  };
  for (const auto& c : cases) EXPECT_EQ(bs::parseGroup(c.text), c.tokens) << c.text;
}

TEST_F(EnemyGroup, TokensBecomeStacksInOrder) {
  // A single group leaves nothing to chance, so the result depends only on the text.
  fixture::onlyEnemyGroup("Archer:3, FireGolem:1");
  auto list = bs::getBattleEnemies();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->dump(), "Archer\t3");
  EXPECT_EQ(list[1]->dump(), "FireGolem\t1");
}

TEST_F(EnemyGroup, BadGroupsGiveFewerOrNoEnemies) {
  struct Case {
    // An absent pool and an empty one are separate cases that must end the same way: no enemies
    // and a printed line. For the pool whose only key is 7, length 1 forces the draw r = 1, and |1
    // - 1| + 1 = 1 asks for a group that is not there.
    std::optional<std::map<int, std::string>> pool;
    std::optional<int> length, last;
    std::vector<std::string> stacks;
    const char* line;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, {}, "the map has no enemy groups"},
      {std::map<int, std::string>{}, 0, 0, {}, "the map has no enemy groups"},
      {std::map<int, std::string>{{7, "Archer:1"}}, 1, 1, {}, "no enemy group 1"},
      {std::map<int, std::string>{{1, "no tokens here"}}, 1, 1, {}, ""},
      {std::map<int, std::string>{{1, "Dragon:3 Archer:2"}}, 1, 1, {"Archer\t2"}, "unknown kind Dragon"},
      {std::map<int, std::string>{{1, "Archer:0 Archer:1"}}, 1, 1, {"Archer\t1"}, "Archer:0 has no soldiers"},
      {std::map<int, std::string>{{1, "Archer:12345678901234567890"}}, 1, 1, {"Archer\t1000000"},
       "soldier count capped at 1000000"},
  };
  for (const auto& c : cases) {
    // The reset also takes the database away, so it is opened again before any kind can be looked
    // up.
    resetWorldData();
    worldData().db = platform::Database::open(root() / "gale.db");
    worldData().enemyPool = c.pool;
    worldData().enemyPoolLength = c.length;
    worldData().lastEnemyGroup = c.last;
    lines.clear();
    std::vector<std::string> got;
    for (const auto& u : bs::getBattleEnemies()) got.push_back(u->dump());
    EXPECT_EQ(got, c.stacks) << c.line;
    // An empty string means the case expects no particular line; it does not check that nothing
    // was printed.
    if (*c.line) {
      EXPECT_TRUE(printed(c.line)) << c.line;
    }
  }
}

// The group number is |r - lastEnemyGroup| + 1 for the one draw r from 1 to the pool's length.
TEST_F(EnemyGroup, DrawIsUniformOverTheGroups) {
  // Each group holds as many soldiers as its own number, so the army size tells which group was
  // drawn.
  worldData().enemyPool = std::map<int, std::string>{{1, "Archer:1"}, {2, "Archer:2"}, {3, "Archer:3"}};
  worldData().enemyPoolLength = 3;
  // Only the two ends map the draws one to one: with last 3 the draws 1, 2, 3 give groups 3, 2, 1,
  // and with last 1 they give 1, 2, 3. A last of 2 would give 2, 1, 2 and never reach group 3.
  for (int last : {3, 1}) {
    worldData().lastEnemyGroup = last;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      platform::seedRandom(seed);
      const int r = platform::random(1, 3);
      // Seeding again rewinds the generator, so getBattleEnemies() sees the same r that was just
      // read. This holds only while choosing the group is its first draw.
      platform::seedRandom(seed);
      auto list = bs::getBattleEnemies();
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0]->getArmySize(), std::abs(r - last) + 1) << seed;
    }
  }
  worldData().lastEnemyGroup = 3;
  // The fixed seed makes the counts repeatable. The standard deviation is about 11.5, so the
  // bounds of 50 either side are over four deviations wide.
  platform::seedRandom(777);
  std::map<std::int64_t, int> seen;
  for (int i = 0; i < 600; ++i) seen[bs::getBattleEnemies().at(0)->getArmySize()]++;
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [group, n] : seen) {
    EXPECT_GT(n, 150) << group;  // 200 expected of each
    EXPECT_LT(n, 250) << group;
  }
}

// ---- the scenes, with the shipped catalogue and images -------------------------------------

TEST_F(SceneFlow, ABattlePlayedToVictoryPaysAndReturnsToTheWorld) {
  // This is one group of two stacks, not two groups, as the size check below confirms.
  pool("Slime:2 Slime:3");
  const std::int64_t hearts = player()->getHearts(), xp = player()->getCurXP();
  const UnitPtr valkyrie = player()->getBattleParty().at(1);
  enterBattle();
  EXPECT_EQ(worldData().currentBattle, battle);
  EXPECT_EQ(battle->parent(), platform::stage().get());  // outside the scene's view
  EXPECT_EQ(platform::getScene("battleScene")->view()->numChildren(), 0);
  ASSERT_EQ(bs::enemies().size(), 2u);
  EXPECT_EQ(bs::enemies()[0]->dump(), "Slime\t2");

  int frames = 0;
  // The enemy list is dropped when the battle is won, which ends the loop. The frame limit turns a
  // battle that never ends into a failure instead of a hang.
  for (; BattleInspect::enemies(*battle) && frames < 3000; ++frames) {
    app.frames(1);
    orderAttacks();
  }
  ASSERT_FALSE(BattleInspect::enemies(*battle)) << "not won after " << frames << " frames";
  // Winning does not set the outcome yet; it stays empty until the victory box has been tapped
  // through.
  EXPECT_FALSE(battle->getOutcome());
  app.frames(5);
  EXPECT_EQ(platform::currentSceneName(), "battleScene");
  EXPECT_EQ(BattleInspect::victoryText(*battle)->text(), "Victory!");
  // The first tap swaps the text for the reward and the second closes the box, which is when the
  // outcome is set and the player is paid.
  app.tap(240, 290);
  EXPECT_EQ(BattleInspect::victoryText(*battle)->text(), "You get 2 hearts and 10 XP!");
  app.tap(240, 290);
  EXPECT_EQ(battle->getOutcome(), "victory");
  EXPECT_EQ(player()->getHearts(), hearts + 2);
  EXPECT_EQ(player()->getCurXP(), xp + 10);
  EXPECT_EQ(player()->getBattleParty().at(1), valkyrie);  // the living keep their slots
  for (const auto& [slot, u] : player()->getBattleParty()) EXPECT_FALSE(u->isDead()) << slot;

  app.frames(1);
  EXPECT_EQ(worldEntries, 0);  // the battle runs on under the darkening cover
  EXPECT_EQ(worldData().currentBattle, battle);
  // The first 260 brings the change past the point where the world is entered, and the second lets
  // it finish. The battle is let go only by then.
  app.advance(260);
  EXPECT_EQ(worldEntries, 1);
  app.advance(260);
  EXPECT_EQ(platform::currentSceneName(), "world");
  EXPECT_FALSE(worldData().currentBattle);
  EXPECT_TRUE(battle->removed());
  app.frames(5);
  EXPECT_EQ(worldEntries, 1);  // asked for once
}

// The battle is lost in its first frame, while the fade into it still runs and refuses every
// request; the defeat screen follows once that change is over.
TEST_F(SceneFlow, ABattleLostDuringItsFadeInStillReachesTheDefeatScreen) {
  // A reference, so emptying it empties the player's own party. With no stack alive the battle is
  // lost as soon as it is checked.
  Player::Party& party = player()->getBattleParty();
  for (auto& [slot, u] : party) u->cleanup();
  party.clear();
  pool("Troll:2");
  ASSERT_TRUE(ui::fadeTo("battleScene"));
  // The battle starts at the fade's black midpoint and is lost in its first frames, while the
  // fade in still runs.
  for (int f = 0; f < 30 && !bs::battle(); ++f) app.frames(1);
  battle = bs::battle();
  ASSERT_TRUE(battle);
  app.frames(2);
  ASSERT_EQ(battle->getOutcome(), "defeat");
  EXPECT_TRUE(platform::sceneTransitionRunning());
  EXPECT_EQ(platform::currentSceneName(), "battleScene");
  app.advance(600);  // the fade in ends, the fade out to the defeat screen runs
  EXPECT_TRUE(platform::sceneTransitionRunning());
  app.advance(600);
  EXPECT_EQ(platform::currentSceneName(), "defeat");
  EXPECT_FALSE(platform::sceneTransitionRunning());
  // The scene has to wait for the running change rather than ask during it; a request made too
  // early would be ignored with this line.
  EXPECT_FALSE(app.printed("\"defeat\" ignored"));
  ASSERT_TRUE(defeat::exitButton());
  EXPECT_TRUE(defeat::exitButton()->isOnStage());
}

TEST_F(SceneFlow, BattleScreenLooksRight) {
  Player::Party& party = player()->getBattleParty();
  party[3] = Unit::create("DemonMother", 5);
  pool("Slime:4, Goblin:2, Skeleton:1");
  enterBattle();
  const UnitPtr valkyrie = party.at(1);
  // Charging takes a varying number of frames, so the loop waits for readiness up to a limit, and
  // the assertion after it reports a stack that never got there.
  for (int i = 0; i < 200 && !UnitInspect::actionReady(*valkyrie); ++i) app.frames(1);
  ASSERT_TRUE(UnitInspect::actionReady(*valkyrie));
  // The first tap lands inside the stack and brings up its buttons; the second, 32 units to its
  // left, hits the first action and marks the targets.
  app.tap(valkyrie->x + 16, valkyrie->y + 16);
  app.tap(valkyrie->x - 32, valkyrie->y);
  ASSERT_EQ(BattleInspect::targets(*battle).size(), 3u);
  app.frames(1);
  EXPECT_TRUE(app.matchesGolden("battle"));
}

TEST_F(SceneFlow, LeavingAnUnfinishedBattleLetsGoOfTheParty) {
  pool("Slime:1");
  enterBattle();
  app.frames(3);
  const UnitPtr valkyrie = player()->getBattleParty().at(1);
  // The bar is held here because the unit lets go of it on leaving, and the test still has to ask
  // whether it was removed.
  const auto bar = UnitInspect::timebar(*valkyrie);
  ASSERT_TRUE(bar);
  ASSERT_TRUE(platform::gotoScene("victory"));
  EXPECT_TRUE(bar->removed());
  EXPECT_FALSE(valkyrie->hasEventListener("displayActions"));
  EXPECT_FALSE(worldData().currentBattle);
  EXPECT_FALSE(bs::battle());
  EXPECT_EQ(player()->getBattleParty().size(), 2u);
}

TEST_F(SceneFlow, TheNextBattleShowsTheSameStacksAlive) {
  pool("Slime:1");
  const UnitPtr valkyrie = player()->getBattleParty().at(1);
  // The second round is the real check: the same unit object went through the clean-up of the
  // first battle and must get its animation and its place on the stage back.
  for (int round = 0; round < 2; ++round) {
    enterBattle();
    app.frames(2);
    ASSERT_TRUE(UnitInspect::animation(*valkyrie)) << round;
    EXPECT_TRUE(UnitInspect::animation(*valkyrie)->isPlaying()) << round;
    EXPECT_FALSE(valkyrie->removed()) << round;
    (*BattleInspect::enemies(*battle))[0]->die();
    app.frames(1);
    app.tap(240, 290);
    app.tap(240, 290);
    app.frames(1);
    // Long enough for both halves of the scene change, so the next round starts from the world.
    app.advance(520);
    ASSERT_EQ(platform::currentSceneName(), "world") << round;
  }
}

}  // namespace
