// What a stack holds, for tests: the displays it made (nullptr when absent), its ready and AI
// flags, and its charge as it is kept, in whole tenths (set it to start a case from a charge).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/timebar.hpp"
#include "game/unit.hpp"
#include "platform/display.hpp"

struct UnitInspect {
  static const platform::SpritePtr& animation(const Unit& unit);
  static const platform::TextPtr& armySizeDisplay(const Unit& unit);
  static const std::shared_ptr<Timebar>& timebar(const Unit& unit);
  static const platform::GroupPtr& targetHighlights(const Unit& unit);
  static const std::vector<platform::DisplayObjectPtr>& actionButtons(const Unit& unit);
  static const platform::SpritePtr& dmgAnimation(const Unit& unit);
  static bool actionReady(const Unit& unit);
  static std::optional<bool> isAI(const Unit& unit);
  static std::int64_t battleTenths(const Unit& unit);
  static void setBattleTenths(Unit& unit, std::int64_t tenths);
};
