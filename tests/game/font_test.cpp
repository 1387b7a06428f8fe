// The game's font face for each platform.
#include <gtest/gtest.h>

#include "game/font.hpp"
#include "platform/system.hpp"

namespace {

TEST(StartUp, FaceByPlatformName) {
  EXPECT_EQ(font::getFontFor("Win"), "Bavaria Regular");
  EXPECT_EQ(font::getFontFor("Android"), "BavariaRegular");
  EXPECT_EQ(font::getFontFor("Linux"), "BavariaRegular");
  EXPECT_EQ(font::getFont(), font::getFontFor(platform::platformName()));
}

}  // namespace
