// What the world scene keeps across visits, for tests: the last direction pressed and the
// countdown to the NPCs' next wander.
#pragma once
#include <optional>
#include <string>

#include "game/world.hpp"

namespace world {

const std::optional<std::string>& lastMovement();
double npcMoveTime();

}  // namespace world
