// What a battle holds, for tests: its party and enemies, the rewards counted so far, its
// backgrounds and victory box, and the touch flow's selection and target boxes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/battle.hpp"
#include "game/unit.hpp"
#include "platform/display.hpp"

struct BattleInspect {
  static const std::shared_ptr<Battle::Party>& battleParty(const Battle& b);
  static const std::optional<std::vector<UnitPtr>>& enemies(const Battle& b);
  static std::int64_t rewardXP(const Battle& b);
  static std::int64_t hearts(const Battle& b);
  static const platform::RectPtr& background(const Battle& b);
  static const platform::ImagePtr& backgroundImage(const Battle& b);
  static const platform::ImagePtr& victoryDialog(const Battle& b);
  static const platform::TextPtr& victoryText(const Battle& b);
  static int dialogLine(const Battle& b);
  static const UnitPtr& selectedUnit(const Battle& b);
  static const std::vector<Unit::TargetBox>& targets(const Battle& b);
};
