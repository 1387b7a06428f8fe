// The player record: the starting army, rewards, purchases and the arrangement of stacks.
#include "game/player.hpp"
#include "game/player_inspect.hpp"
#include "game_fixture.hpp"

namespace {

using PlayerTest = GameFixture;

// The unit passed here becomes the party's stack in slot 1, so the defaults give "Archer\t20"
// there, ahead of the Archer stack of 2 that the record itself puts in slot 2.
std::shared_ptr<Player> newPlayer(const char* faction = "Imp", const char* kind = "Archer") {
  return Player::create(faction, Unit::create(kind, 20));
}

// Keeps the order of the reserves, so a comparison with its result checks positions as well as
// kinds and sizes.
std::vector<std::string> names(const Player::Reserves& r) {
  std::vector<std::string> out;
  for (const auto& u : r) out.push_back(u->dump());
  return out;
}

TEST_F(PlayerTest, NewRecord) {
  auto p = newPlayer();
  EXPECT_EQ(p->getFaction(), "Imp");
  // A reference to the record's own map, keyed by slot number from 1.
  auto& party = p->getBattleParty();
  ASSERT_EQ(party.size(), 2u);
  EXPECT_EQ(party.at(1)->dump(), "Archer\t20");
  EXPECT_EQ(party.at(2)->dump(), "Archer\t2");
  // Ten stacks in all: one Archer, the DemonMother, seven more Archers and the FireGolem.
  std::vector<std::string> reserves = {"Archer\t2", "DemonMother\t50"};
  for (int i = 0; i < 7; ++i) reserves.push_back("Archer\t2");
  reserves.push_back("FireGolem\t2");
  EXPECT_EQ(names(p->getReserves()), reserves);
  EXPECT_EQ(p->getHearts(), 10);
  EXPECT_EQ(p->getLevel(), 1);
  EXPECT_EQ(p->getCurXP(), 0);
  EXPECT_EQ(p->getNextXP(), 100);
  EXPECT_EQ(p->getMaxBattleSlots(), 5);
  EXPECT_EQ(p->getUnlockedUnits(), (std::vector<std::string>{"Archer", "FireGolem"}));
  p->addUnlockedUnit("CogGolem");
  EXPECT_EQ(p->getUnlockedUnits().size(), 3u);  // the list itself, not a copy
}

TEST_F(PlayerTest, ReservesAreMadeBeforeTheSecondPartyStack) {
  // Clears what was printed so far, so that only the reads made by this creation are compared.
  lines.clear();
  // With no first stack given, no unit made by the test adds a line of its own to the expected
  // ones.
  auto p = Player::create("Human", nullptr);
  // Each is a catalogue line: id, name, attack and hit points run together without separators.
  const std::string archer = "1Archer38", demon = "4DemonMother430", fire = "5FireGolem635";
  std::vector<std::string> made;
  for (const auto& l : lines)
    if (l == archer || l == demon || l == fire) made.push_back(l);
  std::vector<std::string> expected = {archer, demon};
  for (int i = 0; i < 7; ++i) expected.push_back(archer);
  expected.push_back(fire);
  expected.push_back(archer);  // the party's second stack
  EXPECT_EQ(made, expected);
}

TEST_F(PlayerTest, RewardXP) {
  struct Case {
    std::int64_t before;  // experience given first, to set how much is still needed
    std::int64_t xp;
    int level;
    // Experience is a running total, but one reward raises the level at most once and the surplus
    // does not shorten the next step. After 70, 30 more are needed; a reward of 50 gives level 2
    // with 100 still to go, not 80, and a total of 120. Likewise 250 at once gives level 2, not 3.
    std::int64_t next, cur;
  } cases[] = {{0, 100, 2, 100, 100}, {0, 99, 1, 1, 99}, {70, 50, 2, 100, 120}, {0, 250, 2, 100, 250}};
  for (const auto& c : cases) {
    auto p = newPlayer();
    if (c.before) p->rewardXP(c.before);
    p->rewardXP(c.xp);
    EXPECT_EQ(p->getLevel(), c.level) << c.before << "+" << c.xp;
    EXPECT_EQ(p->getNextXP(), c.next) << c.before << "+" << c.xp;
    EXPECT_EQ(p->getCurXP(), c.cur) << c.before << "+" << c.xp;
  }
}

TEST_F(PlayerTest, Hearts) {
  auto p = newPlayer();
  p->rewardHearts(5);
  EXPECT_EQ(p->getHearts(), 15);
  p->setHearts(3);
  EXPECT_EQ(p->getHearts(), 3);
  // Raises the level directly, with no experience given.
  p->levelUp();
  EXPECT_EQ(p->getLevel(), 2);
}

TEST_F(PlayerTest, BuyUnit) {
  {
    // A Valkyrie in slot 1 leaves slot 2 as the only party Archer, so the stack that grows is
    // unambiguous.
    auto p = newPlayer("Human", "Valkyrie");
    p->buyUnit("Archer", 1, 1);  // the first party Archer is slot 2
    EXPECT_EQ(p->getBattleParty().at(2)->getArmySize(), 3);
    // The party is searched before the reserves: the first reserve Archer keeps its 2.
    EXPECT_EQ(p->getReserves()[0]->getArmySize(), 2);
    EXPECT_EQ(p->getHearts(), 9);
  }
  {
    auto p = newPlayer("Human", "Valkyrie");
    p->buyUnit("DemonMother", 4, 2);  // only in the reserves
    EXPECT_EQ(p->getReserves()[1]->getArmySize(), 54);
    EXPECT_EQ(p->getReserves().size(), 10u);
  }
  {
    auto p = newPlayer("Human", "Valkyrie");
    // The last argument is the price of the whole purchase, not of one unit: 10 - 25 = -15.
    p->buyUnit("CogGolem", 3, 25);  // no stack of that kind: a new reserve, hearts below 0
    ASSERT_EQ(p->getReserves().size(), 11u);
    EXPECT_EQ(p->getReserves().back()->dump(), "CogGolem\t3");
    EXPECT_EQ(p->getHearts(), -15);
  }
}

TEST_F(PlayerTest, RemovingEmptiedStacks) {
  auto p = newPlayer("Human", "Valkyrie");
  auto& party = p->getBattleParty();
  // A pointer of its own, because the removal takes the map entry away and the stack is still
  // examined afterwards.
  UnitPtr first = party.at(1);
  // Shown first, so that the later count of 0 children tests the clean-up rather than a stack
  // never displayed.
  first->menuDisplay(platform::stage());
  first->setArmySize(0);
  p->removeBattlePartyUnit(first);
  EXPECT_EQ(party.count(1), 0u);
  // Party slots keep their numbers when another one empties.
  EXPECT_EQ(party.at(2)->dump(), "Archer\t2");
  EXPECT_EQ(first->numChildren(), 0);  // cleaned up

  auto& r = p->getReserves();
  UnitPtr third = r[2];
  UnitPtr fourth = r[3];
  third->setArmySize(0);
  p->removeReserveUnit(third);
  ASSERT_EQ(r.size(), 9u);
  // Reserves close up instead: the fourth stack moves to index 2.
  EXPECT_EQ(r[2], fourth);
  p->removeReserveUnit(fourth);  // not emptied: stays
  EXPECT_EQ(r.size(), 9u);
}

TEST_F(PlayerTest, SwapsAndMoves) {
  auto p = newPlayer("Human", "Valkyrie");
  auto& party = p->getBattleParty();
  auto& r = p->getReserves();
  UnitPtr valkyrie = party.at(1);
  p->swapBattlePartyUnits(1, 4);  // with an empty slot
  // The vacated slot has no entry at all, rather than one holding null.
  EXPECT_EQ(party.count(1), 0u);
  EXPECT_EQ(party.at(4), valkyrie);
  UnitPtr demon = r[1];
  // Reserve positions count from 1 in these calls, while the vector counts from 0: positions 1 and
  // 2 are r[0] and r[1].
  p->swapReserveUnits(1, 2);
  EXPECT_EQ(r[0], demon);
  // Party slot first, then reserve position; the two stacks change places.
  p->moveBattleUnitToReserve(4, 1);
  EXPECT_EQ(party.at(4), demon);
  EXPECT_EQ(r[0], valkyrie);
  EXPECT_TRUE(printed("temp :Valkyrie"));
  lines.clear();
  // The arguments come the other way round here: reserve position, then party slot.
  p->moveReserveUnitToBattle(1, 4);
  EXPECT_EQ(party.at(4), valkyrie);
  EXPECT_EQ(r[0], demon);
  // The two arguments, 1 and 4, printed without a separator.
  EXPECT_EQ(lines[0], "14");
  EXPECT_EQ(lines[1], "temp :Valkyrie");
  EXPECT_EQ(lines[2], "DemonMother");
  // Both places must hold a stack: an empty slot or a missing reserve changes nothing.
  p->moveBattleUnitToReserve(1, 1);
  // Position 40 lies past the ten reserves, and position 0 in the next call lies before the first.
  p->moveReserveUnitToBattle(40, 4);
  p->swapReserveUnits(0, 3);
  EXPECT_EQ(r.size(), 10u);
  EXPECT_EQ(party.at(4), valkyrie);
  EXPECT_EQ(r[0], demon);
}

TEST_F(PlayerTest, DumpAndDefeat) {
  auto p = newPlayer();
  p->getBattleParty().erase(1);
  p->addBattlePartyUnit(5, Unit::create("FireGolem", 7));
  // Creating the FireGolem may print too, so the lines are cleared just before the dump.
  lines.clear();
  p->dump();
  // Occupied slots are listed in ascending order under their own numbers, with the gaps skipped.
  EXPECT_EQ(lines, (std::vector<std::string>{"Player:0\trookie", "2:Archer\t2", "5:FireGolem\t7"}));
  p->rewardHearts(4);
  p->setLastLocation(3, 4);
  p->defeated();
  EXPECT_TRUE(p->getBattleParty().empty());
  EXPECT_TRUE(p->getReserves().empty());
  // Defeat empties both groups of stacks but keeps the hearts, 10 + 4, and the last location.
  EXPECT_EQ(p->getHearts(), 14);
  EXPECT_EQ(p->getLevel(), 1);
  EXPECT_EQ(PlayerInspect::lastLocX(*p), 3);
}

TEST_F(PlayerTest, WalkingSprite) {
  auto p = newPlayer();
  struct Case {
    std::optional<int> x, y;
    // A position is given only when both coordinates are known; one alone counts as none.
    bool placed;
  } cases[] = {{std::nullopt, std::nullopt, false}, {5, std::nullopt, false}, {std::nullopt, 2, false}, {5, 2, true}};
  for (const auto& c : cases) {
    p->setLastLocation(c.x, c.y);
    Player::WalkingSprite s = p->getSprite();
    // The sprite is made even when there is no position to put it at.
    ASSERT_TRUE(s.sprite);
    EXPECT_EQ(PlayerInspect::sprite(*p), s.sprite);
    EXPECT_EQ(s.locX.has_value(), c.placed);
    EXPECT_EQ(s.locY.has_value(), c.placed);
    if (c.placed) {
      // Read only in the placed case, since the optional is empty in the others.
      EXPECT_EQ(*s.locX, 5);
    }
    for (const char* seq : {"up", "down", "left", "right"}) {
      s.sprite->setSequence(seq);
      EXPECT_EQ(s.sprite->sequence(), seq);
    }
    s.sprite->setSequence("down");
    EXPECT_EQ(s.sprite->sheetFrame(), 17);
    EXPECT_EQ(s.sprite->width(), 32);
  }
}

}  // namespace
