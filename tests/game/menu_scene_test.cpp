// The army menu: the view built from the record, the two-touch rules on slots, the overlays it
// opens and the rebuild when they end, and its stacks surviving its teardown.
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "game/battle_scene.hpp"
#include "game/battle_scene_inspect.hpp"
#include "game/menu_scene.hpp"
#include "game/menu_scene_inspect.hpp"
#include "game/split_unit_scene.hpp"
#include "game/split_unit_scene_inspect.hpp"
#include "game/unit_info_scene.hpp"
#include "game/unit_info_scene_inspect.hpp"
#include "game/unit_inspect.hpp"
#include "enemy_pool_fixture.hpp"
#include "menu_fixture.hpp"
#include "game/unit_shop_scene.hpp"
#include "game/unit_shop_scene_inspect.hpp"
#include "platform/input.hpp"
#include "world_fixture.hpp"

namespace {

namespace ms = menuScene;

// Writes the party as "slot:kind size", such as "1:Valkyrie 20,3:Archer 5". A slot without an
// entry is left out, so the slot number has to be part of the text; an entry with a null stack
// would show as "none".
std::string partyText() {
  std::string out;
  for (const auto& [pos, u] : player()->getBattleParty()) {
    if (!out.empty()) out += ",";
    out += std::to_string(pos) + ":" + (u ? u->getName() + " " + std::to_string(u->getArmySize()) : "none");
  }
  return out;
}

// Reserves have no slot numbers in the text because they have no gaps: a stack's place in the list
// is its position in the strip.
std::string reservesText() {
  std::string out;
  for (const auto& u : player()->getReserves()) {
    if (!out.empty()) out += ",";
    out += u ? u->getName() + " " + std::to_string(u->getArmySize()) : "none";
  }
  return out;
}

// The record's reserves as the new record has them, with replacements at 1-based positions.
std::string newReserves(std::map<int, std::string> changed = {}, int drop = 0, std::string append = {}) {
  std::vector<std::string> r = {"Archer 2", "DemonMother 50"};
  for (int i = 0; i < 7; ++i) r.push_back("Archer 2");
  r.push_back("FireGolem 2");
  // The changes come before the drop, so their positions count in the full list of ten. With {{3,
  // "Archer 4"}} and drop 1, the third stack becomes "Archer 4" and then moves up to second place
  // when the first one is erased. A drop of 0 removes nothing, as positions start at 1.
  for (auto& [pos, s] : changed) r[static_cast<std::size_t>(pos - 1)] = s;
  if (drop) r.erase(r.begin() + drop - 1);
  if (!append.empty()) r.push_back(append);
  std::string out;
  for (auto& s : r) out += (out.empty() ? "" : ",") + s;
  return out;
}

class ArmyMenu : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    open("menuScene");
  }

  // Gives a copy of the view as it is now. Moves and overlays rebuild the slots, so the tests call
  // this again for each check; a copy kept across a rebuild would still hold the old slots.
  ms::View v() const { return ms::view(); }

  // 'P' means the battle party and any other letter the reserves. Numbers start at 1 as on the
  // slots themselves, and a number outside the strip gives null, which tapSlot reports as a
  // failure.
  ms::PartySlotPtr slot(char strip, int number) const {
    const auto& list = strip == 'P' ? ms::view().battleSlots : ms::view().reserveSlots;
    return number >= 1 && number <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(number - 1)]
                                                                    : nullptr;
  }

  // Taps the slot's middle, scrolling the reserve strip first when the slot lies off screen.
  void tapSlot(char strip, int number) {
    ms::PartySlotPtr s = slot(strip, number);
    ASSERT_TRUE(s) << strip << number;
    if (strip == 'R') {
      const auto& sv = ms::view().scrollView;
      // Slots up to x = 200 need no scrolling: slot 1 at 48 gives min(0, 152) = 0. Slot 11 at
      // 691.2 gives -491.2, which brings it to 200 within the strip. The scroll takes no time, and
      // the bounds must be read after it, or the tap would land on the slot's old place.
      sv->scrollTo(std::min(0.0, 200 - s->x), 0);
    }
    const platform::Bounds b = s->contentBounds();
    app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2 + 4);
    app.frames(1);
  }

  void pressTab(int index) {
    const platform::Bounds b = ms::view().tabBar->tab(index)->contentBounds();
    app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    app.frames(1);
  }
};

TEST_F(ArmyMenu, ShowsThePartyAndTheReservesOfTheRecord) {
  ASSERT_EQ(v().battleSlots.size(), 5u);
  // The ten stacks of a new record and one blank slot at the end, which is where a stack can be
  // split into the reserves.
  ASSERT_EQ(v().reserveSlots.size(), 11u);
  for (int i = 1; i <= 5; ++i) {
    const ms::PartySlotPtr s = slot('P', i);
    EXPECT_EQ(s->getSlotNumber(), i);
    EXPECT_FALSE(s->isReserveSlot());
    EXPECT_EQ(s->x, (i - 1) * 96);
    EXPECT_EQ(s->y, 100);
    EXPECT_EQ(s->width(), 96);
    EXPECT_EQ(s->height(), 96);
    EXPECT_EQ(s->getContainedUnit() != nullptr, i <= 2) << i;
  }
  // The slot holds the record's own stack, not a copy, so the positions that the view sets can be
  // read through the record. A stack stands 24 in from its slot's edge: slot 2 starts at 96, its
  // stack at 120.
  EXPECT_EQ(slot('P', 1)->getContainedUnit(), player()->getBattleParty().at(1));
  EXPECT_EQ(player()->getBattleParty().at(1)->x, 24);
  EXPECT_EQ(player()->getBattleParty().at(2)->x, 120);
  EXPECT_EQ(player()->getBattleParty().at(2)->y, 132);
  for (int r = 1; r <= 11; ++r) {
    const ms::PartySlotPtr s = slot('R', r);
    EXPECT_TRUE(s->isReserveSlot());
    // Reserve slots follow one another without gaps after a margin of 48: slot 3 starts at 2 *
    // 64.32 + 48 = 176.64, and its stack 8 further on.
    EXPECT_DOUBLE_EQ(s->x, (r - 1) * 64.32 + 48);
    EXPECT_EQ(s->y, -8);
    EXPECT_DOUBLE_EQ(s->width(), 64.32);
    EXPECT_EQ(s->getContainedUnit() != nullptr, r <= 10) << r;
    if (r <= 10) {
      EXPECT_DOUBLE_EQ(s->getContainedUnit()->x, 8 + (r - 1) * 64.32 + 48);
    }
  }
  EXPECT_EQ(slot('R', 2)->getContainedUnit()->getName(), "DemonMother");
  EXPECT_TRUE(UnitInspect::animation(*player()->getBattleParty().at(1)));
  EXPECT_TRUE(UnitInspect::armySizeDisplay(*player()->getReserves().at(0)));
  EXPECT_TRUE(harness::findText("Battle Party"));
  EXPECT_TRUE(harness::findText("Reserves"));
  EXPECT_EQ(v().scrollView->x, -20);
  EXPECT_EQ(v().tabBar->selectedIndex(), 1);
}

TEST_F(ArmyMenu, ExitAsksForTheWorld) {
  registerWorld();
  app.tap(432, 304);
  app.advance(600);
  EXPECT_EQ(worldVisits, 1);
  EXPECT_EQ(platform::currentSceneName(), "world");
}

// The first touch selects and the second acts on the pair. Two stacks of one kind merge into the
// second slot, different kinds swap, an empty second slot opens the split, and the same slot twice
// opens the information. The party may never be left without a stack, so its last one can swap or
// take in a reserve but cannot merge away.
TEST_F(ArmyMenu, TwoTouchesOnSlots) {
  // The slots are named as slot() takes them, the strip's letter and a number from 1. The party
  // and reserves are the texts expected after both touches.
  struct Case {
    const char* name;
    char s1;
    int n1;
    char s2;
    int n2;
    std::string party, reserves, overlay;
    bool lone = false;           // the party holds only its "Archer" 2 in slot 2
    const char* line = nullptr;  // a refusal
  } cases[] = {
      {"a blank first slot does nothing", 'P', 4, 'P', 1, "1:Valkyrie 20,2:Archer 2", newReserves(), ""},
      {"party into reserve of its kind merges", 'P', 2, 'R', 1, "1:Valkyrie 20", newReserves({{1, "Archer 4"}}),
       ""},
      {"reserve into reserve closes up", 'R', 1, 'R', 3, "1:Valkyrie 20,2:Archer 2",
       newReserves({{3, "Archer 4"}}, 1), ""},
      {"reserve into party merges", 'R', 1, 'P', 2, "1:Valkyrie 20,2:Archer 4", newReserves({}, 1), ""},
      {"party and reserve swap", 'P', 1, 'R', 4, "1:Archer 2,2:Archer 2", newReserves({{4, "Valkyrie 20"}}), ""},
      {"reserve and party swap", 'R', 2, 'P', 1, "1:DemonMother 50,2:Archer 2", newReserves({{2, "Valkyrie 20"}}),
       ""},
      {"reserves swap", 'R', 2, 'R', 10, "1:Valkyrie 20,2:Archer 2",
       newReserves({{2, "FireGolem 2"}, {10, "DemonMother 50"}}), ""},
      {"party slots swap", 'P', 1, 'P', 2, "1:Archer 2,2:Valkyrie 20", newReserves(), ""},
      {"the same slot twice shows the stack", 'R', 2, 'R', 2, "1:Valkyrie 20,2:Archer 2", newReserves(),
       "unitInfoScene"},
      {"an empty slot second splits", 'P', 1, 'P', 3, "1:Valkyrie 20,2:Archer 2", newReserves(), "splitUnitScene"},
      {"the party's only stack does not merge into the reserves", 'P', 2, 'R', 1, "2:Archer 2", newReserves(), "",
       true, "menuScene: the battle party needs a stack; Archer stays"},
      {"a reserve merges into the party's only stack", 'R', 1, 'P', 2, "2:Archer 4", newReserves({}, 1), "", true},
      {"the party's only stack swaps with a reserve", 'P', 2, 'R', 2, "2:DemonMother 50",
       newReserves({{2, "Archer 2"}}), "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    if (c.lone) player()->getBattleParty().erase(1);
    // The open view still shows the previous row's player, so it is rebuilt from the new record
    // before any slot is touched. A new player for each row keeps the rows independent of one
    // another.
    ms::displayArmyInfo();
    // Without this, a refusal printed by an earlier row could satisfy this one.
    app.clearConsole();
    tapSlot(c.s1, c.n1);
    EXPECT_EQ(v().selectedSlot, slot(c.s1, c.n1));
    tapSlot(c.s2, c.n2);
    EXPECT_FALSE(v().selectedSlot);
    // The record is compared while an overlay may still be open: opening one must not change any
    // stack by itself.
    EXPECT_EQ(partyText(), c.party);
    EXPECT_EQ(reservesText(), c.reserves);
    EXPECT_EQ(platform::overlayName(), c.overlay);
    if (c.line) {
      EXPECT_TRUE(app.printed(c.line));
      EXPECT_EQ(slot(c.s1, c.n1)->fill, platform::rgbF(0, 114 / 255.0, 188 / 255.0));  // unselected
    }
    if (!c.overlay.empty()) {
      EXPECT_TRUE(v().battleSlots.empty());  // torn down while the overlay is open
      platform::hideOverlay();
    }
    // The view always shows the record afterwards.
    ASSERT_EQ(v().reserveSlots.size(), player()->getReserves().size() + 1);
    // Compares the pointers, so a slot that shows another stack of the same kind and size fails
    // too; most reserves are "Archer 2" and would look alike as text.
    for (std::size_t i = 0; i < player()->getReserves().size(); ++i)
      EXPECT_EQ(v().reserveSlots[i]->getContainedUnit(), player()->getReserves()[i]);
    for (int p = 1; p <= 5; ++p) {
      // Looked up with find because a slot without a stack has no entry in the party, and indexing
      // a map would add one to the record under test.
      auto it = player()->getBattleParty().find(p);
      EXPECT_EQ(slot('P', p)->getContainedUnit(), it == player()->getBattleParty().end() ? nullptr : it->second);
    }
    EXPECT_FALSE(platform::focus());
  }
}

TEST_F(ArmyMenu, SelectionHighlightsAndClears) {
  tapSlot('P', 4);  // an empty slot is selected too
  EXPECT_EQ(slot('P', 4)->fill, platform::rgbF(1, 209 / 255.0, 15 / 255.0, 200 / 255.0));
  EXPECT_EQ(slot('P', 4)->stroke, platform::rgbF(1, 209 / 255.0, 15 / 255.0));
  // The first slot was blank, so the second touch moves nothing. It still ends the selection, and
  // slot 4 gets back its plain fill and white border.
  tapSlot('P', 5);
  EXPECT_TRUE(app.printed("selected slot is4"));
  EXPECT_TRUE(app.printed("next slot is 5"));
  EXPECT_TRUE(app.printed("selected a blank slot"));
  EXPECT_EQ(slot('P', 4)->fill, platform::rgbF(0, 114 / 255.0, 188 / 255.0));
  EXPECT_EQ(slot('P', 4)->stroke, platform::kWhite);
  EXPECT_FALSE(v().selectedSlot);
}

// A selection made in one view must not act on a later one: the stack it names may be gone.
TEST_F(ArmyMenu, ASelectionEndsWithItsView) {
  tapSlot('R', 1);  // "Archer" 2
  pressTab(2);
  pressTab(1);
  EXPECT_FALSE(v().selectedSlot);
  tapSlot('P', 2);  // "Archer" 2: a first touch, not a merge
  EXPECT_EQ(v().selectedSlot, slot('P', 2));
  // Had the old selection lasted, the touch on party slot 2 would have merged the two archers into
  // "Archer 4" and shortened the reserves by one.
  EXPECT_EQ(reservesText(), newReserves());

  // Left with a selection, then the army is lost: the next visit starts with none.
  registerWorld();
  app.tap(432, 304);
  app.advance(600);
  // Empties the army while the menu is closed, so the stack that was selected is no longer in the
  // record when the menu opens again.
  player()->defeated();
  player()->addBattlePartyUnit(1, Unit::create("Archer", 3));
  open("menuScene");
  EXPECT_FALSE(v().selectedSlot);
  tapSlot('P', 1);
  EXPECT_EQ(partyText(), "1:Archer 3");
  EXPECT_EQ(v().selectedSlot, slot('P', 1));
}

TEST_F(ArmyMenu, ADragAlongTheReservesScrollsThemAndSelectsNothing) {
  const platform::Bounds b = slot('R', 3)->contentBounds();
  const double y = (b.yMin + b.yMax) / 2;
  // The finger starts on the reserve slots and moves 400 to the left in 8 steps. The strip has to
  // follow it, and the release must not count as a tap on a slot.
  app.drag(420, y, 20, y, 8);
  app.frames(10);
  EXPECT_FALSE(v().selectedSlot);
  EXPECT_LT(v().scrollView->scrollPosition().x, -200);
  EXPECT_FALSE(platform::focus());
  // The last slot is now on screen and takes a plain tap.
  const platform::Bounds last = slot('R', 11)->contentBounds();
  ASSERT_LT(last.xMax, 470);
  app.tap((last.xMin + last.xMax) / 2, y);
  EXPECT_EQ(v().selectedSlot, slot('R', 11));
}

TEST_F(ArmyMenu, StacksSurviveTheTeardown) {
  player()->getBattleParty().erase(2);
  player()->addBattlePartyUnit(3, Unit::create("Archer", 5));
  player()->addBattlePartyUnit(5, Unit::create("FireGolem", 1));
  ms::displayArmyInfo();
  // Kept here so that the stacks can still be asked about their state after the view that showed
  // them is gone.
  const UnitPtr third = player()->getBattleParty().at(3), fifth = player()->getBattleParty().at(5);
  EXPECT_EQ(slot('P', 3)->getContainedUnit(), third);
  EXPECT_EQ(fifth->x, 4 * 96 + 24);
  pressTab(2);  // the army view goes
  // Closing the view takes away the picture and the size label of a stack but not the stack
  // itself. It still belongs to the record, and a stack marked as removed could not be shown by
  // the next view.
  for (const UnitPtr& u : {third, fifth, player()->getReserves().back()}) {
    EXPECT_FALSE(u->removed());
    EXPECT_FALSE(UnitInspect::animation(*u));
    EXPECT_FALSE(UnitInspect::armySizeDisplay(*u));
  }
  EXPECT_TRUE(harness::findText("Level 1"));
  pressTab(1);
  EXPECT_EQ(slot('P', 5)->getContainedUnit(), fifth);
  // The picture dropped with the old view has been made anew on the same stack, and it is on the
  // stage again.
  EXPECT_TRUE(UnitInspect::animation(*fifth) && fifth->isOnStage());

  registerWorld();
  app.tap(432, 304);
  app.advance(600);
  ASSERT_EQ(platform::currentSceneName(), "world");
  EXPECT_EQ(partyText(), "1:Valkyrie 20,3:Archer 5,5:FireGolem 1");
  for (const auto& [pos, u] : player()->getBattleParty()) {
    EXPECT_FALSE(u->removed());
    EXPECT_FALSE(UnitInspect::animation(*u));
  }
  EXPECT_TRUE(harness::findKind(platform::Kind::RoundedRect).empty());  // no slot is left behind
}

TEST_F(ArmyMenu, PlayerTab) {
  pressTab(2);
  EXPECT_TRUE(v().battleSlots.empty());
  for (const char* t : {"Level 1", "Current Experience 0", "To Next Level 100", " x 10"})
    EXPECT_TRUE(harness::findText(t)) << t;
  EXPECT_EQ(harness::findText("Level 1")->y, 96);
  EXPECT_EQ(harness::findText(" x 10")->x, 60);
  // The third tab shows neither the player's figures nor the army, which proves that leaving a tab
  // takes down what it showed.
  pressTab(3);
  EXPECT_FALSE(harness::findText("Level 1"));
  EXPECT_FALSE(harness::findText("Battle Party"));
}

TEST_F(ArmyMenu, OverlaysEndInThisOrderAndTheViewComesBack) {
  std::vector<std::string> events;
  auto record = [&events](const char* scene, const char* event) {
    // The scene and event names are captured by value, since they are parameters of record and are
    // gone by the time the listener runs. The list is captured by reference so that all the
    // listeners write to one sequence.
    platform::getScene(scene)->addEventListener(event, [&events, scene, event](platform::Event&) {
      events.push_back(std::string(scene) + " " + event);
      return false;
    });
  };
  for (const char* e : {"create", "willEnter", "enter", "exit", "destroy"}) record("splitUnitScene", e);
  record("menuScene", "overlayEnded");
  tapSlot('P', 1);
  // Reserve slot 11 is the blank one at the end, so with a stack selected this opens the split.
  // The overlay is told the slot and the strip, and it has no reserve stack to work with.
  tapSlot('R', 11);
  ASSERT_EQ(platform::overlayName(), "splitUnitScene");
  const auto& sv = splitUnitScene::view();
  EXPECT_EQ(sv.slot, 11);
  EXPECT_TRUE(sv.reserveSlot);
  EXPECT_FALSE(sv.reserveUnit);
  EXPECT_EQ(sv.source, player()->getBattleParty().at(1));
  app.advance(250);
  ASSERT_TRUE(platform::overlayBlocker());
  app.tap(145, 200);  // the stepper's "+"
  app.tap(145, 200);
  // Taken before "Ok", because that tap ends the overlay and destroys its scene.
  const UnitPtr made = sv.newUnit;
  app.tap(352, 214);  // "Ok"
  // The menu hears that the overlay ended after the overlay's exit but before its destroy. The
  // menu is thus already showing the new stack when the overlay is torn down, and the checks below
  // make sure that the teardown leaves the stack alone.
  EXPECT_EQ(events, (std::vector<std::string>{"splitUnitScene create", "splitUnitScene willEnter",
                                              "splitUnitScene enter", "splitUnitScene exit",
                                              "menuScene overlayEnded", "splitUnitScene destroy"}));
  EXPECT_EQ(platform::overlayName(), "");
  EXPECT_FALSE(platform::overlayBlocker());
  // Two touches on "+" move two soldiers: 20 becomes 18, and the new stack of 2 goes to the end of
  // the reserves. With eleven stacks the strip now has twelve slots.
  EXPECT_EQ(partyText(), "1:Valkyrie 18,2:Archer 2");
  EXPECT_EQ(reservesText(), newReserves({}, 0, "Valkyrie 2"));
  ASSERT_EQ(v().reserveSlots.size(), 12u);
  EXPECT_EQ(v().reserveSlots[10]->getContainedUnit(), made);
  EXPECT_FALSE(made->removed());
  EXPECT_TRUE(made->isOnStage());
  EXPECT_TRUE(UnitInspect::animation(*made));
  // The rebuilt view takes touches again.
  tapSlot('R', 11);
  tapSlot('R', 11);
  EXPECT_EQ(platform::overlayName(), "unitInfoScene");
  app.advance(250);
  app.tap(352, 214);
  EXPECT_EQ(platform::overlayName(), "");
  EXPECT_EQ(v().reserveSlots.size(), 12u);
}

TEST_F(ArmyMenu, LooksRight) {
  app.advance(100);
  EXPECT_TRUE(app.matchesGolden("army_menu"));
}

// ---- every way into the army menu plays the party's pictures ------------------------------

// The content pixels of an object's box, one per content unit.
std::vector<platform::Pixel> pixelsOf(const harness::Platform& app, const platform::DisplayObject& o) {
  // Samples row by row, a quarter unit inside each content unit and so off its edges. The far
  // edges are left out: a box from 24 to 88 gives 64 columns, the first read at 24.25. Two results
  // can be compared index by index only if the box kept its size.
  const platform::Bounds b = o.contentBounds();
  std::vector<platform::Pixel> out;
  for (double y = std::ceil(b.yMin); y < b.yMax; ++y)
    for (double x = std::ceil(b.xMin); x < b.xMax; ++x) out.push_back(app.pixel(x + 0.25, y + 0.25));
  return out;
}

class MenuEntries : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    registerWorld();
  }

  void go(const char* scene) {
    ASSERT_TRUE(platform::gotoScene(scene)) << scene;
    app.frames(2);
  }
  void tapMiddle(const platform::DisplayObject& o) {
    const platform::Bounds b = o.contentBounds();
    app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2 + 4);
    app.frames(1);
  }


 public:
  // The ways into the menu, for the table below.
  // A battle against two slimes, won as a player wins it; the game goes back to the world.
  void winBattle() {
    // Set before the scene opens, because the next battle fights the group that the pool holds at
    // that time.
    fixture::onlyEnemyGroup("Slime:2");
    go("battleScene");
    const BattlePtr battle = battleScene::battle();
    ASSERT_TRUE(battle);
    worldfix::winAndLeave(app, battle, 3000);
    ASSERT_EQ(platform::currentSceneName(), "world");
  }
  // A lone archer against trolls; the defeat screen's exit leads back to the world.
  void loseBattle() {
    Player::Party& party = player()->getBattleParty();
    // The stacks are cleaned up before the map lets go of them; a single archer then takes their
    // place, too weak to win.
    for (auto& [slot, u] : party) u->cleanup();
    party.clear();
    party[1] = Unit::create("Archer", 1);
    fixture::onlyEnemyGroup("Troll:2");
    go("battleScene");
    const BattlePtr battle = battleScene::battle();
    ASSERT_TRUE(battle);
    worldfix::loseAndLeave(app, battle);
    ASSERT_EQ(platform::currentSceneName(), "world");
  }
  // One soldier bought in the shop, then its exit.
  void visitShop() {
    go("unitShopScene");
    tapMiddle(*unitShopScene::view().list->row(1));
    app.tap(384, 256);  // "Exit"
    app.advance(600);
    ASSERT_EQ(platform::currentSceneName(), "world");
  }
  // In the menu: party slot 1 split into empty slot 3 with two soldiers, or its information shown.
  void splitOverlay() {
    tapMiddle(*menuScene::view().battleSlots[0]);
    // The list counts from 0, so this is slot 3. Slot 2 will not do for a split, as a new record
    // already has archers there.
    tapMiddle(*menuScene::view().battleSlots[2]);
    ASSERT_EQ(platform::overlayName(), "splitUnitScene");
    app.advance(250);
    app.tap(145, 200);  // the stepper's "+"
    app.tap(145, 200);
    app.tap(352, 214);  // "Ok"
    ASSERT_EQ(platform::overlayName(), "");
  }
  void infoOverlay() {
    tapMiddle(*menuScene::view().battleSlots[0]);
    tapMiddle(*menuScene::view().battleSlots[0]);
    ASSERT_EQ(platform::overlayName(), "unitInfoScene");
    app.advance(250);
    app.tap(352, 214);  // "Ok"
    ASSERT_EQ(platform::overlayName(), "");
  }
};

// Right after a battle the party's stacks come back from the battle's removed group: their
// pictures play in the menu as on any other way in.
TEST_F(MenuEntries, EveryWayInPlaysThePartysPictures) {
  // A null step is skipped. The last row joins both kinds of step, so that stacks back from a
  // battle also go through a rebuild of the menu.
  struct Case {
    const char* way;
    // These methods are public because the test body is a class derived from the fixture, and C++
    // does not let it form a pointer to a protected member by way of the base class's name.
    void (MenuEntries::*before)();  // from the world, before the menu opens
    void (MenuEntries::*inMenu)();  // in the menu, before its pictures are looked at
  } cases[] = {
      {"from the world", nullptr, nullptr},
      {"after a won battle", &MenuEntries::winBattle, nullptr},
      {"after a defeat", &MenuEntries::loseBattle, nullptr},
      {"after the shop", &MenuEntries::visitShop, nullptr},
      {"after the split overlay", nullptr, &MenuEntries::splitOverlay},
      {"after the information overlay", nullptr, &MenuEntries::infoOverlay},
      {"after a won battle and the split overlay", &MenuEntries::winBattle, &MenuEntries::splitOverlay},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    // A new player for each row, so that losses, purchases and splits do not carry over into the
    // next way in.
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    go("world");
    if (c.before) (this->*c.before)();
    go("menuScene");
    if (c.inMenu) (this->*c.inMenu)();
    app.frames(1);
    ASSERT_FALSE(player()->getBattleParty().empty());
    std::vector<std::pair<platform::SpritePtr, std::vector<platform::Pixel>>> shown;
    for (const auto& [pos, u] : player()->getBattleParty()) {
      const platform::SpritePtr picture = UnitInspect::animation(*u);
      ASSERT_TRUE(picture) << pos;
      EXPECT_TRUE(picture->isOnStage() && !picture->removed()) << pos;
      EXPECT_FALSE(harness::findAll([&](const platform::DisplayObject& o) { return &o == picture.get(); }).empty())
          << pos;
      EXPECT_TRUE(picture->isPlaying()) << pos;
      // The sprite is kept along with its pixels, so the second look below is at the same picture
      // and not at one made later.
      shown.emplace_back(picture, pixelsOf(app, *picture));
    }
    // The reserves are checked by their playing state alone: the tenth stack stands at about 635
    // in the strip, beyond the five party slots that span 480, so its pixels are not on screen.
    for (const auto& u : player()->getReserves()) EXPECT_TRUE(UnitInspect::animation(*u)->isPlaying());
    app.frames(8);  // more than a frame of the slowest "wait" (250 ms)
    for (const auto& [picture, before] : shown) {
      const auto after = pixelsOf(app, *picture);
      ASSERT_EQ(after.size(), before.size());
      std::size_t changed = 0;
      // A picture can claim to be playing and still not change on screen, so the pixels themselves
      // are compared. One that differs is enough, since parts of a frame may look the same in the
      // next.
      for (std::size_t i = 0; i < after.size(); ++i) changed += !(after[i] == before[i]);
      EXPECT_GT(changed, 0u) << "of " << after.size() << " pixels";
    }
  }
}

}  // namespace
