/*
 * Checks platform naming, the lookup from font names to files, and the memory counters. The
 * expected values assume a Linux host with the DejaVu fonts installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/system.hpp"

TEST(System, PlatformNames) {
  EXPECT_EQ(platform::platformName(), "Linux");
  EXPECT_EQ(platform::platformNameFrom("Windows"), "Win");
  // Only the Windows name is shortened; the other names tried here pass through unchanged.
  EXPECT_EQ(platform::platformNameFrom("Android"), "Android");
  EXPECT_EQ(platform::platformNameFrom("Mac OS X"), "Mac OS X");
}

TEST(System, FontRegistryFallsBackToASystemFont) {
  std::string fallback = platform::systemFontFile();
  ASSERT_FALSE(fallback.empty());
  EXPECT_TRUE(std::filesystem::exists(fallback));

  platform::registerFont("BavariaRegular", fallback);
  platform::registerFont("Bavaria Regular", fallback);
  EXPECT_EQ(platform::fontFileFor("BavariaRegular"), fallback);
  auto names = platform::installedFontNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Bavaria Regular"), 1);
  EXPECT_GT(std::count(names.begin(), names.end(), "DejaVu Sans"), 0);

  // An installed family resolves to its own file; unknown faces and pattern syntax fall back.
  std::string dejavu = platform::fontFileFor("DejaVu Sans Mono");
  // Matches part of the path, since the font directory differs between installations.
  EXPECT_NE(dejavu.find("DejaVuSansMono"), std::string::npos) << dejavu;
  EXPECT_EQ(platform::fontFileFor("No Such Face 123"), fallback);
  EXPECT_EQ(platform::fontFileFor("Mono:weight=bold"), fallback);
  // Registering a path does not make it usable: when the file is missing, the lookup still returns
  // a font that can be opened.
  platform::registerFont("Broken", "/nonexistent/font.ttf");
  EXPECT_EQ(platform::fontFileFor("Broken"), fallback);
  platform::clearFontRegistry();
  EXPECT_EQ(platform::fontFileFor("BavariaRegular"), fallback);
}

TEST(System, MemoryFigures) {
  // Compares against a starting value because the total is shared by the whole process, and takes
  // the added amount off again.
  long before = platform::textureMemory();
  platform::addTextureMemory(12345678);
  EXPECT_EQ(platform::textureMemory(), before + 12345678);
  platform::addTextureMemory(-12345678);
  EXPECT_EQ(platform::textureMemory(), before);
  EXPECT_GT(platform::programMemory(), 0);
}
