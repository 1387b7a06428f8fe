// The world data the scenes share.
#include <gtest/gtest.h>

#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"

namespace {

TEST(StartUp, WorldDataStartsEmpty) {
  // The reset comes first because this data is shared, so values set earlier in the same process
  // could otherwise fail the checks.
  resetWorldData();
  const WorldData& w = worldData();
  EXPECT_FALSE(w.db);
  EXPECT_FALSE(w.prevMap);
  EXPECT_FALSE(w.nextMap);
  EXPECT_FALSE(w.enemyPool);
  EXPECT_FALSE(w.enemyPoolLength);
  EXPECT_FALSE(w.lastEnemyGroup);
  EXPECT_FALSE(w.npcs);
  EXPECT_FALSE(w.currentBattle);
}

}  // namespace
