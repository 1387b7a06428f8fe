// What the player record holds, for tests: the hero's sprite and last location, saved when the
// world is left.
#pragma once
#include <optional>

#include "game/player.hpp"
#include "platform/display.hpp"

struct PlayerInspect {
  static const platform::SpritePtr& sprite(const Player& player);
  static std::optional<int> lastLocX(const Player& player);
  static std::optional<int> lastLocY(const Player& player);
};
