// A headless platform with the fixture sheet of 8 frames of 16 x 16 and sprites made on it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/sheet.hpp"
#include "support/harness.hpp"

// Members are built in the order they are declared: the platform has to be up, with its resource
// folder set, before the sheet loads from it.
class Sprites : public ::testing::Test {
 protected:
  harness::Platform p{{.resourceDir = harness::fixtureDir("platform")}};
  platform::ImageSheetPtr sheet = platform::newImageSheet("sheet.png", {.frameWidth = 16, .frameHeight = 16});

  platform::SpritePtr make() {
    return platform::newSprite(nullptr, sheet,
                               {{"wait", {1, 2}, 400, 0}, {"attack", {5, 6, 7}, 300, 2}, {"once", {8}, 100, 1}});
  }
  // Returns an index into counters, which stays valid as the vector grows. The listener shares
  // ownership of its count, so it can be read after the sprite is gone.
  int ended(const platform::SpritePtr& s) {
    auto n = std::make_shared<int>(0);
    s->addEventListener("sprite", [n](platform::Event& e) {
      if (e.phase == "ended") ++*n;
      return false;
    });
    counters.push_back(n);
    return static_cast<int>(counters.size()) - 1;
  }
  std::vector<std::shared_ptr<int>> counters;
};
