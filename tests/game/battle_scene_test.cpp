// The battle scene, the defeat scene and the victory scene: the enemy group drawn from the
// map's pool, battles played headless with the shipped catalogue, and the screens they show.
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
#include "support/harness.hpp"

namespace {

namespace bs = battleScene;

// ---- the enemy group, on the small test catalogue -----------------------------------------

using EnemyGroup = GameFixture;

TEST(GroupText, Tokens) {
  using T = bs::GroupToken;
  // A token is a run of letters, a colon and a run of digits, found anywhere in the text; what
  // lies around it is skipped. Without letters or digits there is no token. A count of 0 is kept
  // at this stage and dropped later, when the stacks are made. Counts too long for an integer come
  // back as maxGroupSoldiers.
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
  // With one group the draw can give nothing but 1, and |1 - 1| + 1 is 1, so the test needs no
  // seed.
  worldData().enemyPool = std::map<int, std::string>{{1, "Archer:3, FireGolem:1"}};
  worldData().enemyPoolLength = 1;
  worldData().lastEnemyGroup = 1;
  auto list = bs::getBattleEnemies();
  ASSERT_EQ(list.size(), 2u);
  // dump() gives the kind, a tab and the count.
  EXPECT_EQ(list[0]->dump(), "Archer\t3");
  EXPECT_EQ(list[1]->dump(), "FireGolem\t1");
}

TEST_F(EnemyGroup, BadGroupsGiveFewerOrNoEnemies) {
  struct Case {
    // nullopt stands for a map that never set a pool, which must end the same way as an empty one.
    std::optional<std::map<int, std::string>> pool;
    std::optional<int> length, last;
    std::vector<std::string> stacks;
    // An empty string means that no particular line is expected; the stacks are still compared.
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
    // The reset also drops the database, so it is opened again before kinds are looked up.
    resetWorldData();
    worldData().db = platform::Database::open(root() / "gale.db");
    worldData().enemyPool = c.pool;
    worldData().enemyPoolLength = c.length;
    worldData().lastEnemyGroup = c.last;
    // Cleared after the setup, so the expected line has to come from drawing the group.
    lines.clear();
    std::vector<std::string> got;
    for (const auto& u : bs::getBattleEnemies()) got.push_back(u->dump());
    EXPECT_EQ(got, c.stacks) << c.line;
    if (*c.line) {
      EXPECT_TRUE(printed(c.line)) << c.line;
    }
  }
}

// The group number is |r - lastEnemyGroup| + 1 for the one draw r from 1 to the pool's length.
TEST_F(EnemyGroup, DrawIsUniformOverTheGroups) {
  // Group n holds n archers, so the size of the stack tells which group was drawn.
  worldData().enemyPool = std::map<int, std::string>{{1, "Archer:1"}, {2, "Archer:2"}, {3, "Archer:3"}};
  worldData().enemyPoolLength = 3;
  // The two values turn the mapping round: with last 3, r = 1 gives group 3 and r = 3 gives group
  // 1, while with last 1 the group equals r.
  for (int last : {3, 1}) {
    worldData().lastEnemyGroup = last;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      // The same seed is set twice: once to learn the draw, once to let getBattleEnemies repeat
      // it. This works as long as the function takes this draw before any other.
      platform::seedRandom(seed);
      const int r = platform::random(1, 3);
      platform::seedRandom(seed);
      auto list = bs::getBattleEnemies();
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0]->getArmySize(), std::abs(r - last) + 1) << seed;
    }
  }
  worldData().lastEnemyGroup = 3;
  // A fixed seed makes the counts below repeatable. The spread of such a count is about 12, so the
  // bounds of 50 either way are wide.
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

class SceneFlow : public ::testing::Test {
 protected:
  // Old scenes, stage and world data go first, since they are shared by the whole process. The
  // database has to be open before the player is made, because Unit::create looks its kind up
  // there.
  void SetUp() override {
    platform::resetScenes();
    platform::resetStage();
    resetWorldData();
    worldData().db = platform::Database::open(std::filesystem::path(harness::buildDir()) / "assets" / "gale.db");
    ASSERT_TRUE(worldData().db);
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    platform::setPurgeOnSceneChange(true);
    bs::registerScene();
    defeat::registerScene();
    victory::registerScene();
    // A stand-in for the world map, which only counts its entries.
    platform::registerScene("world", [this](platform::Scene& s) {
      s.addEventListener("create", [this](platform::Event&) {
        ++worldEntries;
        return true;
      });
    });
  }
  // Drops the global state before the fixture goes. The listener of the "world" scene captures
  // this fixture, so it must not outlive it.
  void TearDown() override {
    platform::setFontResolver(nullptr);
    platform::resetScenes();
    platform::resetStage();
    player().reset();
    resetWorldData();
  }

  // Makes group the whole pool, so the draw always picks it and the enemies are known in advance.
  static void pool(const char* group) {
    worldData().enemyPool = std::map<int, std::string>{{1, group}};
    worldData().enemyPoolLength = 1;
    worldData().lastEnemyGroup = 1;
  }

  // Enters without a fade, so the battle exists as soon as this returns. The member keeps the
  // battle alive, which lets a test look at it after the scene has let go of it.
  void enterBattle() {
    ASSERT_TRUE(platform::gotoScene("battleScene"));
    ASSERT_TRUE(bs::battle());
    battle = bs::battle();
  }

  // Orders every ready party stack to attack the first living enemy, as a player would: touch
  // the stack, release its first action button, touch the enemy.
  void orderAttacks() {
    // The enemy list is gone once the battle is won, and there is nobody left to attack.
    if (!BattleInspect::enemies(*battle)) return;
    for (auto& [slot, u] : player()->getBattleParty()) {
      // A stack whose bar is still filling takes no order; the caller asks again after the next
      // frame.
      if (!u || u->isDead() || !UnitInspect::actionReady(*u)) continue;
      UnitPtr target;
      // The loop has no break, so the last living enemy in the list becomes the target.
      for (const auto& e : *BattleInspect::enemies(*battle))
        if (!e->isDead()) target = e;
      // The enemies can all be dead while the list is still there.
      if (!target) return;
      // Adding 16 puts the touch inside the picture rather than on its corner; the action button
      // stands 32 to the left of the stack.
      app.tap(u->x + 16, u->y + 16);
      app.tap(u->x - 32, u->y);
      app.tap(target->x + 16, target->y + 16);
    }
  }

  harness::Platform app;
  BattlePtr battle;
  int worldEntries = 0;
};

TEST_F(SceneFlow, ABattlePlayedToVictoryPaysAndReturnsToTheWorld) {
  pool("Slime:2 Slime:3");
  // The rewards are checked as differences, so the test does not depend on what a new player owns.
  const std::int64_t hearts = player()->getHearts(), xp = player()->getCurXP();
  const UnitPtr valkyrie = player()->getBattleParty().at(1);
  enterBattle();
  EXPECT_EQ(worldData().currentBattle, battle);
  EXPECT_EQ(battle->parent(), platform::stage().get());  // outside the scene's view
  EXPECT_EQ(platform::getScene("battleScene")->view()->numChildren(), 0);
  ASSERT_EQ(bs::enemies().size(), 2u);
  EXPECT_EQ(bs::enemies()[0]->dump(), "Slime\t2");

  int frames = 0;
  // The limit of 3000 frames turns a battle that never ends into a failure instead of a hang.
  for (; BattleInspect::enemies(*battle) && frames < 3000; ++frames) {
    app.frames(1);
    orderAttacks();
  }
  ASSERT_FALSE(BattleInspect::enemies(*battle)) << "not won after " << frames << " frames";
  // Winning and finishing are two steps: the enemies are gone, but the outcome stays unset until
  // the player has tapped through both messages.
  EXPECT_FALSE(battle->getOutcome());
  app.frames(5);
  EXPECT_EQ(platform::currentSceneName(), "battleScene");
  EXPECT_EQ(BattleInspect::victoryText(*battle)->text(), "Victory!");
  // The first tap replaces the title with the rewards, the second closes them and sets the
  // outcome.
  app.tap(240, 290);
  EXPECT_EQ(BattleInspect::victoryText(*battle)->text(), "You get 2 hearts and 10 XP!");
  app.tap(240, 290);
  EXPECT_EQ(battle->getOutcome(), "victory");
  EXPECT_EQ(player()->getHearts(), hearts + 2);
  EXPECT_EQ(player()->getCurXP(), xp + 10);
  // The pointer is compared, so a new stack of the same kind in slot 1 would fail.
  EXPECT_EQ(player()->getBattleParty().at(1), valkyrie);  // the living keep their slots
  for (const auto& [slot, u] : player()->getBattleParty()) EXPECT_FALSE(u->isDead()) << slot;

  app.frames(1);
  EXPECT_EQ(worldEntries, 0);  // the battle runs on under the darkening cover
  EXPECT_EQ(worldData().currentBattle, battle);
  // The fade has two halves. 260 gets past the first, at whose black end the world is created, and
  // another 260 completes the change and lets the battle go.
  app.advance(260);
  EXPECT_EQ(worldEntries, 1);
  app.advance(260);
  EXPECT_EQ(platform::currentSceneName(), "world");
  EXPECT_FALSE(worldData().currentBattle);
  EXPECT_TRUE(battle->removed());
  app.frames(5);
  EXPECT_EQ(worldEntries, 1);  // asked for once
}

TEST_F(SceneFlow, ADefeatLeadsToTheDefeatScreenAndItsExitStartsAgain) {
  // A reference to the player's own party, so the changes below decide who fights.
  Player::Party& party = player()->getBattleParty();
  // The stacks are cleaned up before the map drops them.
  for (auto& [slot, u] : party) u->cleanup();
  party.clear();
  party[1] = Unit::create("Archer", 1);
  // The location and the previous map are set so that the exit has something to clear; without
  // them the checks near the end would prove nothing.
  player()->setLastLocation(5, 6);
  worldData().prevMap = "humanKingdom";
  pool("Troll:2");
  const std::int64_t hearts = player()->getHearts(), xp = player()->getCurXP();
  enterBattle();
  int frames = 0;
  // No orders are given, so the single archer does nothing against the trolls and the battle is
  // lost.
  for (; !battle->getOutcome() && frames < 1000; ++frames) app.frames(1);
  ASSERT_EQ(battle->getOutcome(), "defeat");
  // The record's defeat follows in the same frame: every stack is gone.
  EXPECT_TRUE(player()->getBattleParty().empty());
  EXPECT_TRUE(player()->getReserves().empty());
  // 520 covers both halves of the fade, so the defeat scene is fully shown.
  app.advance(520);
  ASSERT_EQ(platform::currentSceneName(), "defeat");
  EXPECT_FALSE(worldData().currentBattle);
  // The printed line is 288 and 256 run together, the point that is tapped below to leave.
  EXPECT_TRUE(app.printed("288256"));
  const platform::TextPtr title = harness::findText("DEFEAT!");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->x, 160);
  EXPECT_EQ(title->y, 24);
  EXPECT_EQ(title->fontSize(), 24);
  EXPECT_TRUE(app.matchesGolden("defeat"));

  // Held here so that its removal can be checked after the scene has given it up.
  const platform::ButtonPtr exitButton = defeat::exitButton();
  app.tap(288, 256);
  ASSERT_EQ(player()->getBattleParty().size(), 1u);
  EXPECT_EQ(player()->getBattleParty().at(1)->dump(), "Valkyrie\t1");  // as many as the level
  EXPECT_TRUE(player()->getReserves().empty());
  // A defeat costs the stacks, while hearts and XP stay as they were before the battle.
  EXPECT_EQ(player()->getHearts(), hearts);
  EXPECT_EQ(player()->getCurXP(), xp);
  EXPECT_EQ(player()->getLevel(), 1);
  EXPECT_FALSE(worldData().prevMap);
  EXPECT_EQ(worldData().nextMap, "kingdom");
  EXPECT_FALSE(PlayerInspect::lastLocX(*player()));
  EXPECT_FALSE(PlayerInspect::lastLocY(*player()));
  // The player is already restored at the tap; the world follows at the middle of the fade.
  EXPECT_EQ(worldEntries, 0);
  app.advance(260);
  EXPECT_EQ(worldEntries, 1);
  EXPECT_TRUE(exitButton->removed());
  EXPECT_FALSE(defeat::exitButton());
}

// The battle is lost in its first frame, while the fade into it still runs and refuses every
// request; the defeat screen follows once that change is over.
TEST_F(SceneFlow, ABattleLostDuringItsFadeInStillReachesTheDefeatScreen) {
  Player::Party& party = player()->getBattleParty();
  for (auto& [slot, u] : party) u->cleanup();
  // With no stack left, the battle is lost without a single blow.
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
  // A scene request made during the running change would have been refused with this line, so its
  // absence shows that the battle waited.
  EXPECT_FALSE(app.printed("\"defeat\" ignored"));
  ASSERT_TRUE(defeat::exitButton());
  EXPECT_TRUE(defeat::exitButton()->isOnStage());
}

TEST_F(SceneFlow, DefeatExitByFaction) {
  struct Case {
    const char* faction;
    const char* kind;
  } cases[] = {{"Human", "Valkyrie"}, {"Imp", "Archer"}, {"Golem", "CogGolem"}};
  for (const auto& c : cases) {
    player() = Player::create(c.faction, Unit::create(c.kind, 20));
    player()->rewardXP(100);  // level 2
    // defeated() takes the stacks away first, and the handler then rebuilds the party. It is
    // called directly, so no defeat scene has to be open.
    player()->defeated();
    platform::Event e("release");
    EXPECT_TRUE(defeat::onExitBtnRelease(e));
    ASSERT_EQ(player()->getBattleParty().size(), 1u);
    EXPECT_EQ(player()->getBattleParty().at(1)->dump(), std::string(c.kind) + "\t2") << c.faction;
  }
  // An unknown faction gives an empty kind rather than falling back to one of the others.
  EXPECT_EQ(defeat::starterKind("Elf"), "");
}

TEST_F(SceneFlow, BattleScreenLooksRight) {
  Player::Party& party = player()->getBattleParty();
  // Slots 1 and 2 are already filled, so the screen shows three party stacks against three
  // enemies.
  party[3] = Unit::create("DemonMother", 5);
  pool("Slime:4, Goblin:2, Skeleton:1");
  enterBattle();
  const UnitPtr valkyrie = party.at(1);
  // The loop ends when the stack is ready, or after 200 frames, in which case the next assertion
  // fails.
  for (int i = 0; i < 200 && !UnitInspect::actionReady(*valkyrie); ++i) app.frames(1);
  ASSERT_TRUE(UnitInspect::actionReady(*valkyrie));
  app.tap(valkyrie->x + 16, valkyrie->y + 16);
  app.tap(valkyrie->x - 32, valkyrie->y);
  // One target per enemy stack, so the screen is compared while the player is choosing whom to
  // attack.
  ASSERT_EQ(BattleInspect::targets(*battle).size(), 3u);
  app.frames(1);
  EXPECT_TRUE(app.matchesGolden("battle"));
}

TEST_F(SceneFlow, VictorySceneLeadsIntoABattle) {
  ASSERT_TRUE(platform::gotoScene("victory"));
  const platform::GroupPtr view = platform::getScene("victory")->view();
  // The indexes below rely on this order: background, title, button, heart. The cast on child 1 is
  // unchecked, so moving the title would break more than the comparison.
  ASSERT_EQ(view->numChildren(), 4);
  EXPECT_EQ(view->child(0)->width(), 480);
  EXPECT_EQ(view->child(0)->height(), 320);
  EXPECT_EQ(static_cast<platform::Text&>(*view->child(1)).text(), "VICTORY!");
  EXPECT_EQ(view->child(1)->x, 160);
  // The centre is computed from the bounds, so the check holds wherever the object's own origin
  // lies. The button's centre is also the point tapped later.
  const platform::Bounds button = view->child(2)->contentBounds();
  const platform::Bounds heart = view->child(3)->contentBounds();
  EXPECT_DOUBLE_EQ((button.xMin + button.xMax) / 2, 384);
  EXPECT_DOUBLE_EQ((button.yMin + button.yMax) / 2, 288);
  EXPECT_DOUBLE_EQ((heart.xMin + heart.xMax) / 2, 144);
  EXPECT_DOUBLE_EQ((heart.yMin + heart.yMax) / 2, 100);
  EXPECT_EQ(heart.width(), 32);
  app.frames(1);
  // No pool on this map: the battle that follows has no enemies and is won at once.
  app.tap(384, 288);
  app.advance(520);
  ASSERT_EQ(platform::currentSceneName(), "battleScene");
  EXPECT_TRUE(app.printed("the map has no enemy groups"));
  app.frames(1);
  ASSERT_TRUE(bs::battle());
  // The missing enemy list means the battle was won in its first frame, and with nobody beaten it
  // pays no hearts.
  EXPECT_FALSE(BattleInspect::enemies(*bs::battle()));
  EXPECT_EQ(BattleInspect::hearts(*bs::battle()), 0);
}

TEST_F(SceneFlow, LeavingAnUnfinishedBattleLetsGoOfTheParty) {
  pool("Slime:1");
  enterBattle();
  app.frames(3);
  const UnitPtr valkyrie = player()->getBattleParty().at(1);
  // The bar is held here because the stack may let go of it when the scene is left, and its
  // removal has to be checked after that.
  const auto bar = UnitInspect::timebar(*valkyrie);
  ASSERT_TRUE(bar);
  ASSERT_TRUE(platform::gotoScene("victory"));
  EXPECT_TRUE(bar->removed());
  // The party outlives the battle, so a listener left behind would still be on the stack when the
  // next battle adds its own.
  EXPECT_FALSE(valkyrie->hasEventListener("displayActions"));
  EXPECT_FALSE(worldData().currentBattle);
  EXPECT_FALSE(bs::battle());
  // Leaving early is no defeat: both starting stacks remain.
  EXPECT_EQ(player()->getBattleParty().size(), 2u);
}

TEST_F(SceneFlow, TheNextBattleShowsTheSameStacksAlive) {
  pool("Slime:1");
  const UnitPtr valkyrie = player()->getBattleParty().at(1);
  // The second round is the real check: the same Valkyrie has been through the end of a battle and
  // must be shown and animated again.
  for (int round = 0; round < 2; ++round) {
    enterBattle();
    app.frames(2);
    ASSERT_TRUE(UnitInspect::animation(*valkyrie)) << round;
    EXPECT_TRUE(UnitInspect::animation(*valkyrie)->isPlaying()) << round;
    EXPECT_FALSE(valkyrie->removed()) << round;
    (*BattleInspect::enemies(*battle))[0]->die();
    // One frame lets the battle notice that its only enemy is dead; the two taps then go through
    // the messages, as after a played victory.
    app.frames(1);
    app.tap(240, 290);
    app.tap(240, 290);
    app.frames(1);
    // Long enough for both halves of the fade, so the next round starts from the world with no
    // change running.
    app.advance(520);
    ASSERT_EQ(platform::currentSceneName(), "world") << round;
  }
}

}  // namespace
