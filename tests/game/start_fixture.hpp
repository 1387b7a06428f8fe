// A game started headless on fresh temporary documents (and, when asked, resource) folders.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"
#include "platform/files.hpp"
#include "platform/scenes.hpp"
#include "support/harness.hpp"

namespace startfix {

namespace fs = std::filesystem;

// A fresh documents folder (and, when asked, resource folder) for one test.
struct TempRoots {
  fs::path base;
  explicit TempRoots(const std::string& tag) {
    base = fs::temp_directory_path() / ("gale-title-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "documents");
    platform::setDirectory(platform::Dir::Documents, base / "documents");
  }
  ~TempRoots() {
    platform::setDirectory(platform::Dir::Documents, {});
    platform::setDirectory(platform::Dir::Resource, {});
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  // Resources holding only what the test puts there.
  fs::path resources() {
    fs::create_directories(base / "resources");
    platform::setDirectory(platform::Dir::Resource, base / "resources");
    return base / "resources";
  }
};

inline std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

struct Game {
  harness::Platform p;
  TempRoots roots{testName()};
  explicit Game(harness::Options o = {}) : p(o) {
    platform::resetScenes();
    resetWorldData();
  }
  ~Game() {
    platform::resetScenes();
    resetWorldData();
  }
  platform::GroupPtr titleView() { return platform::getScene("menu")->view(); }
};

}  // namespace startfix
