// The battle, defeat and victory scenes on the shipped catalogue and images, with a player record
// made in the test and a stand-in "world" scene that counts its entries.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "game/battle.hpp"
#include "game/battle_inspect.hpp"
#include "game/battle_scene.hpp"
#include "game/battle_scene_inspect.hpp"
#include "game/defeat.hpp"
#include "game/player.hpp"
#include "game/unit.hpp"
#include "game/unit_inspect.hpp"
#include "game/victory.hpp"
#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"
#include "platform/database.hpp"
#include "platform/scenes.hpp"
#include "platform/renderer.hpp"
#include "enemy_pool_fixture.hpp"
#include "support/harness.hpp"

class SceneFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::resetScenes();
    platform::resetStage();
    resetWorldData();
    worldData().db = platform::Database::open(std::filesystem::path(harness::buildDir()) / "assets" / "gale.db");
    ASSERT_TRUE(worldData().db);
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    platform::setPurgeOnSceneChange(true);
    battleScene::registerScene();
    defeat::registerScene();
    victory::registerScene();
    // A stand-in for the world map, which only counts its entries.
    platform::registerScene("world", [this](platform::Scene& s) {
      s.addEventListener("create", [this](platform::Event&) {
        ++worldEntries;
        return true;
      });
    });
  }
  void TearDown() override {
    platform::setFontResolver(nullptr);
    platform::resetScenes();
    platform::resetStage();
    player().reset();
    resetWorldData();
  }

  static void pool(const char* group) { fixture::onlyEnemyGroup(group); }

  void enterBattle() {
    ASSERT_TRUE(platform::gotoScene("battleScene"));
    ASSERT_TRUE(battleScene::battle());
    battle = battleScene::battle();
  }

  // Orders every ready party stack to attack the first living enemy, as a player would: touch
  // the stack, release its first action button, touch the enemy.
  void orderAttacks() {
    if (!BattleInspect::enemies(*battle)) return;
    for (auto& [slot, u] : player()->getBattleParty()) {
      if (!u || u->isDead() || !UnitInspect::actionReady(*u)) continue;
      UnitPtr target;
      for (const auto& e : *BattleInspect::enemies(*battle))
        if (!e->isDead()) target = e;
      if (!target) return;
      app.tap(u->x + 16, u->y + 16);
      app.tap(u->x - 32, u->y);
      app.tap(target->x + 16, target->y + 16);
    }
  }

  harness::Platform app;
  BattlePtr battle;
  int worldEntries = 0;
};
