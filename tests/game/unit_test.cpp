// The unit stack built from the catalogue: construction, displays, collision and battle.
#include <climits>

#include "game/status.hpp"
#include "game/timebar.hpp"
#include "game/unit.hpp"
#include "game/unit_inspect.hpp"
#include "game/timebar_inspect.hpp"
#include "game_fixture.hpp"
#include "support/harness.hpp"
#include "platform/input.hpp"
#include "platform/time.hpp"

namespace {

using StackTest = GameFixture;

// Puts a stack on the stage and places it there, so its x and y can be compared with touch points
// and with other objects on the stage. It hands back the same stack. Nothing here takes it off
// again, so tests that loop remove their stacks themselves.
UnitPtr onStage(UnitPtr u, double x, double y) {
  platform::stage()->insert(u);
  u->setPos(x, y);
  return u;
}

TEST_F(StackTest, ReadsTheFirstCatalogueRowWithItsSequences) {
  UnitPtr u = Unit::create("Archer", 5);
  ASSERT_TRUE(u->valid());
  EXPECT_EQ(u->getID(), 1);  // the second "Archer" row is never read
  EXPECT_EQ(u->getAtk(), 3);
  EXPECT_EQ(u->getDef(), 2);
  EXPECT_EQ(u->getAgi(), 10);
  EXPECT_EQ(u->getMaxHP(), 8);
  EXPECT_EQ(u->getCurHP(), 8);
  EXPECT_EQ(u->getRewardXP(), 12);
  EXPECT_EQ(u->getRewardHearts(), 1);
  EXPECT_EQ(u->getWidth(), 32);
  EXPECT_EQ(u->getHeight(), 48);
  EXPECT_EQ(u->getUnitsPerLevel(), 10);
  // A new stack starts uncharged and not ready, and its hit points start at the maximum.
  EXPECT_EQ(u->getBattleTime(), 0);
  EXPECT_FALSE(UnitInspect::actionReady(*u));
  EXPECT_TRUE(printed("1Archer38"));
  EXPECT_TRUE(printed("images/fx.png"));
  ASSERT_EQ(u->kind().sequences.size(), 2u);
  EXPECT_EQ(u->kind().sequences[0].frames, (std::vector<int>{1, 2, 3, 4}));
  // The damage list holds the flagged "attack" and the NULL-flagged "spare".
  ASSERT_EQ(u->kind().dmgSequences.size(), 2u);
  EXPECT_EQ(u->kind().dmgSequences[1].name, "spare");
  EXPECT_EQ(u->dump(), "Archer\t5");
}

TEST_F(StackTest, BadRowIsReadSafely) {
  UnitPtr g = Unit::create("Golem", 3);
  ASSERT_TRUE(g->valid());
  EXPECT_EQ(g->getMaxHP(), 1);
  EXPECT_EQ(g->getAgi(), 0);
  EXPECT_EQ(g->getBlock(), 0);
  EXPECT_FALSE(g->kind().dmgSheet.has_value());  // "nil"
  EXPECT_EQ(g->kind().sequences[0].frames, std::vector<int>{1});  // "10": frame 0 dropped
  EXPECT_TRUE(printed("Unit Golem: max_hp 0 read as 1; NULL read as 0: block_percent"));
  EXPECT_TRUE(printed("drops frames outside the sheet of 8 frames: 0"));
}

TEST_F(StackTest, UnknownKindIsMarkedInvalidAndShowsNothing) {
  UnitPtr u = Unit::create("Dragon", 4);
  EXPECT_FALSE(u->valid());
  EXPECT_EQ(u->getName(), "Unit");
  EXPECT_TRUE(printed("kind not found: Dragon"));
  // A stack without a catalogue row has no picture and no statistics, yet every call of a normal
  // battle must pass through it without failing. That is why display, start, update, damage and
  // cleanup are run here one after the other.
  onStage(u, 10, 10);
  u->menuDisplay(platform::stage());
  EXPECT_EQ(UnitInspect::animation(*u), nullptr);
  u->battleStart(false);
  u->update();
  u->takeDamage(3);  // no statistics: 1 hit point per soldier, no defence
  u->cleanup();
  // Four soldiers of 1 hit point each lose 3, which leaves 1. The cleanup before this does not
  // touch the count.
  EXPECT_EQ(u->getArmySize(), 1);
}

// Joined into the query text, this name would turn the condition into one that matches any row,
// and a valid stack would come back. Bound as a value it is only an odd name that no row has.
TEST_F(StackTest, NameWithQuoteIsBoundNotSpliced) {
  UnitPtr u = Unit::create("Archer' OR '1'='1", 1);
  EXPECT_FALSE(u->valid());
}

// The area is 32 x 48 from the stack's position, with both edges included: x from 100 to 132 and y
// from 50 to 98. Half a pixel beyond either edge is a miss. The second pass repeats the points
// after menuDisplay has enlarged the picture, and the results must not change.
TEST_F(StackTest, CheckCollisionUsesTheFrameSizeWhateverTheScale) {
  UnitPtr u = onStage(Unit::create("Archer", 5), 100, 50);
  struct Case {
    double x, y;
    bool hit;
  } cases[] = {{132, 98, true}, {133, 98, false}, {100, 50, true}, {99.5, 60, false}, {132, 98.5, false}};
  for (bool scaled : {false, true}) {
    if (scaled) u->menuDisplay(platform::stage());
    for (const auto& c : cases) EXPECT_EQ(u->checkCollision(c.x, c.y), c.hit) << c.x << "," << c.y;
  }
  EXPECT_TRUE(printed("\nChecking against: Archer\t5"));
}

// Each display joins its stack to the given group and starts its picture there, also for a stack
// that comes back from a removed group (a finished battle's).
TEST_F(StackTest, Displays) {
  struct Case {
    void (Unit::*display)(const platform::GroupPtr&);
    // The scales are set against the 32 x 48 frame. In the menu 2.0 and 64 / 48 give a 64 x 64
    // picture, while 1.5 and 1.0 give 48 x 48 in the reserves and the shop.
    double xScale, yScale;
    const char* sequence;
    double labelSize;  // 0: no label
  } cases[] = {
      {&Unit::menuDisplay, 2.0, 64.0 / 48, "wait", 14},
      {&Unit::reservesDisplay, 1.5, 1.0, "wait", 8},
      {&Unit::shopDisplay, 1.5, 1.0, "wait", 0},
      {&Unit::statusDisplay, 1.0, 1.0, "attack", 0},
  };
  for (const auto& c : cases) {
    for (const bool fromRemovedGroup : {false, true}) {
      SCOPED_TRACE(std::string(c.sequence) + (fromRemovedGroup ? ", from a removed group" : ", fresh"));
      // A count of 0 must still produce a label that reads "0", not an empty or missing one.
      UnitPtr u = Unit::create("Archer", 0);
      if (fromRemovedGroup) {
        const platform::GroupPtr gone = platform::newGroup(nullptr);
        gone->insert(u);
        // Removing the group takes the stack inside it along. The display call then has to bring
        // the stack back, not merely move it to another parent.
        gone->removeSelf();
        ASSERT_TRUE(u->removed());
      }
      const platform::GroupPtr parent = platform::newGroup(nullptr);
      (u.get()->*c.display)(parent);
      EXPECT_EQ(u->parent(), parent.get());
      EXPECT_FALSE(u->removed());
      ASSERT_TRUE(UnitInspect::animation(*u));
      EXPECT_DOUBLE_EQ(UnitInspect::animation(*u)->xScale, c.xScale);
      EXPECT_DOUBLE_EQ(UnitInspect::animation(*u)->yScale, c.yScale);
      EXPECT_EQ(UnitInspect::animation(*u)->sequence(), c.sequence);
      EXPECT_TRUE(UnitInspect::animation(*u)->isPlaying());
      // The picture hangs on the stack and not on the group, so it moves with the stack.
      EXPECT_EQ(UnitInspect::animation(*u)->parent(), u.get());
      if (c.labelSize > 0) {
        ASSERT_TRUE(UnitInspect::armySizeDisplay(*u));
        EXPECT_EQ(UnitInspect::armySizeDisplay(*u)->text(), "0");
        EXPECT_EQ(UnitInspect::armySizeDisplay(*u)->fontSize(), c.labelSize);
        EXPECT_EQ(UnitInspect::armySizeDisplay(*u)->x, 0);
        EXPECT_EQ(UnitInspect::armySizeDisplay(*u)->y, 24);
      } else {
        EXPECT_FALSE(UnitInspect::armySizeDisplay(*u));
      }
    }
  }
}

TEST_F(StackTest, LabelFollowsArmySizeOnceShownAndCleanupKeepsTheStack) {
  UnitPtr u = onStage(Unit::create("Archer", 5), 0, 0);
  // Before the first display there is no label, so this changes only the number and must not
  // create one.
  u->setArmySize(6);
  EXPECT_EQ(u->getArmySize(), 6);
  EXPECT_FALSE(UnitInspect::armySizeDisplay(*u));
  u->menuDisplay(platform::stage());
  u->setArmySize(9);
  EXPECT_EQ(UnitInspect::armySizeDisplay(*u)->text(), "9");
  u->addStatus(STATUS::BLIND);
  // Cleanup drops what is drawn and nothing else: count and statuses survive, unlike in die(),
  // which also clears the statuses.
  u->cleanup();
  EXPECT_EQ(u->numChildren(), 0);
  EXPECT_FALSE(UnitInspect::animation(*u));
  EXPECT_EQ(u->getArmySize(), 9);
  EXPECT_TRUE(u->hasStatus(STATUS::BLIND));
  u->removeStatus(STATUS::BLIND);
  EXPECT_FALSE(u->hasStatus(STATUS::BLIND));
  u->reservesDisplay(platform::stage());  // a cleaned stack can be shown again
  // The picture and the count label.
  EXPECT_EQ(u->numChildren(), 2);
}

TEST_F(StackTest, BattleStartForPlayerAndEnemy) {
  UnitPtr p = onStage(Unit::create("Archer", 5), 100, 50);
  p->battleStart(false);
  ASSERT_TRUE(UnitInspect::timebar(*p));
  // The bar is a child of the stage, not of the stack, so its position is in stage coordinates: x
  // is the stack's own, and y is 50 plus the frame height of 48. It also does not go away just
  // because the stack's children are removed.
  EXPECT_EQ(UnitInspect::timebar(*p)->parent(), platform::stage().get());
  EXPECT_EQ(UnitInspect::timebar(*p)->x, 100);
  EXPECT_EQ(UnitInspect::timebar(*p)->y, 98);
  EXPECT_EQ(UnitInspect::timebar(*p)->rotation, -90);
  EXPECT_EQ(TimebarInspect::barWidth(*UnitInspect::timebar(*p)), 0);
  ASSERT_TRUE(UnitInspect::armySizeDisplay(*p));
  EXPECT_EQ(UnitInspect::armySizeDisplay(*p)->x, 32);
  EXPECT_EQ(UnitInspect::armySizeDisplay(*p)->fontSize(), 8);
  EXPECT_EQ(UnitInspect::animation(*p)->sequence(), "wait");
  EXPECT_EQ(UnitInspect::animation(*p)->xScale, 1);
  EXPECT_TRUE(UnitInspect::targetHighlights(*p));
  EXPECT_TRUE(printed("Archer Animation x: 0Animation y: 0"));
  EXPECT_TRUE(p->hasEventListener("touch"));

  // An enemy gets neither a bar nor a touch listener, so it charges unseen and cannot be tapped by
  // the player.
  UnitPtr e = onStage(Unit::create("Archer", 5), 300, 50);
  e->battleStart(true);
  EXPECT_FALSE(UnitInspect::timebar(*e));
  EXPECT_FALSE(e->hasEventListener("touch"));
  // Mirroring the picture must leave it on the same 32 pixels, from 300 to 332, and not swing it
  // over to the other side of the stack's position.
  e->flipAnimation();
  const platform::Bounds b = UnitInspect::animation(*e)->contentBounds();
  EXPECT_DOUBLE_EQ(b.xMin, 300);
  EXPECT_DOUBLE_EQ(b.xMax, 332);
}

TEST_F(StackTest, ChargeIsExactInTenths) {
  // With agility 0 each update changes the charge by -2 to 2 tenths, so the stack can be stopped
  // right at the edge: 799 tenths is 79.9 and not yet ready, 800 is.
  UnitPtr u = onStage(Unit::fromKind(Unit::create("Golem", 1)->kind(), 1), 0, 0);  // agility 0
  u->battleStart(false);
  UnitInspect::setBattleTenths(*u, 799);
  EXPECT_DOUBLE_EQ(u->getBattleTime(), 79.9);
  EXPECT_FALSE(UnitInspect::actionReady(*u));
  int frames = 0;
  // The charge can also fall, so the number of updates is not known beforehand. The limit ends the
  // loop if the charge wanders off, and the check after it then reports the failure.
  while (!UnitInspect::actionReady(*u) && frames < 1000) {
    u->update();
    ++frames;
    EXPECT_EQ(UnitInspect::actionReady(*u), UnitInspect::battleTenths(*u) >= 800);
    EXPECT_GE(TimebarInspect::barWidth(*UnitInspect::timebar(*u)), 0);
  }
  ASSERT_TRUE(UnitInspect::actionReady(*u));
  const std::int64_t held = UnitInspect::battleTenths(*u);
  u->update();  // a ready stack keeps its charge
  EXPECT_EQ(UnitInspect::battleTenths(*u), held);
  // The last step starts from 799 at most and adds no more than 2, so the charge ends at 800 or
  // 801. Both give 50 once the fraction is cut off.
  EXPECT_EQ(TimebarInspect::barWidth(*UnitInspect::timebar(*u)), 50);
}

TEST_F(StackTest, LowAgilityChargeWandersButTheBarNeverGoesBelowZero) {
  UnitPtr u = onStage(Unit::create("Golem", 1), 0, 0);  // agility 0: r from -2 to 2
  u->battleStart(false);
  bool wentNegative = false;
  for (int i = 0; i < 300; ++i) {
    u->update();
    // The charge itself is allowed below 0 and is kept there, so later gains first have to make up
    // for it. Only the drawn width stops at 0.
    wentNegative = wentNegative || UnitInspect::battleTenths(*u) < 0;
    ASSERT_GE(TimebarInspect::barWidth(*UnitInspect::timebar(*u)), 0);
    ASSERT_GE(TimebarInspect::fullImage(*UnitInspect::timebar(*u))->width(), 0);
  }
  EXPECT_TRUE(wentNegative);
}

// Each update adds the agility of 10 and a random -2 to 2, that is 8 to 12 tenths, which sets the
// fewest and the most updates that can reach 800.
TEST_F(StackTest, ChargingAgilityTenTakesAboutEightyFrames) {
  UnitPtr u = onStage(Unit::create("Archer", 1), 0, 0);
  u->battleStart(false);
  int frames = 0;
  while (!UnitInspect::actionReady(*u)) {
    u->update();
    ++frames;
    const std::int64_t t = UnitInspect::battleTenths(*u);
    // Both branches are the same ratio, 16 tenths to a pixel. The last step can overshoot to 811
    // at most, which still gives 50.
    EXPECT_EQ(TimebarInspect::barWidth(*UnitInspect::timebar(*u)), t >= 800 ? t * 50 / 800 : t / 16);
  }
  EXPECT_GE(frames, 67);  // 800 / 12
  EXPECT_LE(frames, 100);  // 800 / 8
}

TEST_F(StackTest, EnemyDispatchesAiAttackOnEveryUpdateAtFullCharge) {
  UnitPtr e = onStage(Unit::create("Archer", 1), 0, 0);
  e->battleStart(true);
  // The listener only counts and does not attack. Nothing lowers the charge, so the second update
  // dispatches again. In a battle it is aiAttack() that ends the repetition by setting the charge
  // back to 0. Enemies do not use the ready flag, which stays false.
  int calls = 0;
  e->addEventListener("aiAttack", [&](platform::Event& ev) {
    EXPECT_EQ(ev.object("target").get(), e.get());
    ++calls;
    return true;
  });
  UnitInspect::setBattleTenths(*e, 800);
  e->update();
  e->update();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(UnitInspect::actionReady(*e));
}

TEST_F(StackTest, TouchShowsButtonsOnlyWhenReady) {
  for (bool ready : {false, true}) {
    UnitPtr u = onStage(Unit::create("Archer", 5), 200, 100);
    u->battleStart(false);
    if (ready) {
      // Setting the charge does not make the stack ready by itself. The flag is raised by the
      // update that follows.
      UnitInspect::setBattleTenths(*u, 800);
      u->update();
    }
    int actions = 0, targets = 0;
    // A tap raises this event whether or not the stack is ready. The readiness check sits in
    // displayActions(), so the unready pass counts one event and still gets no buttons.
    u->addEventListener("displayActions", [&](platform::Event&) {
      ++actions;
      u->displayActions();
      return true;
    });
    u->addEventListener("displayTargets", [&](platform::Event&) {
      ++targets;
      return true;
    });
    platform::sendTouch(platform::TouchPhase::Began, 210, 110);
    platform::sendTouch(platform::TouchPhase::Ended, 210, 110);
    EXPECT_EQ(actions, 1);
    ASSERT_EQ(UnitInspect::actionButtons(*u).size(), ready ? 3u : 0u);
    if (!ready) {
      // The next pass puts its stack on the same spot, so this one has to go first or it could
      // take the touch. Its listeners also refer to counters that end with this pass.
      u->removeAllEventListeners();
      u->removeSelf();
      continue;
    }
    // Positions are relative to the stack, in a column to its left with steps of 64, the width of
    // a button. For the stack at 200, 100 the second button starts at 200 - 64 = 136 and 100 + 32
    // = 132.
    EXPECT_EQ(UnitInspect::actionButtons(*u)[0]->x, -64);
    EXPECT_EQ(UnitInspect::actionButtons(*u)[0]->y, -32);
    EXPECT_EQ(UnitInspect::actionButtons(*u)[1]->y, 32);
    EXPECT_EQ(UnitInspect::actionButtons(*u)[2]->y, 96);
    EXPECT_EQ(UnitInspect::actionButtons(*u)[2]->width(), 64);
    // The "defend" button lies at content (136..200, 132..196).
    platform::sendTouch(platform::TouchPhase::Began, 150, 150);
    platform::sendTouch(platform::TouchPhase::Ended, 150, 150);
    EXPECT_EQ(targets, 1);
    u->displayActions();  // already shown: nothing more
    EXPECT_EQ(UnitInspect::actionButtons(*u).size(), 3u);
    u->removeActions();
    EXPECT_TRUE(UnitInspect::actionButtons(*u).empty());
  }
}

// A press gives the stack the touch focus, which is normally held until the finger lifts. If the
// stack dies or the battle ends in between, the focus must be given up at once, or later touches
// would keep going to a stack that no longer listens and the rest of the screen would not react.
TEST_F(StackTest, DyingWhileHoldingTheFocusReleasesIt) {
  for (bool viaDeath : {true, false}) {
    UnitPtr u = onStage(Unit::create("Archer", 1), 200, 100);
    u->battleStart(false);
    auto other = platform::newRect(nullptr, 0, 0, 50, 50);
    // With the anchor at its corner the rectangle covers 0 to 50 both ways, well away from the
    // stack.
    other->anchorX = other->anchorY = 0;
    other->x = other->y = 0;
    int otherTouches = 0;
    other->addEventListener("touch", [&](platform::Event&) {
      ++otherTouches;
      return true;
    });
    platform::sendTouch(platform::TouchPhase::Began, 210, 110);
    ASSERT_TRUE(platform::isFocused(u.get()));
    if (viaDeath) u->takeDamage(1000);
    else u->battleEnd();
    EXPECT_EQ(u->isDead(), viaDeath);
    EXPECT_FALSE(platform::isFocused(u.get()));
    EXPECT_FALSE(u->hasEventListener("touch"));
    platform::sendTouch(platform::TouchPhase::Ended, 210, 110);
    platform::sendTouch(platform::TouchPhase::Began, 10, 10);
    platform::sendTouch(platform::TouchPhase::Ended, 10, 10);
    // The release at 210, 110 lies outside the rectangle, so only the press and release at 10, 10
    // count.
    EXPECT_EQ(otherTouches, 2);
    // The listener refers to this pass's counter and must not outlive it.
    other->removeAllEventListeners();
    other->removeSelf();
    u->removeSelf();
  }
}

TEST_F(StackTest, DeathCleansUpAndMarksDead) {
  UnitPtr u = onStage(Unit::create("Archer", 1), 100, 100);
  u->battleStart(false);
  u->addStatus(STATUS::NORMAL);
  UnitInspect::setBattleTenths(*u, 500);
  u->takeDamage(10);  // 8 after the defence: the lone soldier's hit points reach 0
  EXPECT_TRUE(u->isDead());
  // Death clears the statuses and the charge as well as the picture, the bar and the highlights.
  // The stack itself stays on the stage.
  EXPECT_FALSE(u->hasStatus(STATUS::NORMAL));
  EXPECT_EQ(UnitInspect::battleTenths(*u), 0);
  EXPECT_FALSE(UnitInspect::animation(*u));
  EXPECT_FALSE(UnitInspect::timebar(*u));
  EXPECT_FALSE(UnitInspect::targetHighlights(*u));
  EXPECT_EQ(u->getArmySize(), 1);  // a lone soldier's count stays
  EXPECT_EQ(u->parent(), platform::stage().get());
  // The number shown is 100 less the defence of 2, since the count of a lone soldier is still 1
  // after death.
  u->takeDamage(100);  // a blow on a dead stack still lands
  EXPECT_TRUE(u->isDead());
  EXPECT_TRUE(harness::findText("98"));
}

TEST_F(StackTest, DamageNumberFloatsDownAndGoes) {
  UnitPtr u = onStage(Unit::create("Archer", 10), 100, 60);
  u->takeDamage(50);
  // The blow of 50 loses 2 x 10 to the defence and does 30. Of 80 hit points 50 remain, which is
  // six full soldiers and one with 2.
  EXPECT_EQ(u->getArmySize(), 7);
  EXPECT_EQ(u->getCurHP(), 2);
  platform::TextPtr t = harness::findText("30");
  ASSERT_TRUE(t);
  // The number belongs to the stage, so cleaning up the stack does not take it away. It starts 10
  // to the right of the stack's position, moves down and removes itself within 20 frames.
  EXPECT_EQ(t->parent(), platform::stage().get());
  EXPECT_EQ(t->x, 110);
  EXPECT_EQ(t->y, 60);
  EXPECT_EQ(t->fontSize(), 14);
  platform::advanceFrames(8);
  EXPECT_GT(t->y, 60);
  platform::advanceFrames(12);
  EXPECT_TRUE(t->removed());
}

TEST_F(StackTest, PlayerBlowLandsWhenTheAttackEnds) {
  UnitPtr a = onStage(Unit::create("Archer", 4), 300, 100);  // attack 3: blows of 3 to 12
  UnitPtr t = onStage(Unit::create("Valkyrie", 10), 50, 60);   // defence 1 x 10 soldiers
  a->battleStart(false);
  t->battleStart(true);
  UnitInspect::setBattleTenths(*a, 800);
  a->update();
  ASSERT_TRUE(UnitInspect::actionReady(*a));
  // The attack spends the charge and starts the sequence at once, but the target loses nothing
  // until the sequence ends. Between the two calls the blow is pending, so anything that happens
  // to either stack in that time matters.
  a->attack(t);
  EXPECT_FALSE(UnitInspect::actionReady(*a));
  EXPECT_EQ(UnitInspect::battleTenths(*a), 0);
  EXPECT_EQ(UnitInspect::animation(*a)->sequence(), "attack");
  EXPECT_EQ(t->getCurHP(), 20);
  platform::advanceFrames(8);  // "attack": two frames in 200 ms
  EXPECT_EQ(t->getCurHP(), 19);  // every blow below the defence does 1
  ASSERT_TRUE(UnitInspect::dmgAnimation(*a));
  EXPECT_EQ(UnitInspect::dmgAnimation(*a)->x, 60);
  EXPECT_EQ(UnitInspect::dmgAnimation(*a)->y, 60);
  EXPECT_EQ(UnitInspect::dmgAnimation(*a)->sequence(), "attack");
  // The effect plays once over the target and then removes itself. The attacker still holds the
  // pointer, so removed() has to be asked rather than whether it is null.
  platform::advanceFrames(10);
  EXPECT_TRUE(UnitInspect::dmgAnimation(*a)->removed());
  EXPECT_EQ(t->getCurHP(), 19);  // the blow lands once
}

TEST_F(StackTest, StackThatDiesBeforeItsAttackEndsDealsNoBlow) {
  UnitPtr a = onStage(Unit::create("Archer", 1), 300, 100);
  UnitPtr t = onStage(Unit::create("Valkyrie", 10), 50, 60);
  a->battleStart(false);
  a->attack(t);
  // The attacker dies while its blow is pending. The blow must then be dropped, even though the
  // frames that follow would have been enough to finish the sequence.
  a->takeDamage(1000);
  platform::advanceFrames(20);
  EXPECT_EQ(t->getCurHP(), 20);
}

TEST_F(StackTest, BlowsUseSixtyFourBits) {
  // One soldier's attack is already beyond a signed 32 bit number, and two soldiers reach
  // 6,000,000,000, beyond an unsigned one too. A narrower type anywhere between the blow and the
  // text would miss the range checked below.
  UnitPtr a = onStage(Unit::create("Golem", 2), 300, 100);  // attack 3,000,000,000
  UnitPtr t = onStage(Unit::create("Archer", 100), 50, 60);  // defence 2 x 100
  a->battleStart(false);
  a->attack(t);
  platform::advanceFrames(8);
  std::int64_t shown = 0;
  // Army size labels are texts on the stage as well, so the largest number is taken as the damage.
  // Every text there has to begin with a number, because std::stoll throws otherwise.
  platform::forEachObject(*platform::stage(), [&](platform::DisplayObject& o) {
    if (o.kind() == platform::Kind::Text)
      shown = std::max<std::int64_t>(shown, std::stoll(static_cast<platform::Text&>(o).text()));
  });
  EXPECT_GE(shown, 3'000'000'000 - 200);
  EXPECT_LE(shown, 6'000'000'000 - 200);
  EXPECT_TRUE(t->isDead());
}

TEST_F(StackTest, EnemyAttackHitsALivingStackAndResetsItsOwnCharge) {
  UnitPtr e = onStage(Unit::create("Valkyrie", 3), 50, 50);  // attack 5
  e->battleStart(true);
  Unit::Party party;
  party[1] = onStage(Unit::create("Archer", 1), 300, 50);
  party[3] = onStage(Unit::create("Archer", 2), 300, 150);  // slot 2 is a gap
  party[1]->battleStart(false);
  party[3]->battleStart(false);
  // With slot 1 dead and slot 2 missing, slot 3 is the only possible target, so a random choice
  // cannot change the result. The search has to skip both the gap and the dead stack.
  party[1]->die();
  e->addEventListener("aiAttack", [&](platform::Event&) {
    e->aiAttack(party);
    return true;
  });
  UnitInspect::setBattleTenths(*e, 800);
  e->update();
  EXPECT_EQ(UnitInspect::battleTenths(*e), 0);
  EXPECT_EQ(UnitInspect::animation(*e)->sequence(), "attack");
  // No frames are advanced before this check: an enemy's blow lands within aiAttack() itself,
  // while a player's waits for the sequence to end. The blow of 5 less 4 of defence does 1.
  EXPECT_EQ(party[3]->getCurHP(), 8 - 1);  // 5 against a defence of 2 x 2
  EXPECT_EQ(UnitInspect::battleTenths(*party[3]), 0);

  party[3]->die();
  // Without a target the call must return before it spends the charge, so 900 is still there
  // afterwards.
  UnitInspect::setBattleTenths(*e, 900);
  e->aiAttack(party);  // no living stack: nothing
  EXPECT_EQ(UnitInspect::battleTenths(*e), 900);
}

TEST_F(StackTest, TargetHighlights) {
  UnitPtr u = onStage(Unit::create("Archer", 1), 300, 50);
  u->battleStart(false);
  // Each entry is x, y, width and height in that order, and gives one outline. The fill is fully
  // transparent so that the stack underneath stays visible.
  u->displayTargets({{50, 32, 32, 48}, {50, 96, 32, 48}});
  ASSERT_EQ(UnitInspect::targetHighlights(*u)->numChildren(), 2);
  auto r = UnitInspect::targetHighlights(*u)->child(1);
  EXPECT_EQ(r->x, 50);
  EXPECT_EQ(r->y, 96);
  EXPECT_EQ(r->width(), 32);
  EXPECT_EQ(r->fill.a, 0);
  EXPECT_EQ(r->stroke, platform::rgb255(255, 255, 255));
  EXPECT_EQ(r->strokeWidth, 1);
  // Hiding does not empty this group but removes it and puts a new, empty one in its place. A
  // pointer taken earlier therefore refers to a removed group and must be fetched again.
  auto old = UnitInspect::targetHighlights(*u);
  u->hideTargets();
  EXPECT_TRUE(old->removed());
  EXPECT_EQ(UnitInspect::targetHighlights(*u)->numChildren(), 0);
  EXPECT_NE(UnitInspect::targetHighlights(*u), old);
}

TEST_F(StackTest, NothingResetsBetweenBattles) {
  UnitPtr u = onStage(Unit::create("Archer", 5), 200, 100);
  u->battleStart(false);
  UnitInspect::setBattleTenths(*u, 800);
  u->update();
  const std::int64_t charge = UnitInspect::battleTenths(*u);
  // 13 less 2 x 5 of defence does 3, so the current soldier goes from 8 to 5 and no soldier is
  // lost.
  u->takeDamage(13);  // 3 after the defence
  u->battleEnd();
  u->battleStart(false);  // the next battle
  // The ready flag, the charge and the wounds all carry over. Only the bar is new and starts at
  // width 0, and because a ready stack no longer charges, update() does not redraw it.
  EXPECT_TRUE(UnitInspect::actionReady(*u));
  EXPECT_EQ(u->getCurHP(), 5);
  u->update();
  EXPECT_EQ(TimebarInspect::barWidth(*UnitInspect::timebar(*u)), 0);  // stays empty until the first attack
  EXPECT_EQ(UnitInspect::battleTenths(*u), charge);
}

}  // namespace
