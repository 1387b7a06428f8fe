// The start-up module's scene table, for tests.
#pragma once
#include <string_view>
#include <vector>

#include "game/startup.hpp"

namespace game {

// Every scene name of the game, registered or not yet.
const std::vector<std::string_view>& sceneNames();

}  // namespace game
