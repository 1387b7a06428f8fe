// The split overlay, opened over the army menu with the parameters it gives.
#include "game/split_unit_scene.hpp"
#include "game/split_unit_scene_inspect.hpp"
#include "game/unit_inspect.hpp"
#include "menu_fixture.hpp"
#include "overlay_fixture.hpp"

namespace {

// Joins the party as "position:name size" in the container's own order, for instance "1:Valkyrie
// 17,2:Archer 2", so one string comparison checks place, kind and strength of every stack at once.
// An empty party gives "".
std::string partyText() {
  std::string out;
  for (const auto& [pos, u] : player()->getBattleParty())
    out += (out.empty() ? "" : ",") + std::to_string(pos) + ":" + u->getName() + " " + std::to_string(u->getArmySize());
  return out;
}

// Leaves out positions, because order alone carries the place here: a stack added at the end of
// the reserves has to show up as the last entry.
std::string reservesText() {
  std::string out;
  for (const auto& u : player()->getReserves())
    out += (out.empty() ? "" : ",") + u->getName() + " " + std::to_string(u->getArmySize());
  return out;
}

// The overlay has to keep the stepper, both stacks and the number drawn on the new stack in
// agreement after every press, not only when OK is touched.
TEST_F(Overlays, TheStepperMovesSoldiersWithinTheStack) {
  const UnitPtr archer = player()->getReserves().at(0);  // "Archer" 2
  // Cleared just before opening, so the catalogue line found below can only come from the overlay
  // making its own stack, not from the creation of the player's Archers.
  app.clearConsole();
  showSplit(archer, 11, true, true);
  EXPECT_TRUE(app.printed(catalogueLine(*archer)));  // the new stack is read from the catalogue
  const auto& v = splitUnitScene::view();
  ASSERT_TRUE(v.stepper);
  EXPECT_EQ(v.stepper->maximum(), 2);
  EXPECT_EQ(v.newUnit->getName(), "Archer");
  EXPECT_EQ(v.newUnit->x, 160);
  EXPECT_EQ(v.newUnit->y, 128);
  const platform::Bounds sb = v.stepper->contentBounds();
  EXPECT_DOUBLE_EQ((sb.xMin + sb.xMax) / 2, 120);  // centred on its corner point
  EXPECT_DOUBLE_EQ((sb.yMin + sb.yMax) / 2, 200);
  // Source and made add up to 2 in every row, so no press creates or loses a soldier. The first
  // '-' at 0 and the fourth press, a '+' at the maximum of 2, change nothing, and the row after
  // each shows that the extra press was not stored up.
  struct Step {
    char key;
    std::int64_t source, made;
  } steps[] = {{'-', 2, 0}, {'+', 1, 1}, {'+', 0, 2}, {'+', 0, 2}, {'-', 1, 1}, {'-', 2, 0}, {'-', 2, 0}, {'+', 1, 1}};
  for (const auto& s : steps) {
    press(std::string(1, s.key));
    EXPECT_EQ(archer->getArmySize(), s.source);
    EXPECT_EQ(v.newUnit->getArmySize(), s.made);
    EXPECT_EQ(UnitInspect::armySizeDisplay(*v.newUnit)->text(), std::to_string(s.made));
    EXPECT_EQ(v.stepper->value(), s.made);
  }
}

TEST_F(Overlays, OkPlacesTheNewStack) {
  struct Case {
    const char* name;
    char strip;  // where the source is
    // Counts from 1 in both strips: the key in the party map, but one more than the index in the
    // reserves, so 'R' with 2 is the DemonMother at index 1.
    int pos;
    // A party key when reserveSlot is false. The new player has ten reserve stacks, so 11 is the
    // first place past their end.
    int slot;
    bool reserveSlot;
    std::string keys;
    std::string party, reserves;
    bool lone = false;         // the source is the party's only stack
    const char* line = nullptr;  // a refusal
  };
  // Each piece starts with its comma so that it can be appended after the leading stacks. With
  // Archer, DemonMother, these seven Archers and the FireGolem the reserves hold ten stacks.
  std::string base;
  for (int i = 0; i < 7; ++i) base += ",Archer 2";
  const std::string fire = ",FireGolem 2";
  // The number of '+' keys decides between a part and a whole move: three on Valkyrie 20 leave 17
  // and make a stack of 3, while twenty empty the source and move it whole.
  const Case cases[] = {
      {"nothing moved: nothing changes", 'P', 1, 3, false, "", "1:Valkyrie 20,2:Archer 2",
       "Archer 2,DemonMother 50" + base + fire},
      {"part of a reserve to the end of the reserves", 'R', 1, 11, true, "+", "1:Valkyrie 20,2:Archer 2",
       "Archer 1,DemonMother 50" + base + fire + ",Archer 1"},
      {"a whole party stack to an empty party slot", 'P', 1, 3, false, std::string(20, '+'),
       "2:Archer 2,3:Valkyrie 20", "Archer 2,DemonMother 50" + base + fire},
      {"a whole reserve stack to the end", 'R', 2, 11, true, std::string(50, '+'), "1:Valkyrie 20,2:Archer 2",
       "Archer 2" + base + fire + ",DemonMother 50"},
      {"part of a party stack to the reserves", 'P', 1, 11, true, "+++", "1:Valkyrie 17,2:Archer 2",
       "Archer 2,DemonMother 50" + base + fire + ",Valkyrie 3"},
      {"the party's only stack moved whole into the reserves is refused", 'P', 1, 11, true, std::string(20, '+'),
       "1:Valkyrie 20", "Archer 2,DemonMother 50" + base + fire, true,
       "splitUnitScene: the battle party needs a stack; Valkyrie stays"},
      {"the party's only stack moved whole to another party slot", 'P', 1, 4, false, std::string(20, '+'),
       "4:Valkyrie 20", "Archer 2,DemonMother 50" + base + fire, true},
      {"part of the party's only stack to the reserves", 'P', 1, 11, true, "++", "1:Valkyrie 18",
       "Archer 2,DemonMother 50" + base + fire + ",Valkyrie 2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // OK changes the party and reserves, so every case starts from a new player; otherwise the
    // expected strings would depend on the cases before.
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    if (c.lone) player()->getBattleParty().erase(2);
    const UnitPtr src = c.strip == 'P' ? player()->getBattleParty().at(c.pos) : player()->getReserves().at(c.pos - 1);
    showSplit(src, c.slot, c.reserveSlot, c.strip == 'R');
    press(c.keys);
    // Read before OK, since a whole move gives the source its soldiers back and its size would no
    // longer tell the two kinds of move apart.
    const bool whole = src->getArmySize() == 0;
    // Held here because OK takes the overlay's view down, and the stack is still needed for the
    // checks afterwards.
    const UnitPtr made = splitUnitScene::view().newUnit;
    app.clearConsole();
    ok();
    EXPECT_EQ(platform::overlayName(), "");
    EXPECT_TRUE(app.printed("slot :" + std::to_string(c.slot)));
    EXPECT_EQ(partyText(), c.party);
    EXPECT_EQ(reservesText(), c.reserves);
    EXPECT_FALSE(splitUnitScene::view().group);
    if (c.line) {
      EXPECT_TRUE(app.printed(c.line));
    }
    // With no keys pressed or with a refusal nothing was placed, so there is no stack to look for.
    if (!c.keys.empty() && !c.line) {
      // A whole move places the stack itself; a part goes in the new stack.
      const UnitPtr placed = whole ? src : made;
      EXPECT_FALSE(placed->removed());  // the menu's rebuild took it in
      EXPECT_TRUE(placed->isOnStage());
      EXPECT_EQ(c.reserveSlot ? player()->getReserves().back() : player()->getBattleParty().at(c.slot), placed);
    }
  }
}

// Wounds, charge and status belong to the unit object, so a whole move must carry over that same
// object; a fresh one of equal size would lose them.
TEST_F(Overlays, AWholeMoveKeepsTheStacksWoundsChargeAndStatus) {
  struct Case {
    const char* name;
    char strip;
    int pos;
    int slot;
    bool reserveSlot;
  } cases[] = {{"party to party", 'P', 1, 3, false},
               {"reserve to the end of the reserves", 'R', 2, 11, true},
               {"party to the reserves", 'P', 2, 11, true},
               {"reserve to party", 'R', 2, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    const UnitPtr src = c.strip == 'P' ? player()->getBattleParty().at(c.pos) : player()->getReserves().at(c.pos - 1);
    src->takeDamage(1);
    UnitInspect::setBattleTenths(*src, unit::readyTenths);
    src->update();  // charged: ready to act
    src->addStatus("BLIND");
    // Without these two the comparisons after the move could pass on a stack that had nothing to
    // lose.
    ASSERT_LT(src->getCurHP(), src->getMaxHP());
    ASSERT_TRUE(UnitInspect::actionReady(*src));
    const std::int64_t soldiers = src->getArmySize(), hp = src->getCurHP(), tenths = UnitInspect::battleTenths(*src);
    showSplit(src, c.slot, c.reserveSlot, c.strip == 'R');
    // One '+' for each soldier left after the damage, which empties the source whatever its size.
    press(std::string(static_cast<std::size_t>(soldiers), '+'));
    ok();
    const UnitPtr there = c.reserveSlot ? player()->getReserves().back() : player()->getBattleParty().at(c.slot);
    EXPECT_EQ(there, src);
    EXPECT_EQ(there->getArmySize(), soldiers);
    EXPECT_EQ(there->getCurHP(), hp);
    EXPECT_EQ(UnitInspect::battleTenths(*there), tenths);
    EXPECT_TRUE(UnitInspect::actionReady(*there));
    EXPECT_TRUE(there->hasStatus("BLIND"));
    // It left its old place.
    if (c.strip == 'P') {
      EXPECT_FALSE(player()->getBattleParty().count(c.pos));
    }
    // The last entry is skipped because a move to the end puts the stack there. Writing i + 1 <
    // size, not i < size - 1, avoids unsigned wrap-around on empty reserves.
    for (std::size_t i = 0; i + 1 < player()->getReserves().size(); ++i) EXPECT_NE(player()->getReserves()[i], src);
  }
}

// The presses take soldiers from the source at once, 50 to 47, so closing has to return those
// three and add no eleventh reserve stack.
TEST_F(Overlays, ClosedWithoutOkTheSoldiersStayWithTheirStack) {
  const UnitPtr demon = player()->getReserves().at(1);
  showSplit(demon, 11, true, true);
  press("+++");
  EXPECT_EQ(demon->getArmySize(), 47);
  platform::hideOverlay();
  EXPECT_EQ(demon->getArmySize(), 50);
  EXPECT_EQ(player()->getReserves().size(), 10u);
}

// Opened from the menu, which clears its army view first.
TEST_F(Overlays, SplitLooksRight) {
  // The picture depends on this whole path: a change to the taps, the waits or the five presses
  // can change what is compared with the golden image.
  app.tap(48, 150);
  app.tap(240, 150);
  ASSERT_EQ(platform::overlayName(), "splitUnitScene");
  app.advance(250);
  press("+++++");
  app.advance(100);
  EXPECT_TRUE(app.matchesGolden("split_overlay"));
}

}  // namespace
