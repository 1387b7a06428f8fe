// The faction choice as a new user meets it: tabs, help text, stars and "Select Faction".
#include <unistd.h>

#include <filesystem>

#include "game/font.hpp"
#include "game/new_player_scene.hpp"
#include "game/new_player_scene_inspect.hpp"
#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"
#include "menu_fixture.hpp"
#include "platform/database.hpp"
#include "platform/files.hpp"
#include "platform/scenes.hpp"
#include "support/harness.hpp"

namespace {

namespace nps = new_player_scene;

// Registers only the faction choice, not the game's other scenes, so "world" exists only in a test
// that adds it. That lets one test press "Select Faction" repeatedly without leaving the screen.
class FactionChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture::freshGame());
    // The scene itself makes the player, so each test starts without one.
    player().reset();
    platform::setPurgeOnSceneChange(true);
    nps::registerScene();
    ASSERT_TRUE(platform::gotoScene("new_player_scene"));
    app.frames(2);
  }
  void TearDown() override { fixture::forgetGame(); }

  // Taps the middle of a faction's tab.
  void pressTab(int index) {
    // Tabs count from 1: "Human", "Imp", "Golem".
    const platform::Bounds b = nps::view().tabBar->tab(index)->contentBounds();
    app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    app.frames(1);
  }

  // Stars left of lateStarX, and the others.
  std::pair<int, int> rating() const {
    // A star exactly at lateStarX counts as late, because the first late star stands there. For
    // "Golem" one star lies left of it and five do not, which gives {1, 5}.
    int early = 0, late = 0;
    for (const auto& s : nps::view().stars) (s->x < nps::view().lateStarX ? early : late)++;
    return {early, late};
  }

  harness::Platform app;
};

// Before a tab is pressed the button and the stars are parked at -1000, off the screen. The tab
// bar already marks its second tab, but that is only its look: no selection is stored, so nothing
// can be confirmed yet.
TEST_F(FactionChoice, StartsWithNothingChosenAndTheButtonOutOfReach) {
  const auto& v = nps::view();
  EXPECT_EQ(platform::currentSceneName(), "new_player_scene");
  EXPECT_FALSE(v.selection);
  EXPECT_EQ(v.tabBar->selectedIndex(), 2);  // "Imps" looks selected
  EXPECT_EQ(v.button->x, -1000);
  EXPECT_EQ(v.button->y, -1000);
  EXPECT_EQ(v.rating->x, -1000);
  EXPECT_EQ(v.rating->parent(), platform::stage().get());  // not in the view
  // rfind with position 0 tests for a prefix, so the rest of the help text may change freely.
  EXPECT_EQ(v.helpText->text().rfind("Select your starting faction\nYour starting faction", 0), 0u);
  EXPECT_EQ(v.helpText->x, 48);
  EXPECT_EQ(v.helpText->y, 72);
  EXPECT_EQ(v.helpText->boxWidth(), 480 - 96);
  EXPECT_EQ(v.helpText->fontSize(), 18);
  EXPECT_EQ(v.tabBar->y, 320 - 128);
  const platform::Bounds early = harness::findText("Early Game:")->contentBounds();
  // The stars follow the measured width of the label, with a gap of 8, so the expected place is
  // worked out from the label instead of being fixed.
  EXPECT_DOUBLE_EQ(v.starX, 40 + early.width() + 8);
  // The stars start 3 : 3.
  EXPECT_EQ(v.stars[0]->x, v.starX);
  EXPECT_EQ(v.stars[3]->x, v.lateStarX);
  EXPECT_EQ(v.stars[5]->y, 50);
  EXPECT_EQ(v.stars[5]->width(), 16);
  app.tap(416, 198);  // where the button goes once a tab is pressed
  // The tap hits nothing, as the button is still parked, and so no player is made.
  EXPECT_FALSE(player());
}

// A press sets the selection, rewrites the text, deals the six stars out between early and late
// and brings the parked parts on screen. "Golem" comes both first and last, so stars have to move
// from early to late and back again.
TEST_F(FactionChoice, TabsSwitchTheHelpTextAndTheStars) {
  struct Case {
    int tab;
    const char* faction;
    const char* description;
    std::pair<int, int> stars;
  } cases[] = {
      {3, "Golem", "Golems are weak early on, but they gain immense strength later on", {1, 5}},
      {1, "Human", "Humans are strong early on but are weaker late in the game", {4, 2}},
      {2, "Imp", "Imps are evenly balanced in the early and late game", {3, 3}},
      {3, "Golem", "Golems are weak early on, but they gain immense strength later on", {1, 5}},
  };
  for (const auto& c : cases) {
    pressTab(c.tab);
    const auto& v = nps::view();
    ASSERT_TRUE(v.selection);
    EXPECT_EQ(*v.selection, c.faction);
    EXPECT_EQ(v.helpText->text(), std::string(c.faction) + "\n\n" + c.description);
    EXPECT_EQ(rating(), c.stars) << c.faction;
    // Every faction has at least one early star, so the first star never leaves its place.
    EXPECT_EQ(v.stars[0]->x, v.starX);
    EXPECT_EQ(v.rating->x, 0);
    EXPECT_DOUBLE_EQ(v.button->x, 480 - 64);
    // 320 * 0.67 - 16 = 198.4, which is why the other tests tap the button at 416, 198.
    EXPECT_DOUBLE_EQ(v.button->y, 320 * 0.67 - 16);
  }
}

// Each faction gets 20 of its own kind in slot 1 and "Archer" 2 in slot 2, so "Imp" starts with
// two stacks of one kind.
TEST_F(FactionChoice, SelectFactionMakesThePlayerWithTheStartingArmy) {
  struct Case {
    int tab;
    const char* faction;
    const char* kind;
  } cases[] = {{1, "Human", "Valkyrie"}, {2, "Imp", "Archer"}, {3, "Golem", "CogGolem"}};
  for (const auto& c : cases) {
    player().reset();
    // Set to something first, so that the check below proves the button clears it.
    worldData().prevMap = "somewhere";
    pressTab(c.tab);
    app.tap(416, 198);  // the button's centre
    app.frames(1);
    ASSERT_TRUE(player()) << c.faction;
    EXPECT_EQ(player()->getFaction(), c.faction);
    // A stack's dump is its name, a tab and its size.
    EXPECT_EQ(player()->getBattleParty().at(1)->dump(), std::string(c.kind) + "\t20");
    EXPECT_EQ(player()->getBattleParty().at(2)->dump(), "Archer\t2");
    EXPECT_EQ(player()->getReserves().size(), 10u);
    EXPECT_FALSE(worldData().prevMap);
    EXPECT_EQ(worldData().nextMap, "humanKingdom");
    // No world scene yet: the change is refused with a line and the choice stays on screen.
    EXPECT_EQ(platform::currentSceneName(), "new_player_scene");
  }
}

// The stars hang on the stage and not in the scene's view, so the scene has to remove them itself.
// They must stay while the screen fades out and be gone once the next scene is created at the
// black midpoint.
TEST_F(FactionChoice, LeavingForTheWorldFadesAndRemovesWhatLivesOnTheStage) {
  bool worldCreated = false;
  platform::registerScene("world", [&](platform::Scene& s) {
    s.addEventListener("create", [&](platform::Event&) {
      worldCreated = true;
      return true;
    });
  });
  pressTab(2);
  // Held by the test, so that removed() can still be asked after the scene has let go of them.
  const platform::GroupPtr rating = nps::view().rating;
  const platform::ButtonPtr button = nps::view().button;
  app.tap(416, 198);
  EXPECT_TRUE(platform::sceneTransitionRunning());
  EXPECT_FALSE(worldCreated);
  EXPECT_FALSE(rating->removed());
  app.advance(260);  // the black midpoint
  EXPECT_TRUE(worldCreated);
  EXPECT_TRUE(rating->removed());
  EXPECT_TRUE(button->removed());
  EXPECT_TRUE(platform::sceneTransitionRunning());
  // The two steps of 260 ms together outlast the whole change, while the first alone only passes
  // its middle.
  app.advance(260);
  EXPECT_FALSE(platform::sceneTransitionRunning());
  EXPECT_EQ(platform::currentSceneName(), "world");
}

TEST_F(FactionChoice, LooksRight) {
  pressTab(2);
  app.advance(200);
  EXPECT_TRUE(app.matchesGolden("faction_choice"));
}

// The whole road of a new user: title, "Play Now", the three tabs, "Select Faction".
TEST(NewUser, FromTheTitleToTheStartingArmy) {
  namespace fs = std::filesystem;
  // The process id keeps runs side by side out of each other's directory.
  const fs::path docs = fs::temp_directory_path() / ("gale-newuser-" + std::to_string(::getpid()));
  fs::remove_all(docs);
  fs::create_directories(docs);
  // Set before the game starts, so that it works on an empty Documents directory as for a new
  // user, and not on a real one.
  platform::setDirectory(platform::Dir::Documents, docs);
  {
    // Lives in its own block, so the platform is gone before the directory is reset and deleted
    // below.
    harness::Platform app;
    platform::resetScenes();
    resetWorldData();
    player().reset();
    game::startUp();
    app.frames(1);
    ASSERT_EQ(platform::currentSceneName(), "menu");
    app.tap(240, 210);  // "Play Now"
    // Long enough for the change from the title to end, so that the taps reach the new scene.
    app.advance(520);
    ASSERT_EQ(platform::currentSceneName(), "new_player_scene");
    const auto& v = nps::view();
    struct Case {
      // Three tabs share the width of 480, each 160 wide, so their middles are 80, 240 and 400.
      // "Imp" comes last because the last tab pressed decides the player made below.
      double x;  // the middle of the tab
      const char* faction;
      int early, late;
    } cases[] = {{80, "Human", 4, 2}, {400, "Golem", 1, 5}, {240, "Imp", 3, 3}};
    for (const auto& c : cases) {
      app.tap(c.x, 256);
      EXPECT_EQ(v.helpText->text().rfind(std::string(c.faction) + "\n\n", 0), 0u) << c.faction;
      int early = 0;
      // The comparison adds 1 for each early star; the late ones are the rest of the six.
      for (const auto& star : v.stars) early += star->x < v.lateStarX;
      EXPECT_EQ(early, c.early) << c.faction;
      EXPECT_EQ(6 - early, c.late) << c.faction;
    }
    app.tap(416, 198);  // "Select Faction"
    // No frame runs between the tap and this check: the player is made while the tap is handled.
    ASSERT_TRUE(player());
    EXPECT_EQ(player()->getFaction(), "Imp");
    EXPECT_EQ(player()->getBattleParty().at(1)->dump(), "Archer\t20");
    EXPECT_TRUE(player()->getBattleParty().at(1)->valid());
    EXPECT_EQ(worldData().nextMap, "humanKingdom");
    platform::resetScenes();
    resetWorldData();
    player().reset();
  }
  platform::setDirectory(platform::Dir::Documents, {});
  fs::remove_all(docs);
}

}  // namespace
