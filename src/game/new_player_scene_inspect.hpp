// The faction choice's objects while it is shown, for tests.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "game/new_player_scene.hpp"
#include "platform/display.hpp"
#include "platform/widgets.hpp"

namespace new_player_scene {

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

}  // namespace new_player_scene
