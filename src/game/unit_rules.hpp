// The rules of a stack that need no display: charging in tenths, the damage table and the
// charge bar width.
#pragma once
#include <cstdint>

namespace unit {

inline constexpr int gameSpeed = 10;  // divisor of the charge step
inline constexpr int readyTime = 80;  // the charge at which a stack is charged
// The charge is kept as a whole count of tenths so that 80 is exactly reachable.
inline constexpr std::int64_t readyTenths = std::int64_t{readyTime} * gameSpeed;
inline constexpr int maxBarWidth = 50;

// The damage table. Returns the number shown; updates soldiers and hit points; sets `dies`.
struct DamageOutcome {
  std::int64_t shown = 0;
  bool dies = false;
};
DamageOutcome applyDamage(std::int64_t dmg, std::int64_t def, std::int64_t maxHP,
                          std::int64_t& armySize, std::int64_t& curHP);

// Width of a charge bar for a charge of `tenths` (never below 0).
int barWidthForTenths(std::int64_t tenths);
// Width for a charge given as a fraction of a full charge (never below 0).
int barWidthForFraction(double fraction);

}  // namespace unit
