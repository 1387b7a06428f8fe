#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "platform/system.hpp"
#include "support/harness.hpp"

TEST(System, PlatformNames) {
  EXPECT_EQ(platform::platformName(), "Linux");
  EXPECT_EQ(platform::platformNameFrom("Windows"), "Win");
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
  EXPECT_NE(dejavu.find("DejaVuSansMono"), std::string::npos) << dejavu;
  EXPECT_EQ(platform::fontFileFor("No Such Face 123"), fallback);
  EXPECT_EQ(platform::fontFileFor("Mono:weight=bold"), fallback);
  platform::registerFont("Broken", "/nonexistent/font.ttf");
  EXPECT_EQ(platform::fontFileFor("Broken"), fallback);
  platform::clearFontRegistry();
  EXPECT_EQ(platform::fontFileFor("BavariaRegular"), fallback);
}

TEST(System, MemoryFigures) {
  long before = platform::textureMemory();
  platform::addTextureMemory(12345678);
  EXPECT_EQ(platform::textureMemory(), before + 12345678);
  platform::addTextureMemory(-12345678);
  EXPECT_EQ(platform::textureMemory(), before);
  EXPECT_GT(platform::programMemory(), 0);
}

TEST(System, FontFacesListFillsTheRegistry) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("gale-faces-" + std::to_string(::getpid()));
  fs::create_directories(dir / "fonts");
  std::string dejavu = platform::fontFileFor("DejaVu Sans Mono");
  fs::copy_file(dejavu, dir / "fonts" / "own.ttf", fs::copy_options::overwrite_existing);
  {
    std::ofstream list(dir / "fonts" / "faces.txt", std::ios::binary);
    list << "# bundled faces\n\n"
         << "Own\town.ttf\r\n"
         << "System\t" << dejavu << "\n"
         << "Escape\t../../outside.ttf\n"
         << "Secret\t/etc/passwd\n"
         << "Missing\tmissing.ttf\n"
         << "no tab here\n"
         << "\tnoface.ttf\n";
  }
  std::vector<std::string> lines;
  platform::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  platform::clearFontRegistry();
  EXPECT_EQ(platform::loadFontFaces(dir / "fonts" / "faces.txt"), 2);
  platform::setConsoleSink(nullptr);
  EXPECT_EQ(platform::fontFileFor("Own"), (dir / "fonts" / "own.ttf").string());
  EXPECT_EQ(platform::fontFileFor("System"), dejavu);
  for (const char* refused : {"Escape", "Secret", "Missing"})
    EXPECT_EQ(platform::fontFileFor(refused), platform::systemFontFile()) << refused;
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(platform::loadFontFaces(dir / "nothing.txt"), 0);
  platform::clearFontRegistry();
  fs::remove_all(dir);
}

// The game's faces come from the bundled list, and texts are drawn in them.
TEST(System, RuntimeReadsTheBundledFaces) {
  harness::Platform p;
  for (const char* face : {"BavariaRegular", "Bavaria Regular"}) {
    EXPECT_NE(platform::fontFileFor(face).find("AveriaSerifGWF-Regular"), std::string::npos) << face;
    EXPECT_EQ(platform::resolveFont(face), platform::fontFileFor(face));
  }
  EXPECT_NE(platform::measureText("Early Game:", "BavariaRegular", 14).x,
            platform::measureText("Early Game:", "DejaVu Sans", 14).x);
  auto names = platform::installedFontNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "BavariaRegular"), 1);
}
