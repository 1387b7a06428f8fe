// The unit shop: the offer from the record's unlocked kinds, purchases for hearts, the help
// text when hearts run out, and leaving while its reset is pending.
#include "game/unit_shop_scene.hpp"
#include "game/unit_shop_scene_inspect.hpp"
#include "menu_fixture.hpp"

namespace {

namespace shop = unitShopScene;

// Each test starts inside the open shop with 10 hearts, "Valkyrie" 20 in the first party slot, and
// 10 reserve stacks of which the last is "FireGolem" 2. The expected counts below build on these.
class UnitShop : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    open("unitShopScene");
  }
  // Presses the middle of a row.
  void pressRow(int index) {
    // The bounds are asked for at each press, so the tap follows the row's present place. Rows are
    // numbered from 1.
    const platform::Bounds b = shop::view().list->row(index)->contentBounds();
    app.tap(160, (b.yMin + b.yMax) / 2);
    app.frames(1);
  }
  // Gives the size of the first reserve stack of that kind, or -1 if there is none, which cannot
  // be confused with an empty stack.
  std::int64_t reserveCount(const char* kind) const {
    for (const auto& u : player()->getReserves())
      if (u->getName() == kind) return u->getArmySize();
    return -1;
  }
};

TEST_F(UnitShop, OffersTheUnlockedKinds) {
  const auto& v = shop::view();
  ASSERT_EQ(v.list->numRows(), 2);
  EXPECT_EQ(v.buyableUnits, (std::vector<std::string>{"Valkyrie", "FireGolem"}));
  for (int i = 1; i <= 2; ++i) {
    const platform::TableRowPtr row = v.list->row(i);
    EXPECT_EQ(row->contentHeight(), 48);
    // Checked before indexing, since the rows count from 1 and the stacks shown in them from 0.
    ASSERT_EQ(v.rowUnits.size(), 2u);
    EXPECT_EQ(v.rowUnits[static_cast<std::size_t>(i - 1)]->getArmySize(), 1);
    // Everything a row draws lies inside it.
    const platform::Bounds rb = row->contentBounds();
    const platform::Bounds pb = v.rowUnits[static_cast<std::size_t>(i - 1)]->contentBounds();
    EXPECT_GE(pb.yMin, rb.yMin);
    EXPECT_LE(pb.yMax, rb.yMax);
    EXPECT_DOUBLE_EQ((pb.xMin + pb.xMax) / 2, 48);
  }
  const auto name = harness::findText("FireGolem");
  ASSERT_TRUE(name);
  EXPECT_DOUBLE_EQ((name->contentBounds().xMin + name->contentBounds().xMax) / 2, 123);
  EXPECT_EQ(harness::findAll([](const platform::DisplayObject& o) {
              return o.kind() == platform::Kind::Text && static_cast<const platform::Text&>(o).text() == "1";
            }).size(),
            2u);
  // The opening text has a leading space; after a purchase the counter reads "x 9" without it.
  EXPECT_EQ(v.counter->text(), " x 10");
  EXPECT_EQ(v.counter->x, 390);
  EXPECT_EQ(v.heart->x, 360);
  EXPECT_EQ(v.helpText->text(), shop::kHelpWording);
  EXPECT_DOUBLE_EQ(v.title->x + v.title->width() / 2, 160);
  EXPECT_TRUE(app.printed("1: is now onscreen"));
}

// The cases run in one shop visit and add up, so their order matters. A bought soldier joins an
// existing stack of its kind: "Valkyrie" grows in the battle party and "FireGolem" in the
// reserves.
TEST_F(UnitShop, PurchasesSpendOneHeartEach) {
  struct Case {
    int row;
    std::string party1, fireGolem;
    const char* counter;
  } cases[] = {
      {2, "Valkyrie 20", "FireGolem 3", "x 9"},
      {1, "Valkyrie 21", "FireGolem 3", "x 8"},
      {2, "Valkyrie 21", "FireGolem 4", "x 7"},
  };
  for (const auto& c : cases) {
    pressRow(c.row);
    const UnitPtr& p1 = player()->getBattleParty().at(1);
    EXPECT_EQ(p1->getName() + " " + std::to_string(p1->getArmySize()), c.party1);
    EXPECT_EQ("FireGolem " + std::to_string(reserveCount("FireGolem")), c.fireGolem);
    EXPECT_EQ(shop::view().counter->text(), c.counter);
  }
  // Still the starting number, because none of the three purchases opened a new stack.
  EXPECT_EQ(player()->getReserves().size(), 10u);
  EXPECT_TRUE(app.printed("Touched row:FireGolem"));
}

// The kind is unlocked while the shop is open, then the scene is left and entered again so that
// the list is built anew. The world scene must be registered before it can be opened.
TEST_F(UnitShop, TheOfferFollowsTheUnlockedKindsOnEveryVisit) {
  player()->addUnlockedUnit("CogGolem");
  registerWorld();
  open("world");
  open("unitShopScene");
  ASSERT_EQ(shop::view().list->numRows(), 3);
  pressRow(3);
  ASSERT_EQ(player()->getReserves().size(), 11u);
  // No stack of this kind existed, so the purchase appends one of size 1 at the end.
  EXPECT_EQ(player()->getReserves().back()->dump(), "CogGolem\t1");
  EXPECT_EQ(player()->getHearts(), 9);
}

TEST_F(UnitShop, AKindWithNoStackMakesANewReserveStack) {
  // Leaves 9 stacks, so the purchase must bring the number back to 10.
  player()->getReserves().pop_back();  // the "FireGolem" stack
  pressRow(2);
  ASSERT_EQ(player()->getReserves().size(), 10u);
  EXPECT_EQ(player()->getReserves().back()->dump(), "FireGolem\t1");
}

// Ten purchases use up the 10 hearts and raise the stack from 2 to 12. The eleventh press must
// change neither number, only the help text.
TEST_F(UnitShop, NoHeartsNoPurchase) {
  for (int i = 0; i < 10; ++i) pressRow(2);
  EXPECT_EQ(player()->getHearts(), 0);
  EXPECT_EQ(reserveCount("FireGolem"), 12);
  pressRow(2);
  EXPECT_EQ(player()->getHearts(), 0);
  EXPECT_EQ(reserveCount("FireGolem"), 12);
  EXPECT_EQ(shop::view().helpText->text(), "Not enough hearts!");
  EXPECT_EQ(shop::view().counter->text(), "x 0");
  // The reset is due 800 ms after the refusal: 700 ms is still before it, and 150 ms more is past
  // it.
  app.advance(700);
  EXPECT_EQ(shop::view().helpText->text(), "Not enough hearts!");
  app.advance(150);
  EXPECT_EQ(shop::view().helpText->text(), shop::kHelpWording);
}

// A refusal starts its own timer and leaves earlier ones running. The first timer therefore
// restores the text while the second, started about 500 ms later, is still pending.
TEST_F(UnitShop, EachRefusalResetsTheHelp800msAfterItself) {
  player()->setHearts(0);
  pressRow(1);
  app.advance(500);
  pressRow(1);  // a second refusal keeps the first one's reset
  EXPECT_EQ(shop::view().helpText->text(), "Not enough hearts!");
  app.advance(340);  // 840 ms after the first
  EXPECT_EQ(shop::view().helpText->text(), shop::kHelpWording);
  // Identifiers of timers that have already fired stay in the list, so its size counts refusals,
  // not pending resets.
  EXPECT_EQ(shop::view().helpResets.size(), 2u);
  EXPECT_TRUE(platform::timerPending(shop::view().helpResets.back()));
  app.advance(500);  // the second's own reset comes in its turn
  EXPECT_FALSE(platform::timerPending(shop::view().helpResets.back()));
  EXPECT_EQ(shop::view().helpText->text(), shop::kHelpWording);
}

TEST_F(UnitShop, LeavingBeforeTheHelpComesBack) {
  registerWorld();
  player()->setHearts(0);
  pressRow(1);
  // This reference keeps the text object alive after the scene has dropped it, so it can still be
  // examined below.
  const platform::TextPtr help = shop::view().helpText;
  ASSERT_EQ(shop::view().helpResets.size(), 1u);
  const platform::TimerId reset = shop::view().helpResets.front();
  EXPECT_TRUE(platform::timerPending(reset));
  app.tap(384, 256);  // "Exit", centred on (384, 256)
  app.advance(260);  // the shop is gone at the black midpoint
  // Far less than 800 ms has passed, so the timer was cancelled on leaving and did not simply run
  // out.
  EXPECT_FALSE(platform::timerPending(reset));
  EXPECT_TRUE(help->removed());
  app.advance(1000);
  EXPECT_EQ(worldVisits, 1);
  EXPECT_EQ(platform::currentSceneName(), "world");
  // The time when the reset would have fired is now past, and the unchanged wording shows that it
  // never touched the removed text.
  EXPECT_EQ(help->text(), "Not enough hearts!");
  EXPECT_FALSE(shop::view().list);
}

TEST_F(UnitShop, LooksRight) {
  app.advance(100);
  EXPECT_TRUE(app.matchesGolden("unit_shop"));
}

}  // namespace
