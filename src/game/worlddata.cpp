/*
 * Keeps the shared record in a function-local static, built on first use.
 */
#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"

WorldData& worldData() {
  static WorldData data;
  return data;
}

void resetWorldData() { worldData() = WorldData{}; }
