// What the world scene holds, for tests, benches and the fuzz harness: one visit's objects (whose
// controls they press), the last direction pressed and the countdown to the NPCs' next wander.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "game/npc.hpp"
#include "game/world.hpp"
#include "platform/display.hpp"
#include "platform/time.hpp"
#include "tessel/tessel.hpp"

namespace world {

// One visit of the scene.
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

const std::optional<std::string>& lastMovement();
double npcMoveTime();

}  // namespace world
