// The faction choice, scene "new_player_scene": three faction tabs with a description and a
// rating in stars, and "Select Faction", which makes the player and opens the world.
#pragma once
#include "platform/event.hpp"
#include "platform/scenes.hpp"

namespace new_player_scene {

inline constexpr double TAB_BUTTON_WIDTH = 64;
inline constexpr double TAB_BUTTON_HEIGHT = 64;

// The scene's load step (adds its listeners), and its registration under "new_player_scene".
void load(platform::Scene& scene);
void registerScene();

// The release handler of "Select Faction".
bool starterSelection(platform::Event& e);

}  // namespace new_player_scene
