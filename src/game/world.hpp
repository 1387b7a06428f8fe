// The scene "world": one map of the tile engine with the hero, the map's NPCs, the direction
// pad, the action button and the menu button. Built on every will-enter, torn down on exit.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/npc.hpp"
#include "platform/display.hpp"
#include "platform/scenes.hpp"
#include "tessel/tessel.hpp"

namespace world {

inline constexpr double DPAD_WIDTH = 45;
inline constexpr double moveTime = 300;
inline constexpr int encounterStep = 14;
inline constexpr double parkX = -1000, parkY = -1000;

void load(platform::Scene& scene);
void registerScene();

// What blocks a tile: a solid tile, an NPC's footprint corner, the hero, or nothing.
struct Stop {};
struct Hero {};
using Obstacle = std::variant<std::monostate, Stop, NPCPtr, Hero>;
// Pauses the mover's sprite when the tile is blocked.
Obstacle checkObstacles(const tessel::MapSpritePtr& mover, double level, double locX, double locY);

}  // namespace world
