// A stack's charge as it is kept, in whole tenths, for tests: read it, or set it to start a case
// from a given charge.
#pragma once
#include <cstdint>

#include "game/unit.hpp"

struct UnitInspect {
  static std::int64_t battleTenths(const Unit& unit);
  static void setBattleTenths(Unit& unit, std::int64_t tenths);
};
