// The world state record shared by the scenes. Empty at start: every field reads as none until
// a scene writes it.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/database.hpp"

class NPC;
class Battle;

struct WorldData {
  std::shared_ptr<platform::Database> db;          // the unit catalogue, open from the title's load
  std::optional<std::string> prevMap, nextMap;
  std::optional<std::map<int, std::string>> enemyPool;  // group number -> enemy group text
  std::optional<int> enemyPoolLength, lastEnemyGroup;
  std::optional<std::map<std::string, std::shared_ptr<NPC>>> npcs;
  std::shared_ptr<Battle> currentBattle;
};

// The one record.
WorldData& worldData();
