#include "world_fixture.hpp"

using worldfix::at;
using worldfix::MapSpec;
using worldfix::npc;
using worldfix::startPos;

namespace {

// Hero at (12, 8) with water above it; "bob" at (13, 8), boxed in by water and the hero; the shop
// door two tiles left at (10, 8); the way to "townB" two tiles down at (12, 10); a level-3 roof.
MapSpec fieldMap() {
  MapSpec m;
  m.solid = {{12, 7}, {13, 7}, {13, 9}, {14, 8}, {5, 5}};
  m.objects = {
      at(10, 8, {{"enterShop", "unit"}}),
      at(12, 10, {{"changeMap", "townB"}}),
      startPos(12, 8),
      {"pool", "monsterList", 0, 0, 0, 0, {{"1", "Slime:1"}, {"2", "Slime:2"}}},
      npc("bob", 13, 8, {{"frameOffset", "0"}, {"line2", "Second."}, {"line1", "First."}, {"line10", "Tenth."},
                         {"greeting", "not a line"}}),
  };
  return m;
}

MapSpec townMap() {
  MapSpec m;
  m.roofs = false;
  m.objects = {startPos(4, 5), at(4, 3, {{"changeMap", "field"}})};
  return m;
}

class World : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    worldfix::writeMap("field", fieldMap());
    worldfix::writeMap("townB", townMap());
  }
};

}  // namespace

TEST_F(World, EnteringPlacesTheHeroAtTheStartAndFillsTheWorldRecord) {
  enter("field");
  ASSERT_TRUE(v().hero);
  EXPECT_EQ(heroX(), 12);
  EXPECT_EQ(heroY(), 8);
  EXPECT_TRUE(app.printed("Loading: maps/field.json"));
  const auto& wd = worldData();
  ASSERT_TRUE(wd.enemyPool);
  EXPECT_EQ(wd.enemyPool->at(1), "Slime:1");
  EXPECT_EQ(wd.enemyPool->at(2), "Slime:2");
  EXPECT_EQ(wd.enemyPoolLength, 2);
  EXPECT_EQ(wd.lastEnemyGroup, 2);
  ASSERT_TRUE(wd.npcs);
  ASSERT_EQ(wd.npcs->count("bob"), 1u);
  EXPECT_EQ(wd.npcs->at("bob")->getLocX(), 13);
  EXPECT_EQ(tessel::cameraFocus(), v().hero);
  const auto& s = tessel::state();
  EXPECT_EQ(s.displayGroups[4].group->alpha, 0);  // the level-3 roof starts hidden
  EXPECT_EQ(s.displayGroups[1].group->alpha, 1);
  app.screenshot("/tmp/w/world.png");
}
