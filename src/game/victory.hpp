// The scene "victory": a full screen that announces a victory with a heart and leads back into
// a battle. No scene opens it; a won battle shows its own box and returns to the world.
#pragma once
#include "platform/event.hpp"
#include "platform/scenes.hpp"

namespace victory {

// The release handler of "Exit": on to a new battle.
bool onExitBtnRelease(platform::Event& e);

// The scene's load step and its registration under "victory".
void load(platform::Scene& scene);
void registerScene();

}  // namespace victory
