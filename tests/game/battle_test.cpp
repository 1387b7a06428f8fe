// The battle's rules on the small test catalogue: layout, the frame step, victory and defeat,
// the victory box, rewards and the touch flow of an attack order.
#include <algorithm>

#include "game/battle.hpp"
#include "game/battle_inspect.hpp"
#include "game/player.hpp"
#include "game/metrics.hpp"
#include "game/timebar.hpp"
#include "game/unit.hpp"
#include "game/unit_inspect.hpp"
#include "game_fixture.hpp"
#include "platform/input.hpp"
#include "platform/time.hpp"

namespace {

using platform::TouchPhase;

class BattleTest : public GameFixture {
 protected:
  void TearDown() override {
    // The player record outlives a test, so it is cleared here; otherwise a later test that
    // expects none would find this one's.
    player().reset();
    GameFixture::TearDown();
  }

  // A stack of the test catalogue's kind, with its statistics changed by `edit`.
  template <class Edit>
  static UnitPtr stack(const char* kind, std::int64_t n, Edit edit) {
    // `k` is a local value, so the edit shapes this one stack and leaves the catalogue's row as it
    // was.
    unit::Kind k = unit::readKind(kind);
    edit(k);
    return Unit::fromKind(std::move(k), n);
  }
  static UnitPtr stack(const char* kind, std::int64_t n) { return Unit::create(kind, n); }

  BattlePtr begin(std::vector<UnitPtr> enemies) {
    // The battle shares `party` with the test instead of copying it. Tests can therefore kill
    // stacks through the map while the battle runs and see afterwards which slots the battle
    // removed.
    battle = Battle::create(party, std::move(enemies));
    battle->start();
    return battle;
  }

  static void charge(const UnitPtr& u) {
    // Setting the charge alone is not enough: the update after it lets the stack notice that it is
    // ready, which it must be before a touch shows its actions.
    UnitInspect::setBattleTenths(*u, unit::readyTenths);
    u->update();
  }

  static void touch(TouchPhase p, double x, double y) { platform::sendTouch(p, x, y); }
  static void tap(double x, double y) {
    touch(TouchPhase::Began, x, y);
    touch(TouchPhase::Ended, x, y);
  }
  // Touches the middle of a stack's frame, and its first action button.
  static void tapStack(const UnitPtr& u) { tap(u->x + u->getWidth() / 2.0, u->y + u->getHeight() / 2.0); }
  // The button lies 32 units left of the stack's left edge, level with its top. It exists only
  // after tapStack() on a charged stack.
  static void tapFirstAction(const UnitPtr& u) { tap(u->x - 32, u->y); }

  // Compares whole lines and returns the first match at or after `from`. Passing the previous
  // result as the next `from` is what lets a test check the order of lines.
  int lineAt(std::string_view text, int from = 0) const {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
      if (lines[static_cast<std::size_t>(i)] == text) return i;
    return -1;
  }

  std::shared_ptr<Battle::Party> party = std::make_shared<Battle::Party>();
  BattlePtr battle;
};

TEST_F(BattleTest, LaysOutBothSidesAndSumsTheRewards) {
  for (int slot = 1; slot <= 5; ++slot) (*party)[slot] = stack("Archer", slot);
  begin({stack("Valkyrie", 3), stack("DemonMother", 1), stack("FireGolem", 2)});

  ASSERT_TRUE(BattleInspect::background(*battle));
  EXPECT_EQ(BattleInspect::background(*battle)->width(), 480);
  EXPECT_EQ(BattleInspect::background(*battle)->height(), 320);
  EXPECT_EQ(BattleInspect::background(*battle)->fill, platform::kBlack);
  EXPECT_EQ(BattleInspect::backgroundImage(*battle)->height(), 32);
  EXPECT_EQ(BattleInspect::backgroundImage(*battle)->width(), 480);
  EXPECT_EQ(battle->parent(), platform::stage().get());

  // Slots fill two columns row by row, 96 units apart both ways. Slot 4 is the second column of
  // the second row: 288 + 96 = 384 and 32 + 96 = 128.
  const std::vector<std::pair<double, double>> slots = {{288, 32}, {384, 32}, {288, 128}, {384, 128}, {288, 224}};
  for (int slot = 1; slot <= 5; ++slot) {
    const UnitPtr& u = party->at(slot);
    EXPECT_EQ(std::make_pair(u->x, u->y), slots[static_cast<std::size_t>(slot - 1)]) << slot;
    EXPECT_EQ(u->parent(), battle.get());
    EXPECT_TRUE(UnitInspect::timebar(*u));
    EXPECT_TRUE(u->hasEventListener("touch"));
  }
  ASSERT_EQ(BattleInspect::enemies(*battle)->size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const UnitPtr& e = (*BattleInspect::enemies(*battle))[k];
    EXPECT_EQ(e->x, 50);
    // Enemies stand in one column, 64 units apart, so the third is at 32 + 2 x 64 = 160.
    EXPECT_EQ(e->y, 32 + 64.0 * static_cast<double>(k));
    EXPECT_EQ(UnitInspect::animation(*e)->xScale, -1);  // facing the party
    EXPECT_EQ(UnitInspect::isAI(*e), true);
  }
  // Rewards are summed per stack, not per soldier: the three Valkyries add 2 hearts, which is no
  // multiple of 3. The totals are 11 hearts and 70 XP.
  EXPECT_EQ(BattleInspect::hearts(*battle), 2 + 5 + 4);
  EXPECT_EQ(BattleInspect::rewardXP(*battle), 15 + 30 + 25);
  EXPECT_FALSE(battle->getOutcome());
}

TEST_F(BattleTest, StartPrintsEnemiesThenTheSlotsInOrder) {
  (*party)[4] = stack("Archer", 1);
  (*party)[1] = stack("Valkyrie", 1);
  // Slot 4 was filled before slot 1, so the order of the printed lines must come from the slot
  // numbers and not from the order of insertion.
  begin({stack("Archer", 2)});
  // The missing space before the second "Animation" is part of the printed line, and the
  // comparison is exact.
  const int enemy = lineAt("Archer Animation x: 0Animation y: 0");
  const int one = lineAt("1", enemy);
  const int oneAt = lineAt("Valkyrie Battle x: 288 y: 32", one);
  const int four = lineAt("4", oneAt);
  const int fourAt = lineAt("Archer Battle x: 384 y: 128", four);
  EXPECT_GE(enemy, 0);
  EXPECT_EQ(oneAt, one + 1);
  EXPECT_GT(four, oneAt);
  EXPECT_EQ(fourAt, four + 1);
}

TEST_F(BattleTest, EmptyEnemyListIsWonInTheFirstFrameAndPaysNothing) {
  // The record's army is also the battle's party here, so a reward paid to the player would show
  // in the two counters compared at the end.
  player() = Player::create("Human", stack("Valkyrie", 20));
  *party = player()->getBattleParty();
  const std::int64_t hearts = player()->getHearts(), xp = player()->getCurXP();
  // With no enemies there is none alive, so the first check already finds a victory. The box still
  // has to be tapped through, with zero rewards.
  begin({});
  battle->update();
  EXPECT_FALSE(BattleInspect::enemies(*battle));
  ASSERT_TRUE(BattleInspect::victoryText(*battle));
  EXPECT_EQ(BattleInspect::victoryText(*battle)->text(), "Victory!");
  EXPECT_EQ(BattleInspect::victoryText(*battle)->fontSize(), 14);
  // The box covers the bottom of the content area, from 320 - 80 = 240 down, so taps at y 280 land
  // inside it.
  EXPECT_EQ(BattleInspect::victoryDialog(*battle)->y, 240);
  EXPECT_EQ(BattleInspect::victoryDialog(*battle)->height(), 80);
  EXPECT_EQ(BattleInspect::victoryDialog(*battle)->parent(), platform::stage().get());  // over the charge bars
  EXPECT_EQ(BattleInspect::victoryText(*battle)->x, 10);
  EXPECT_FALSE(battle->getOutcome());
  tap(240, 280);
  EXPECT_EQ(BattleInspect::victoryText(*battle)->text(), "You get 0 hearts and 0 XP!");
  tap(240, 280);
  EXPECT_EQ(battle->getOutcome(), "victory");
  EXPECT_EQ(player()->getHearts(), hearts);
  EXPECT_EQ(player()->getCurXP(), xp);
}

TEST_F(BattleTest, RewardsOfTheGroupArePaidAtTheEndOfTheSecondTouch) {
  player() = Player::create("Human", stack("Valkyrie", 20));
  (*party)[1] = player()->getBattleParty().at(1);
  // Overrides both rewards, so the expected sums, 5 + 7 = 12 and 15 + 25 = 40, do not depend on
  // the catalogue.
  auto rewarding = [](std::int64_t hearts, std::int64_t xp) {
    return stack("Archer", 1, [=](unit::Kind& k) {
      k.hearts = hearts;
      k.rewardXP = xp;
    });
  };
  begin({rewarding(5, 15), rewarding(7, 25)});
  for (const UnitPtr& e : *BattleInspect::enemies(*battle)) e->die();
  battle->update();
  const std::int64_t hearts = player()->getHearts(), xp = player()->getCurXP();

  // A touch that begins on the box advances dialogLine and changes the text at once, whereas
  // closing and paying wait for a touch that ends on it with the count at 2 or more. The first
  // three steps begin elsewhere and so count for nothing.
  struct Step {
    TouchPhase phase;
    double x, y;
    const char* text;
    int dialogLine;
    bool over;
  } steps[] = {
      {TouchPhase::Began, 240, 100, "Victory!", 0, false},   // begins on the battle, not the box
      {TouchPhase::Moved, 240, 280, "Victory!", 0, false},   // only moves over the box
      {TouchPhase::Ended, 240, 280, "Victory!", 0, false},
      {TouchPhase::Began, 240, 280, "You get 12 hearts and 40 XP!", 1, false},
      {TouchPhase::Ended, 240, 280, "You get 12 hearts and 40 XP!", 1, false},
      {TouchPhase::Began, 240, 280, "You get 12 hearts and 40 XP!", 2, false},  // not at its start
      {TouchPhase::Ended, 240, 280, "You get 12 hearts and 40 XP!", 2, true},
  };
  for (const auto& s : steps) {
    // Fetched before the touch, because the last step takes the box down; the pointer keeps the
    // text readable after that.
    const platform::TextPtr text = BattleInspect::victoryText(*battle);
    touch(s.phase, s.x, s.y);
    EXPECT_EQ(text->text(), s.text);
    EXPECT_EQ(BattleInspect::dialogLine(*battle), s.dialogLine);
    EXPECT_EQ(battle->getOutcome().has_value(), s.over);
  }
  EXPECT_EQ(player()->getHearts(), hearts + 12);
  EXPECT_EQ(player()->getCurXP(), xp + 40);
  // Closing the box also drops the backgrounds, so nothing of the battle's scenery is held once it
  // is over.
  EXPECT_FALSE(BattleInspect::victoryDialog(*battle));
  EXPECT_FALSE(BattleInspect::background(*battle));
  EXPECT_FALSE(BattleInspect::backgroundImage(*battle));
}

// A touch that begins on the box and slides off before it ends must not leave the box deaf.
TEST_F(BattleTest, VictoryBoxClosesAfterTouchesThatSlidOff) {
  begin({});
  battle->update();
  for (int i = 0; i < 3; ++i) {
    touch(TouchPhase::Began, 240, 280);
    touch(TouchPhase::Moved, 240, 100);
    touch(TouchPhase::Ended, 240, 100);
  }
  // Each touch that began on the box was counted although it ended outside, so the tap below makes
  // it 4. Closing must therefore accept any count from 2 up; a test for exactly 2 would leave the
  // box open for good.
  EXPECT_EQ(BattleInspect::dialogLine(*battle), 3);
  EXPECT_FALSE(battle->getOutcome());
  tap(240, 280);
  EXPECT_EQ(battle->getOutcome(), "victory");
  // This test creates no player. The victory must still complete, with a printed line in place of
  // the payment.
  EXPECT_TRUE(printed("no player record to reward"));
}

TEST(VictoryBox, ReachesTheVisibleBottomWhateverTheWindow) {
  struct Case {
    double originY;
    int pixelHeight;
    double height;
  } cases[] = {
      {0, 640, 80},     // 960 x 640: no overflow
      {-20, 720, 160},  // 960 x 720: 720 mod 320 is 80, which covers the 20 below
      {-32, 1280, 112}, // 1600 x 1280: no overflow, yet 32 units below the content area
  };
  for (const auto& c : cases) {
    const game::Metrics m = game::computeMetrics(480, 320, 0, c.originY, 960, c.pixelHeight);
    // The expected heights are 80 plus whatever is needed below the content: 720 mod 320 = 80
    // gives 160, and where the remainder is 0 an origin of -32 gives 80 + 32 = 112.
    EXPECT_EQ(Battle::victoryBoxHeight(m), c.height) << c.pixelHeight;
    // The box starts at 320 - 80 = 240, so its lower edge is 240 plus its height, 352 in the last
    // case, and must not end above the visible bottom.
    EXPECT_GE(320 - 80 + Battle::victoryBoxHeight(m), m.screenHeight) << c.pixelHeight;
  }
}

TEST_F(BattleTest, AfterAVictoryDeadSlotsAreEmptyAndTheLivingKeepTheirs) {
  for (int slot : {1, 2, 4}) (*party)[slot] = stack("Archer", 2);
  // Kept to compare identity later: the survivors must be the same objects in the same slots, not
  // moved up to fill the gap at slot 2.
  const UnitPtr one = party->at(1), four = party->at(4);
  begin({stack("Valkyrie", 1)});
  party->at(2)->die();
  (*BattleInspect::enemies(*battle))[0]->die();
  battle->update();
  tap(240, 280);
  tap(240, 280);
  ASSERT_EQ(battle->getOutcome(), "victory");
  ASSERT_EQ(party->size(), 2u);
  EXPECT_EQ(party->at(1), one);
  EXPECT_EQ(party->at(4), four);
  for (const UnitPtr& u : {one, four}) {
    EXPECT_FALSE(UnitInspect::timebar(*u));  // battleEnd cleaned up
    EXPECT_FALSE(u->hasEventListener("displayActions"));
    EXPECT_FALSE(u->hasEventListener("displayTargets"));
    EXPECT_FALSE(u->hasEventListener("touch"));
  }
  const int frames = 5;
  // Were the finished battle still updating its party, five frames would leave a charge above 0 on
  // the survivor checked below.
  for (int i = 0; i < frames; ++i) battle->update();  // a finished battle does nothing
  EXPECT_EQ(UnitInspect::battleTenths(*one), 0);
}

TEST_F(BattleTest, EnemiesGoFirstSoTheLastBlowIsADefeatInThatFrame) {
  // An attack of 100 kills the single Archer in one blow, so the random part of the damage cannot
  // change the outcome.
  auto brute = [] { return stack("Archer", 1, [](unit::Kind& k) { k.atk = 100; }); };
  (*party)[2] = stack("Archer", 1);
  const UnitPtr victim = party->at(2);
  begin({brute(), brute()});
  const UnitPtr first = (*BattleInspect::enemies(*battle))[0], second = (*BattleInspect::enemies(*battle))[1];
  UnitInspect::setBattleTenths(*first, unit::readyTenths);
  UnitInspect::setBattleTenths(*second, unit::readyTenths);
  // One tenth short of ready, so the victim would be able to act after its next charge. Only the
  // enemies' earlier turn settles the frame.
  UnitInspect::setBattleTenths(*victim, unit::readyTenths - 1);
  // Both sprites are held now because the end of the battle takes the animations away from the
  // units, and the sequences are checked after it.
  const platform::SpritePtr firstSprite = UnitInspect::animation(*first);
  const platform::SpritePtr secondSprite = UnitInspect::animation(*second);

  battle->update();
  EXPECT_TRUE(victim->isDead());
  EXPECT_EQ(UnitInspect::battleTenths(*first), 0);
  EXPECT_EQ(firstSprite->sequence(), "attack");
  // The second finds nobody to attack: it keeps its charge and never swings.
  EXPECT_GE(UnitInspect::battleTenths(*second), unit::readyTenths);
  EXPECT_EQ(secondSprite->sequence(), "wait");
  EXPECT_FALSE(UnitInspect::animation(*first));  // the battle is over for the enemies too
  EXPECT_EQ(battle->getOutcome(), "defeat");
  // The battle lets go of its own hold on the party, while the map shared with the test keeps its
  // entry, dead stack included.
  EXPECT_FALSE(BattleInspect::battleParty(*battle));
  // A defeat leaves the party to the player record; the enemies are done.
  EXPECT_EQ(party->size(), 1u);
  EXPECT_FALSE(first->hasEventListener("aiAttack"));
  EXPECT_FALSE(BattleInspect::background(*battle));
}

TEST_F(BattleTest, ChecksFollowTheFrameAndAreTruthful) {
  struct Case {
    bool enemyAlive, partyAlive;
    const char* outcome;  // "" while the battle runs
    // The box stands for a victory that has been found but not confirmed, which is why the outcome
    // is still empty in those rows.
    bool boxShown;
  } cases[] = {
      {true, true, "", false},
      {false, true, "", true},        // won: the box waits for its touches
      {true, false, "defeat", false},
      {false, false, "", true},       // both gone: the victory is found first
  };
  for (const auto& c : cases) {
    party->clear();
    (*party)[1] = stack("Archer", 1);
    begin({stack("Archer", 1)});
    if (!c.enemyAlive) (*BattleInspect::enemies(*battle))[0]->die();
    if (!c.partyAlive) party->at(1)->die();
    battle->update();
    EXPECT_EQ(battle->getOutcome().value_or(""), c.outcome) << c.enemyAlive << c.partyAlive;
    EXPECT_EQ(static_cast<bool>(BattleInspect::victoryDialog(*battle)), c.boxShown) << c.enemyAlive << c.partyAlive;
    // Both calls are needed between cases: finish() ends a battle that may still be running, and
    // removeSelf() takes it off the stage before the next one is put there.
    battle->finish();
    battle->removeSelf();
  }
}

TEST_F(BattleTest, EveryLivingStackChargesOncePerFrame) {
  (*party)[1] = stack("Archer", 1);
  (*party)[3] = stack("Archer", 1);
  begin({stack("Valkyrie", 1), stack("Valkyrie", 1)});
  party->at(3)->die();
  (*BattleInspect::enemies(*battle))[1]->die();
  // Ten charges of 8 to 12 tenths add up to 80 to 120. Two charges a frame would give at least
  // 160, so the upper bound catches a stack updated twice.
  for (int i = 0; i < 10; ++i) battle->update();
  // Agility 10: 8 to 12 tenths a frame.
  for (const UnitPtr& u : {party->at(1), (*BattleInspect::enemies(*battle))[0]}) {
    EXPECT_GE(UnitInspect::battleTenths(*u), 80);
    EXPECT_LE(UnitInspect::battleTenths(*u), 120);
  }
  // The dead stacks stay in their lists but must be passed over, so their charge never leaves 0.
  EXPECT_EQ(UnitInspect::battleTenths(*party->at(3)), 0);
  EXPECT_EQ(UnitInspect::battleTenths(*(*BattleInspect::enemies(*battle))[1]), 0);
}

TEST_F(BattleTest, TouchingAStackRemovesEveryonesButtonsBeforeShowingItsOwn) {
  (*party)[1] = stack("Archer", 1);
  (*party)[3] = stack("Archer", 1);
  begin({stack("Valkyrie", 1)});
  const UnitPtr a = party->at(1), b = party->at(3);
  charge(a);
  charge(b);
  tapStack(a);
  ASSERT_EQ(UnitInspect::actionButtons(*a).size(), 3u);
  // A copy of the list, taken while the first set is shown, so its removal can be checked after
  // the unit has made new buttons.
  const auto firstButtons = UnitInspect::actionButtons(*a);
  lines.clear();
  tapStack(a);
  // Both party stacks are Archers, so two lines mean that each was asked to remove its buttons,
  // the touched one included.
  EXPECT_EQ(countPrinted("removing actions from Archer"), 2);
  ASSERT_EQ(UnitInspect::actionButtons(*a).size(), 3u);
  EXPECT_TRUE(firstButtons[0]->removed());  // its own too, then new ones
  tapStack(b);
  EXPECT_TRUE(UnitInspect::actionButtons(*a).empty());
  EXPECT_EQ(UnitInspect::actionButtons(*b).size(), 3u);
}

TEST_F(BattleTest, AnOrderedAttackHitsTheTouchedEnemy) {
  (*party)[1] = stack("Archer", 4);  // blows of 3 to 12
  begin({stack("Valkyrie", 10), stack("Archer", 1), stack("Valkyrie", 1)});
  const UnitPtr a = party->at(1);
  // The third enemy sits behind a dead one, so a list of targets built without the dead has it at
  // index 1 while its place in the enemy list stays 2.
  const UnitPtr target = (*BattleInspect::enemies(*battle))[2];
  (*BattleInspect::enemies(*battle))[1]->die();
  charge(a);
  tapStack(a);
  lines.clear();
  tapFirstAction(a);
  EXPECT_EQ(BattleInspect::selectedUnit(*battle), a);
  EXPECT_EQ(lines.front(), "displayTargets for Archer");
  EXPECT_TRUE(printed("Targets:"));
  EXPECT_TRUE(printed("Valkyrie x: 50 y: 32 width: "));
  EXPECT_FALSE(printed("Archer x: 50"));  // the dead one is no target
  ASSERT_EQ(BattleInspect::targets(*battle).size(), 2u);
  // The entry keeps the stack's real position, 32 + 2 x 64 = 160; leaving out the dead enemy does
  // not move the others up.
  EXPECT_EQ(BattleInspect::targets(*battle)[1].y, 160);
  EXPECT_EQ(BattleInspect::targets(*battle)[1].width, 32);
  EXPECT_EQ(BattleInspect::targets(*battle)[1].height, 48);
  EXPECT_EQ(UnitInspect::targetHighlights(*a)->numChildren(), 2);

  // The point lies inside the target's frame, which spans x 50 to 82 and y 160 to 208. The attack
  // starts when the touch begins, and the charge is spent at once.
  touch(TouchPhase::Began, 66, 180);
  EXPECT_EQ(UnitInspect::animation(*a)->sequence(), "attack");
  EXPECT_FALSE(UnitInspect::actionReady(*a));
  EXPECT_EQ(UnitInspect::targetHighlights(*a)->numChildren(), 0);
  // The focus makes the enemy receive the rest of the touch wherever it goes. Without it the end
  // at (300, 300) would miss the enemy, and the selection and listeners would not be cleared.
  EXPECT_TRUE(platform::isFocused(target.get()));
  touch(TouchPhase::Moved, 300, 300);
  touch(TouchPhase::Ended, 300, 300);  // ends wherever the finger is
  EXPECT_FALSE(BattleInspect::selectedUnit(*battle));
  EXPECT_TRUE(UnitInspect::actionButtons(*a).empty());
  for (const UnitPtr& e : *BattleInspect::enemies(*battle)) EXPECT_FALSE(e->hasEventListener("touch"));
  EXPECT_FALSE(platform::focus());

  // Read after the touch has ended: the blow lands during the attack animation, in the frames that
  // follow, and not when the order is given.
  const std::int64_t before = target->getCurHP();
  platform::advanceFrames(20);
  // The defence of 1 is taken off the blow: 3 - 1 = 2 at least and 12 - 1 = 11 at most.
  EXPECT_LE(target->getCurHP(), before - 2);  // 3 to 12 against a defence of 1
  EXPECT_GE(target->getCurHP(), before - 11);
  EXPECT_EQ((*BattleInspect::enemies(*battle))[0]->getCurHP(), 20);  // the others are untouched
}

TEST_F(BattleTest, ASelectedStackThatDiedMeanwhileDoesNotAttack) {
  (*party)[1] = stack("Archer", 4);
  begin({stack("Valkyrie", 10)});
  const UnitPtr a = party->at(1), e = (*BattleInspect::enemies(*battle))[0];
  charge(a);
  tapStack(a);
  tapFirstAction(a);
  ASSERT_EQ(BattleInspect::selectedUnit(*battle), a);
  // The stack dies after being selected and before a target is touched, so the order has to check
  // again that the attacker is alive.
  a->takeDamage(1000);
  tap(66, 56);
  platform::advanceFrames(20);
  EXPECT_EQ(e->getCurHP(), 20);
  // The touch is used up even though no attack follows: the selection and the enemies' listeners
  // go, so no stale order is left waiting.
  EXPECT_FALSE(BattleInspect::selectedUnit(*battle));
  EXPECT_FALSE(e->hasEventListener("touch"));
}

TEST_F(BattleTest, AStackThatDiesMidAttackDealsNoBlow) {
  (*party)[1] = stack("Archer", 4);
  begin({stack("Valkyrie", 10)});
  const UnitPtr a = party->at(1), e = (*BattleInspect::enemies(*battle))[0];
  charge(a);
  tapStack(a);
  tapFirstAction(a);
  tap(66, 56);
  // Proves that the attack had really begun; otherwise the unharmed enemy below would show
  // nothing.
  ASSERT_EQ(UnitInspect::animation(*a)->sequence(), "attack");
  a->takeDamage(1000);  // the enemy's blow lands first
  platform::advanceFrames(20);
  EXPECT_EQ(e->getCurHP(), 20);
  // The dead stack was the whole party, so the next check of the battle finds the defeat.
  battle->update();
  EXPECT_EQ(battle->getOutcome(), "defeat");
}

TEST_F(BattleTest, SecondSelectedStackTakesOverAndTheFirstBoxesLinger) {
  (*party)[1] = stack("Archer", 4);
  (*party)[2] = stack("Archer", 4);
  begin({stack("Valkyrie", 10)});
  const UnitPtr a = party->at(1), b = party->at(2);
  charge(a);
  charge(b);
  tapStack(a);
  tapFirstAction(a);
  tapStack(b);
  tapFirstAction(b);
  // There is one selection at a time, and the later order replaces the earlier one without
  // cancelling it in the first stack.
  EXPECT_EQ(BattleInspect::selectedUnit(*battle), b);
  EXPECT_EQ((*BattleInspect::enemies(*battle))[0]->hasEventListener("touch"), true);
  tap(66, 56);
  EXPECT_EQ(UnitInspect::animation(*b)->sequence(), "attack");
  // The first stack never attacked, so it keeps its charge and can still be ordered.
  EXPECT_TRUE(UnitInspect::actionReady(*a));
  EXPECT_EQ(UnitInspect::targetHighlights(*a)->numChildren(), 1);  // left on screen
  EXPECT_EQ(UnitInspect::targetHighlights(*b)->numChildren(), 0);
}

TEST_F(BattleTest, ReleasingAnActionAfterTheVictoryShowsNoTargets) {
  (*party)[1] = stack("Archer", 4);
  begin({stack("Valkyrie", 1)});
  const UnitPtr a = party->at(1);
  charge(a);
  (*BattleInspect::enemies(*battle))[0]->die();
  // This update finds the victory and drops the enemy list, so a target request after it has no
  // list to walk through.
  battle->update();
  ASSERT_FALSE(BattleInspect::enemies(*battle));
  // The party's stacks still answer touches while the victory box waits, which is how an action
  // can be released at this point.
  tapStack(a);
  ASSERT_EQ(UnitInspect::actionButtons(*a).size(), 3u);
  lines.clear();
  tapFirstAction(a);
  // The request does reach the battle, which stops before listing targets; the buttons are removed
  // all the same.
  EXPECT_TRUE(printed("displayTargets for Archer"));
  EXPECT_FALSE(printed("Targets:"));
  EXPECT_TRUE(UnitInspect::actionButtons(*a).empty());
  EXPECT_FALSE(BattleInspect::selectedUnit(*battle));
  EXPECT_EQ(UnitInspect::targetHighlights(*a)->numChildren(), 0);
}

TEST_F(BattleTest, FinishingAnUnfinishedBattleLeavesNothingOnTheStage) {
  (*party)[1] = stack("Archer", 4);
  begin({stack("Valkyrie", 1)});
  battle->update();
  // Taken before finish(), after which the unit no longer leads to its bar.
  const auto bar = UnitInspect::timebar(*party->at(1));
  // finish() releases what the units had for the battle, such as bars and listeners, and
  // removeSelf() then takes the battle off the stage. No outcome is set, because nobody won.
  battle->finish();
  battle->removeSelf();
  EXPECT_TRUE(bar->removed());
  EXPECT_FALSE(battle->getOutcome());
  EXPECT_EQ(party->size(), 1u);
  EXPECT_FALSE(party->at(1)->hasEventListener("displayActions"));
  // The party's stack comes back wherever it is inserted next.
  platform::stage()->insert(party->at(1));
  // Leaving with the battle is not final for a party stack: inserting it into a group again clears
  // its removed state, so the same object can serve in the next battle.
  EXPECT_FALSE(party->at(1)->removed());
}

}  // namespace
