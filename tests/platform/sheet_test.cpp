#include <gtest/gtest.h>

#include <cmath>

#include "platform/sheet.hpp"
#include "sprite_fixture.hpp"

using namespace platform;

TEST_F(Sprites, UniformSheetFramesRowMajorFromOne) {
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->frameCount(), 8);
  FrameRect f6 = sheet->pixelFrame(6);
  EXPECT_EQ(f6.x, 16);
  EXPECT_EQ(f6.y, 16);
  EXPECT_EQ(sheet->frame(9).width, 0);
  // Content size half the pixels: frames are given in content units.
  auto hi = newImageSheet("sheet.png", {.frameWidth = 8, .frameHeight = 8, .numFrames = 3,
                                        .sheetContentWidth = 32, .sheetContentHeight = 16});
  ASSERT_NE(hi, nullptr);
  EXPECT_EQ(hi->frameCount(), 3);
  EXPECT_EQ(hi->pixelFrame(2).x, 16);
  EXPECT_EQ(hi->pixelFrame(2).width, 16);
  // With a border of 2 only one frame of 12 fits per 16 pixels.
  auto bordered = newImageSheet("sheet.png", {.frameWidth = 12, .frameHeight = 12, .border = 2});
  EXPECT_EQ(bordered->frameCount(), 8);
  EXPECT_EQ(bordered->pixelFrame(2).x, 18);
  auto tooMany = newImageSheet("sheet.png", {.frameWidth = 16, .frameHeight = 16, .numFrames = 20});
  EXPECT_EQ(tooMany->frameCount(), 8);
  EXPECT_TRUE(p.printed("holds 8 frames, not 20"));
  EXPECT_EQ(newImageSheet("missing.png", {.frameWidth = 16, .frameHeight = 16}), nullptr);
  EXPECT_EQ(newImageSheet("sheet.png", {.frameWidth = 0, .frameHeight = 16}), nullptr);
}

TEST_F(Sprites, ExplicitFramesKeepTheirNumbers) {
  auto s = newImageSheet("sheet.png", {{0, 0, 32, 16}, {60, 0, 10, 10}, {0, 16, 16, 16}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frameCount(), 3);
  EXPECT_EQ(s->frame(2).width, 0);  // outside the image: draws nothing, numbering kept
  EXPECT_EQ(s->frame(3).y, 16);
  EXPECT_TRUE(p.printed("frame 2 of image sheet"));
}

TEST_F(Sprites, DegenerateSheetsAreRefusedOrEmpty) {
  // A tiny frame size on a real image would give trillions of frames.
  EXPECT_EQ(newImageSheet("sheet.png", {.frameWidth = 1e-6, .frameHeight = 1e-6}), nullptr);
  EXPECT_TRUE(p.printed("more than"));
  EXPECT_EQ(newImageSheet("sheet.png", {.frameWidth = std::nan(""), .frameHeight = 16}), nullptr);
  auto capped = newImageSheet("sheet.png", {.frameWidth = 16, .frameHeight = 16, .numFrames = 2147483647});
  ASSERT_NE(capped, nullptr);
  EXPECT_EQ(capped->frameCount(), 8);
  // Frames larger than the image: a sheet of no frames, and a sprite on it draws nothing.
  for (double size : {100.0, 1e300}) {
    auto none = newImageSheet("sheet.png", {.frameWidth = size, .frameHeight = size});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->frameCount(), 0);
    auto s = newSprite(nullptr, none, {{"wait", {1}, 100, 0}});
    s->play();
    s->setFrame(1);
    p.frames(2);
    EXPECT_EQ(s->sheetFrame(), 0);
    EXPECT_EQ(s->width(), 0);
  }
}
