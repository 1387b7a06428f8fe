#include "game/worlddata.hpp"

WorldData& worldData() {
  static WorldData data;
  return data;
}

void resetWorldData() { worldData() = WorldData{}; }
