// The rules of a stack that need no display: the damage table and the charge bar width.
#include "game/unit_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/saturating.hpp"

namespace unit {

using game::mulSat;
using game::subSat;

DamageOutcome applyDamage(std::int64_t dmg, std::int64_t def, std::int64_t maxHP,
                          std::int64_t& armySize, std::int64_t& curHP) {
  if (maxHP < 1) maxHP = 1;
  DamageOutcome out;
  // The defence of every soldier counts, and every blow does at least 1.
  dmg = std::max<std::int64_t>(subSat(dmg, mulSat(def, armySize)), 1);
  out.shown = dmg;
  if (dmg > maxHP) {
    armySize = subSat(armySize, dmg / maxHP);
    dmg %= maxHP;
  }
  curHP = subSat(curHP, dmg);
  if (armySize <= 0) {
    out.dies = true;
    return out;
  }
  if (curHP <= 0) {
    if (armySize > 1) {
      armySize -= 1;
      curHP = maxHP + curHP;
    } else {
      out.dies = true;
    }
  }
  return out;
}

int barWidthForTenths(std::int64_t tenths) {
  if (tenths <= 0) return 0;
  // floor(tenths / 800 * 50) in whole numbers, so a full charge is exactly 50.
  const std::int64_t w = mulSat(tenths, maxBarWidth) / readyTenths;
  return static_cast<int>(std::min<std::int64_t>(w, std::numeric_limits<int>::max()));
}

int barWidthForFraction(double fraction) {
  if (!(fraction > 0)) return 0;
  const double w = std::floor(fraction * maxBarWidth);
  return w >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(w);
}

}  // namespace unit
