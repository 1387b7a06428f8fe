// The faction choice, scene "new_player_scene": three faction tabs with a description and a
// rating in stars, and "Select Faction", which makes the player and opens the world.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "platform/display.hpp"
#include "platform/event.hpp"
#include "platform/scenes.hpp"
#include "platform/widgets.hpp"

namespace new_player_scene {

inline constexpr double TAB_BUTTON_WIDTH = 64;
inline constexpr double TAB_BUTTON_HEIGHT = 64;

struct Faction {
  const char* tabLabel;
  const char* tabImage;
  const char* faction;
  const char* description;
  const char* startingKind;
  int early, late;  // stars
};
const std::array<Faction, 3>& factions();

// The scene's load step (adds its listeners), and its registration under "new_player_scene".
void load(platform::Scene& scene);
void registerScene();

// The scene's objects while it is shown (tests and tools look at them).
struct View {
  platform::TextPtr helpText;
  platform::ButtonPtr button;
  platform::GroupPtr rating;
  std::array<platform::ImagePtr, 6> stars;
  platform::TabBarPtr tabBar;
  double starX = 0, lateStarX = 0;
  std::optional<std::string> selection;
};
const View& view();

// The release handler of "Select Faction".
bool starterSelection(platform::Event& e);

}  // namespace new_player_scene
