// Textures: one for every image of a file, and image files refused by the size their header gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/display.hpp"
#include "platform/renderer.hpp"
#include "platform/sheet.hpp"
#include "platform/system.hpp"
#include "render_fixture.hpp"
#include "support/harness.hpp"
#include "support/png.hpp"

using namespace platform;

namespace {
// A real PNG of w x h black pixels, one bit each, so even a large one is a small file.
std::string blackPng(std::uint32_t w, std::uint32_t h) {
  const std::size_t row = 1 + (w + 7) / 8;
  return pngfile::encode(w, h, 1, 0, std::string(row * h, '\0'));
}
}  // namespace

// The size comes from the file's header, so an image too large to hold is refused before it is
// decoded; one at the limit loads.
TEST(ImageFiles, AnImageOverThePixelLimitIsRefusedFromItsHeader) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("gale_images_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    std::uint32_t w, h;
    bool loads;
  };
  const Case cases[] = {{20000, 20000, false}, {4097, 4096, false}, {2048, 8192, true}, {16, 16, true}};
  harness::Platform p{{.resourceDir = dir.string()}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
    SCOPED_TRACE(name);
    std::ofstream(dir / name, std::ios::binary) << blackPng(c.w, c.h);
    p.clearConsole();
    auto img = newImage(nullptr, name);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width() == c.w, c.loads);
    const std::string line = "ERROR: image \"" + name + "\" is " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                             " pixels, more than 16777216; not loaded";
    EXPECT_EQ(p.printed(line), !c.loads);
    EXPECT_EQ(p.console().size(), c.loads ? 0u : 1u);
    EXPECT_EQ(imageSize(name).x, c.loads ? c.w : 0);
    img->removeSelf();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
TEST_F(Render, OneTextureForEveryImageOfAFile) {
  auto sheet = newImageSheet("sheet.png", {.frameWidth = 16, .frameHeight = 16});
  auto a = newImageRect(nullptr, "sheet.png", 16, 16);
  auto b = newImageRect(nullptr, sheet, 3, 16, 16);
  EXPECT_EQ(a->texture(), b->texture());
  for (int i = 0; i < 100; ++i) newImageRect(nullptr, sheet, 1 + i % 8, 16, 16)->x = i * 4;
  p.frames(1);
  EXPECT_EQ(drawStats().drawCalls, 1);  // one batch for the whole run of quads
  // The software renderer's texture holds one transparent texel more each way.
  EXPECT_EQ(textureMemory(), 65L * 33L * 4L);
}
