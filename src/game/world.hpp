// The scene "world": one map of the tile engine with the hero, the map's NPCs, the direction
// pad, the action button and the menu button. Built on every will-enter, torn down on exit.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/npc.hpp"
#include "platform/display.hpp"
#include "platform/scenes.hpp"
#include "platform/time.hpp"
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

// One visit of the scene; tests, benches and the fuzz harness press its controls.
struct Visit {
  tessel::MapSpritePtr hero;  // the hero's registration
  platform::SpritePtr heroSprite;
  platform::GroupPtr notificationGroup, controlGroup;
  platform::ImagePtr notification, dpadBack, actionBtn, menuBtn;
  std::map<std::string, platform::RectPtr> controls;  // "dpadUp" ... "dpadFSDown"
  std::map<NPC*, tessel::MapSpritePtr> npcRegistrations;
  int battleCount = 0;
  std::optional<std::string> movement;
  bool changingMap = false;  // a step onto "changeMap" is under way
  bool leaving = false;      // a scene request of this visit has been made
  platform::TimerId shopTimer = 0, battleTimer = 0;
  std::string mapName;
};
const Visit& visit();

}  // namespace world
