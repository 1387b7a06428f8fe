// The shipped game from its title screen: a 480 x 320 headless platform on the build's assets,
// a documents folder of the test's own, and the world torn down after the test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"
#include "platform/files.hpp"
#include "platform/random.hpp"
#include "platform/scenes.hpp"
#include "support/harness.hpp"
#include "support/engine_internals.hpp"
#include "tessel/view.hpp"

class ShippedGame : public ::testing::Test {
 protected:
  explicit ShippedGame(std::string tag, std::uint64_t seed) : app(options(seed)), tag_(std::move(tag)) {}
  static harness::Options options(std::uint64_t seed) {
    harness::Options o;
    o.width = 480;
    o.height = 320;
    o.seed = seed;
    return o;
  }
  void SetUp() override {
    namespace fs = std::filesystem;
    docs = fs::temp_directory_path() / ("gale-" + tag_ + "-" + std::to_string(::getpid()));
    fs::remove_all(docs);
    fs::create_directories(docs);
    platform::setDirectory(platform::Dir::Documents, docs);
    platform::resetScenes();
    tessel::resetState();
    resetWorldData();
  }
  void TearDown() override {
    if (platform::currentSceneName() == "world") platform::gotoScene("menu");
    platform::resetScenes();
    tessel::cleanup(false);
    tessel::resetState();
    platform::resetStage();
    player().reset();
    resetWorldData();
    platform::setDirectory(platform::Dir::Documents, {});
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
  }

  // A new player's way into the world: the start-up, "Play" on the title, a faction chosen.
  void startAsNewPlayer(std::uint64_t seed) {
    game::startUp();
    platform::seedRandom(seed);  // the start-up seeds from the wall clock
    app.tap(240, 210);  // "Play"
    app.advance(520);
    app.tap(240, 256);  // a faction tab
    app.tap(416, 198);  // "Select Faction"
    app.advance(520);
  }

  std::filesystem::path docs;
  harness::Platform app;

 private:
  std::string tag_;
};
