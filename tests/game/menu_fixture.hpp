// The army menu, its overlays and the shop on the shipped content, with a player record made in
// the test and a "world" scene that records its visits.
#pragma once
#include <filesystem>
#include <string>

#include "game/font.hpp"
#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/database.hpp"
#include "platform/renderer.hpp"
#include "platform/scenes.hpp"
#include "support/harness.hpp"

namespace fixture {

// No scenes and fresh world data holding the shipped catalogue, open.
inline ::testing::AssertionResult freshGame() {
  platform::resetScenes();
  worldData() = WorldData{};
  worldData().db = platform::Database::open(std::filesystem::path(harness::buildDir()) / "assets" / "gale.db");
  if (!worldData().db) return ::testing::AssertionFailure() << "the shipped catalogue does not open";
  return ::testing::AssertionSuccess();
}

// Forgets the scenes, the font resolver, the player record and the world data.
inline void forgetGame() {
  platform::resetScenes();
  platform::setFontResolver(nullptr);
  player().reset();
  worldData() = WorldData{};
}

}  // namespace fixture

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture::freshGame());
    player() = Player::create("Human", Unit::create("Valkyrie", 20));
    platform::setPurgeOnSceneChange(true);
    game::registerScenes();
  }
  void TearDown() override {
    platform::resetScenes();
    platform::resetStage();
    fixture::forgetGame();
  }

  // A stand-in for the world map.
  void registerWorld() {
    platform::registerScene("world", [this](platform::Scene& s) {
      s.addEventListener("create", [this](platform::Event&) {
        ++worldVisits;
        return true;
      });
    });
  }

  void open(const char* scene) {
    ASSERT_TRUE(platform::gotoScene(scene));
    app.frames(2);
  }

  static std::string centreOf(const platform::DisplayObject& o) {
    const platform::Bounds b = o.contentBounds();
    return platform::fmtNum((b.xMin + b.xMax) / 2) + "," + platform::fmtNum((b.yMin + b.yMax) / 2);
  }

  harness::Platform app;
  int worldVisits = 0;
};
