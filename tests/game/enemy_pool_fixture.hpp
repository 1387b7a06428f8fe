// The world's enemy pool holding one group, so the next battle fights it.
#pragma once
#include <map>
#include <string>

#include "game/worlddata.hpp"

namespace fixture {

inline void onlyEnemyGroup(const char* group) {
  worldData().enemyPool = std::map<int, std::string>{{1, group}};
  worldData().enemyPoolLength = 1;
  worldData().lastEnemyGroup = 1;
}

}  // namespace fixture
