// A headless platform with the small test catalogue open in worlddata, and console capture.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue_fixture.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/database.hpp"
#include "platform/display.hpp"
#include "platform/random.hpp"
#include "platform/runtime.hpp"

// Runs each test on a freshly started headless platform with a fixed random seed, so results
// repeat. SetUp() opens the catalogue and starts collecting console lines last, which keeps
// start-up output out of `lines`. TearDown() detaches the console first, because the sink points
// into this object, and closes the database before the platform stops. Derived fixtures may
// override the folder and the seed.
class GameFixture : public ::testing::Test {
 protected:
  static std::filesystem::path root() {
    // Built once per process and shared, so tests must not change its files.
    static const std::filesystem::path r = fixture::makeResources("units");
    return r;
  }

  // The resource folder and random seed of the tests; a derived fixture may give its own.
  virtual std::filesystem::path resources() const { return root(); }
  virtual std::uint64_t seed() const { return 12345; }

  void SetUp() override {
    const auto r = resources();
    platform::RuntimeOptions o;
    o.headless = true;
    o.resourceDir = r.string();
    ASSERT_TRUE(platform::init(o));
    platform::seedRandom(seed());
    worldData().db = platform::Database::open(r / "gale.db");
    ASSERT_TRUE(worldData().db);
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }

  void TearDown() override {
    platform::setConsoleSink(nullptr);
    worldData().db.reset();
    platform::resetStage();
    platform::shutdown();
  }

  // Finds text anywhere within a line.
  bool printed(std::string_view part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  int countPrinted(std::string_view part) const {
    int n = 0;
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }

  std::vector<std::string> lines;
};
