// The rules of a stack that need no display: the damage a blow does and the charge bar width.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/saturating.hpp"
#include "game/unit.hpp"

namespace {

TEST(UnitDamage, Table) {
  struct Case {
    const char* what;
    std::int64_t def, soldiers, maxHP, curHP, blow;
    // Counting the stack's hit points as (soldiers - 1) x maxHP + curHP, each row loses exactly
    // the shown amount. In the first, 50 less 2 x 10 of defence shows 30, and 80 - 30 = 50 is 6 x
    // 8 + 2: 7 soldiers, the current one at 2. The sum also holds past death, where 24 - 100 = -76
    // is -10 x 8 + 4.
    std::int64_t shown, soldiersAfter, curAfter;
    bool dies;
  } cases[] = {
      {"blow of 50", 2, 10, 8, 8, 50, 30, 7, 2, false},
      {"exactly maxHP after defence", 2, 10, 8, 8, 28, 8, 9, 8, false},
      {"below the total defence", 2, 10, 8, 8, 5, 1, 10, 7, false},
      {"single soldier to 0", 0, 1, 8, 3, 3, 3, 1, 0, true},
      {"multiple of maxHP", 0, 5, 8, 5, 16, 16, 3, 5, false},
      {"more than the whole stack", 0, 3, 8, 8, 100, 100, -9, 4, true},
      {"wounded current soldier", 0, 4, 10, 3, 5, 5, 3, 8, false},
  };
  for (const auto& c : cases) {
    // applyDamage writes the new count and hit points into these two, so they are copies.
    std::int64_t soldiers = c.soldiers, cur = c.curHP;
    unit::DamageOutcome out = unit::applyDamage(c.blow, c.def, c.maxHP, soldiers, cur);
    EXPECT_EQ(out.shown, c.shown) << c.what;
    EXPECT_EQ(soldiers, c.soldiersAfter) << c.what;
    EXPECT_EQ(cur, c.curAfter) << c.what;
    EXPECT_EQ(out.dies, c.dies) << c.what;
  }
}

TEST(UnitDamage, HugeCountsUseSaturatingArithmetic) {
  std::int64_t soldiers = 4'000'000'000'000'000'000;
  std::int64_t cur = 5;
  // def x soldiers overflows 64 bits; the blow still does exactly 1.
  unit::DamageOutcome out = unit::applyDamage(10, 1000, 5, soldiers, cur);
  EXPECT_EQ(out.shown, 1);
  EXPECT_EQ(cur, 4);
  // The true product is 2 to the 80th, so the result stops at the limit on the side of its sign.
  EXPECT_EQ(game::mulSat(std::int64_t{1} << 40, std::int64_t{1} << 40), INT64_MAX);
  EXPECT_EQ(game::mulSat(-(std::int64_t{1} << 40), std::int64_t{1} << 40), INT64_MIN);
}

// 800 tenths fill 50 pixels, 16 to a pixel, with the rest cut off: 799 gives 49 and 15 gives 0.
// The fraction form must agree on every value.
TEST(UnitChargeBar, Widths) {
  struct Case {
    std::int64_t tenths;
    int width;
  } cases[] = {{0, 0}, {400, 25}, {799, 49}, {800, 50}, {960, 60}, {-35, 0}, {16, 1}, {15, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(unit::barWidthForTenths(c.tenths), c.width) << c.tenths;
    EXPECT_EQ(unit::barWidthForFraction(static_cast<double>(c.tenths) / 800.0), c.width) << c.tenths;
  }
}

}  // namespace
