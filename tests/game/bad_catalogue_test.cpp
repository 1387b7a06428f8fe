// A catalogue full of bad rows: extreme numbers, text in number columns, NULLs, missing images,
// sheets of absurd size, kinds without sequences. Every stack operation runs on each of them
// and must end in console lines, never a crash or undefined behaviour.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "game/battle_scene.hpp"
#include "game/player.hpp"
#include "game/unit.hpp"
#include "game/unit_inspect.hpp"
#include "game/worlddata.hpp"
#include "enemy_pool_fixture.hpp"
#include "game_fixture.hpp"
#include "platform/time.hpp"

namespace {

// Each kind carries its own sort of damage, and the tests pick kinds by name. Steady is the
// well-formed one that serves as opponent and as the player's stack. Bare has no animation rows at
// all, and Many divides its sheet into 128 x 96 frames of one pixel.
const char* kBadRows = R"SQL(
INSERT INTO units_unit VALUES
 (1, 'Huge', 9223372036854775807, -9223372036854775808, 9223372036854775807, 9223372036854775807,
     1e308, -1e308, 9223372036854775807, -9223372036854775808, 'images/u32x48.png', 1, 1,
     200000, 200000, 'images/fx.png', 2147483647, 2147483647, 2147483647, 2147483647),
 (2, 'Tiny', -9223372036854775808, 9223372036854775807, -9223372036854775808,
     -9223372036854775808, -1e308, 1e308, -9223372036854775808, 9223372036854775807,
     'images/u32x48.png', -32, 0, -4, 2, '', -1, -1, -1, -1),
 (3, 'Texty', 'lots', '12abc', '-', '99999999999999999999999', 'x', NULL, NULL, NULL, NULL,
     NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 'Unseen', 3, 1, 10, 8, 0, 0, 1, 1, 'images/nowhere.png', 32, 48, 4, 2,
     'images/nowhere_fx.png', 16, 16, 4, 1),
 (5, 'Bare', 3, 1, 10, 8, 0, 0, 1, 1, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0),
 (6, 'Steady', 2, 0, 10, 5, 0, 0, 1, 1, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0),
 (7, 'Wicked', -9223372036854775807, 0, 10, 5, 0, 0, 1, 1, 'images/u32x48.png', 32, 48, 4, 2,
     NULL, 0, 0, 0, 0),
 (8, 'Many', 3, 1, 10, 8, 0, 0, 1, 1, 'images/u32x48.png', 1, 1, 128, 96, NULL, 0, 0, 0, 0);
INSERT INTO units_unitanimation VALUES
 (1, 'wait', '123456789', -5, -1, 0),
 (1, 'attack', '9', 0, 9223372036854775807, 0),
 (1, 'attack', '1', 1, 1, 'yes'),
 (1, NULL, NULL, NULL, NULL, 0),
 (2, 'wait', '1', 1e300, 0, 0.0),
 (2, 'attack', '1', 100, 1, 0),
 (3, 'wait', '1', 100, 0, 0), (3, 'attack', '1', 100, 1, 0),
 (4, 'wait', '1', 100, 0, 0), (4, 'attack', '12', 100, 1, 0), (4, 'attack', '1', 100, 1, 1),
 (6, 'wait', '1', 100, 0, 0), (6, 'attack', '12', 100, 1, 0),
 (7, 'wait', '1', 100, 0, 0), (7, 'attack', '12', 100, 1, 0),
 (8, 'wait', '123456789', 100, 0, 0), (8, 'attack', '9', 100, 1, 0);
)SQL";

class BadCatalogue : public GameFixture {
 protected:
  std::filesystem::path resources() const override {
    // Static, so the resource folder is built on the first call and shared by the later tests of
    // the same process.
    static const std::filesystem::path r = fixture::makeResources("bad", kBadRows);
    return r;
  }
  std::uint64_t seed() const override { return 7; }
};

// Every display and battle operation on one stack.
void exercise(const UnitPtr& u, const UnitPtr& foe) {
  // The stack is displayed in four ways, then taken through two battles, once with
  // battleStart(false) and once with true. The foe must already be in battle and on the stage, as
  // the caller arranges.
  platform::stage()->insert(u);
  u->setPos(200, 100);
  for (auto display : {&Unit::menuDisplay, &Unit::reservesDisplay, &Unit::shopDisplay, &Unit::statusDisplay}) {
    (u.get()->*display)(platform::stage());
    platform::advanceFrames(2);
    // Each display is cleaned up before the next, so the four do not pile up on the same stack.
    u->cleanup();
  }
  (void)u->checkCollision(210, 110);
  u->battleStart(false);
  for (int i = 0; i < 5; ++i) u->update();
  // With the charge at the largest 64-bit value, the following update has no room left to add its
  // step; a plain addition would overflow.
  UnitInspect::setBattleTenths(*u, INT64_MAX);
  u->update();
  u->displayActions();
  u->displayTargets({{0, 0, 32, 48}});
  u->hideTargets();
  u->attack(foe);
  platform::advanceFrames(20);
  u->takeDamage(INT64_MAX);
  // INT64_MIN has no positive counterpart in 64 bits, so negating it or subtracting it from zero
  // would overflow.
  u->takeDamage(INT64_MIN);
  u->battleEnd();

  u->battleStart(true);
  u->flipAnimation();
  UnitInspect::setBattleTenths(*u, INT64_MIN);
  for (int i = 0; i < 3; ++i) u->update();
  // Slot 4 holds a null stack, so choosing a target has to cope with an empty place in the party.
  Unit::Party party{{1, foe}, {4, nullptr}};
  u->aiAttack(party);
  platform::advanceFrames(5);
  u->battleEnd();
}

// Runs eight names with four counts, 32 combinations in all. Nobody is in no catalogue row, so it
// covers the kind that is not found. Most of the check is simply getting through every call; the
// counts include none, a negative number and the largest 64-bit value.
TEST_F(BadCatalogue, EveryOperationEndsInLinesNotFaults) {
  for (const char* name : {"Huge", "Tiny", "Texty", "Unseen", "Bare", "Wicked", "Many", "Nobody"}) {
    for (std::int64_t count : {std::int64_t{0}, std::int64_t{3}, INT64_MAX, std::int64_t{-2}}) {
      SCOPED_TRACE(std::string(name) + " x " + std::to_string(count));
      UnitPtr u = Unit::create(name, count);
      // A fresh opponent each round, so damage from one combination does not carry into the next.
      UnitPtr foe = Unit::create("Steady", 5);
      ASSERT_TRUE(foe->valid());
      platform::stage()->insert(foe);
      foe->setPos(50, 50);
      foe->battleStart(true);
      exercise(u, foe);
      // Holds even for kinds whose max_hp is negative, text or missing, since anything below 1
      // reads as 1.
      EXPECT_GE(u->getMaxHP(), 1);
      u->removeSelf();
      foe->removeSelf();
    }
  }
}

TEST_F(BadCatalogue, WhatIsWrongIsSaid) {
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"Tiny", "Unit Tiny: max_hp -9223372036854775808 read as 1"},
      // Text that is not all one whole number is as absent as a NULL.
      {"Texty", "Unit Texty: NULL read as 0: attack defense agility block_percent magic_block_percent "
                "reward_hearts reward_exp"},
      {"Huge", "Unit Huge: sheet \"images/u32x48.png\" of 128 x 96 pixels cannot hold 200000 x 200000 "
               "frames of 1 x 1; its art is refused"},
      {"Huge", "Unit Huge: no usable sprite sheet"},
      {"Texty", "Unit Texty: no usable sprite sheet"},
      {"Unseen", "images/nowhere.png"},
      {"Bare", "Unit Bare: nothing to show"},
      {"Nobody", "kind not found: Nobody"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the expected line must come from this stack. A line about NULL
    // columns is printed once per kind while the catalogue stays open, so the Texty case that
    // expects it has to come before the other Texty case.
    lines.clear();
    UnitPtr u = Unit::create(c.name, 2);
    platform::stage()->insert(u);
    u->menuDisplay(platform::stage());
    bool found = false;
    // A substring is enough: the real Texty line goes on with the sheet columns after reward_exp.
    for (const auto& l : lines) found = found || l.find(c.line) != std::string::npos;
    EXPECT_TRUE(found) << c.name << ": " << c.line;
    u->removeSelf();
  }
}

// A sheet may hold thousands of frames; a sequence can only name the frames 1 to 9.
TEST_F(BadCatalogue, AHugeFrameCountCostsNineFrames) {
  UnitPtr u = Unit::create("Many", 1);
  ASSERT_TRUE(u->valid());
  // The kind still reports the whole grid of 12288 frames; the saving shows further down, where
  // the sheet behind the animation has just 9.
  EXPECT_EQ(u->kind().sheet.frameCount(), 128 * 96);
  ASSERT_EQ(u->kind().sequences.size(), 2u);
  EXPECT_EQ(u->kind().sequences[0].frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  platform::stage()->insert(u);
  u->menuDisplay(platform::stage());
  ASSERT_TRUE(UnitInspect::animation(*u));
  EXPECT_EQ(UnitInspect::animation(*u)->sheet()->frameCount(), 9);
  u->removeSelf();
}

// Every battle reads its enemies' kinds again; what a kind's row lacks is said once for each
// kind and column while the catalogue stays open, and again for a catalogue opened anew.
TEST_F(BadCatalogue, WhatARowLacksIsSaidOncePerKindAndColumn) {
  // Texty appears twice in the group, so a repeat within one battle is covered as well as a repeat
  // between battles.
  fixture::onlyEnemyGroup("Texty:2 Tiny:1 Texty:3");
  struct Case {
    const char* line;
  } cases[] = {
      {"Unit Texty: NULL read as 0: attack defense agility block_percent magic_block_percent "
       "reward_hearts reward_exp spritesheet_width spritesheet_height spritesheet_width_frames "
       "spritesheet_height_frames"},
      {"Unit Tiny: max_hp -9223372036854775808 read as 1"},
  };
  // The printed lines are not cleared between the rounds, so the expected count equals the round
  // number: 1 after three battles, 2 after three more on the reopened catalogue.
  for (const int opened : {1, 2}) {
    if (opened == 2) worldData().db = platform::Database::open(resources() / "gale.db");
    for (int battle = 1; battle <= 3; ++battle) EXPECT_EQ(battleScene::getBattleEnemies().size(), 3u);
    for (const auto& c : cases) EXPECT_EQ(countPrinted(c.line), opened) << c.line;
    // Counts the phrase for any kind, so it would also catch a second line with a different list
    // of columns.
    EXPECT_EQ(countPrinted("NULL read as 0"), opened);
  }
}

TEST_F(BadCatalogue, PlayerSumsSaturate) {
  auto p = Player::create("Imp", Unit::create("Steady", 20));
  // Starts at the lowest total, where the distance to a next level would not fit in 64 bits; the
  // expected answer is the largest value instead of a wrapped one.
  p->rewardXP(INT64_MIN);
  EXPECT_EQ(p->getCurXP(), INT64_MIN);
  EXPECT_EQ(p->getNextXP(), INT64_MAX);
  p->rewardXP(INT64_MAX);
  p->setHearts(0);
  // Taking INT64_MIN away from 0 hearts would give 2^63, one more than fits, so the hearts stop at
  // INT64_MAX.
  p->buyUnit("Steady", INT64_MAX, INT64_MIN);
  EXPECT_EQ(p->getHearts(), INT64_MAX);
  // Now the cost uses up exactly the INT64_MAX hearts held, leaving 0, while the stack that began
  // with 20 soldiers stays at the limit.
  p->buyUnit("Steady", INT64_MAX, INT64_MAX);
  EXPECT_EQ(p->getBattleParty().at(1)->getArmySize(), INT64_MAX);
  EXPECT_EQ(p->getHearts(), 0);
}

}  // namespace
