// What the battle scene holds while it is shown, for tests.
#pragma once
#include <vector>

#include "game/battle.hpp"
#include "game/battle_scene.hpp"
#include "game/unit.hpp"

namespace battleScene {

// The battle being shown, or nullptr, and the enemy stacks drawn for it.
const BattlePtr& battle();
const std::vector<UnitPtr>& enemies();

}  // namespace battleScene
