// The unit information overlay, scene "unitInfoScene": a stack's picture playing its attack
// beside its statistics; "Ok" closes it.
#pragma once
#include <string>

#include "game/unit.hpp"
#include "platform/scenes.hpp"

namespace unitInfoScene {

inline constexpr double OFFSET = 40;

void load(platform::Scene& scene);

// The eight lines of statistics of a stack, joined by line breaks.
std::string statisticsText(const Unit& unit);

}  // namespace unitInfoScene
