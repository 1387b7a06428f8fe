// The scene "defeat": says so, and its "Exit" gives the player one new stack of the faction's
// kind and sends the hero back to the start of the map "kingdom".
#pragma once
#include <string>

#include "platform/event.hpp"
#include "platform/scenes.hpp"

namespace defeat {

// The kind of the stack a defeated player starts again with ("" for an unknown faction).
std::string starterKind(const std::string& faction);

// The release handler of "Exit".
bool onExitBtnRelease(platform::Event& e);

// The scene's load step and its registration under "defeat".
void load(platform::Scene& scene);
void registerScene();

}  // namespace defeat
