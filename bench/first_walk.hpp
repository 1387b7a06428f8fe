// A player's first walk on a shipped map, for the world bench and for the test that keeps its
// frames free of heap allocations: from the map's start tile, at least 4 tiles each way of the
// direction pad, each leg held on the pad until the hero has gone that far and then let go.
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/player.hpp"
#include "game/world.hpp"
#include "game/world_inspect.hpp"
#include "game/worlddata.hpp"
#include "platform/input.hpp"
#include "platform/runtime.hpp"
#include "platform/scenes.hpp"

namespace firstwalk {

inline const std::vector<std::string> kShippedMaps{"kingdom", "humanKingdom", "wildlands"};

// The legs, after a step onto a column open both ways (no wall, no person and no way out of the
// map on the walk).
using Leg = std::pair<const char*, int>;
inline const std::vector<Leg>& legs(const std::string& map) {
  static const std::vector<Leg> kingdom{
      {"dpadRight", 1}, {"dpadUp", 4}, {"dpadDown", 4}, {"dpadRight", 4}, {"dpadLeft", 4}};
  static const std::vector<Leg> others{
      {"dpadLeft", 1}, {"dpadDown", 4}, {"dpadLeft", 4}, {"dpadRight", 4}, {"dpadUp", 4}};
  return map == "kingdom" ? kingdom : others;
}

// Enters `map` with the hero on its start tile (a map left keeps the hero's tile for a return).
inline void enterAtStart(const std::string& map) {
  if (platform::currentSceneName() == "world") {
    platform::gotoScene("menu");
    platform::advanceFrames(2);
  }
  if (player()) player()->setLastLocation(std::nullopt, std::nullopt);
  worldData().nextMap = map;
  platform::gotoScene("world");
  platform::advanceFrames(2);
}

inline void press(const char* control, platform::TouchPhase phase) {
  const auto b = world::visit().controls.at(control)->contentBounds();
  platform::sendTouch(phase, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

// Walks the legs of the map on screen, its hero on the start tile, running each frame by
// `frame()` (which may count what the frame does). False when a leg was stopped short.
template <class Frame>
bool walk(Frame&& frame) {
  const std::string map = world::visit().mapName;
  const auto& hero = world::visit().hero;
  if (!hero || !hero->locX || !hero->locY) return false;
  worldData().enemyPoolLength = 0;  // no random encounter ends the walk
  bool walked = true;
  for (const auto& [control, tiles] : legs(map)) {
    const double x0 = *hero->locX, y0 = *hero->locY;
    const auto gone = [&] { return std::max(std::abs(*hero->locX - x0), std::abs(*hero->locY - y0)); };
    press(control, platform::TouchPhase::Began);
    for (int f = 0; f < tiles * 12 && gone() < tiles; ++f) frame();
    press(control, platform::TouchPhase::Ended);
    for (int f = 0; f < 60 && hero->isMoving; ++f) frame();
    walked = walked && gone() == tiles && !hero->isMoving;
  }
  return walked;
}

}  // namespace firstwalk
