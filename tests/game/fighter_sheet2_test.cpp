// The spare fighter sheet: its frames and their names.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

#include "game/fighter_sheet2.hpp"

namespace {

TEST(FighterSheet2, FramesAndNames) {
  const auto& sheet = fighter_sheet2::getSheet();
  ASSERT_EQ(sheet.frames.size(), 4u);
  EXPECT_EQ(sheet.sheetContentWidth, 134);
  EXPECT_EQ(sheet.sheetContentHeight, 134);
  // Frame 1 is at the bottom right and frame 4 at the top left. Each frame has a border of 2: 2 +
  // 64 + 2 = 68 starts the second column, and 68 + 64 + 2 = 134 is the sheet's size.
  const double corners[4][2] = {{68, 68}, {68, 2}, {2, 68}, {2, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& f = sheet.frames[i];
    EXPECT_EQ(f.x, corners[i][0]);
    EXPECT_EQ(f.y, corners[i][1]);
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(f.height, 64);
    EXPECT_LE(f.x + f.width + 2, 134);
    EXPECT_LE(f.y + f.height + 2, 134);
    for (std::size_t j = 0; j < i; ++j) {
      const auto& g = sheet.frames[j];
      // Two frames are apart when one ends at or before the start of the other on either axis.
      // Frames 1 and 2 share x = 68, but 2 + 64 = 66 lies above 68.
      EXPECT_TRUE(f.x + f.width <= g.x || g.x + g.width <= f.x || f.y + f.height <= g.y || g.y + g.height <= f.y);
    }
  }
  struct Case {
    const char* name;
    std::optional<int> frame;
  } cases[] = {{"fighter1", 1}, {"fighter2", 2}, {"fighter3", 3}, {"fighter4", 4},
               {"fighter5", std::nullopt}, {"", std::nullopt}, {"Fighter3", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(fighter_sheet2::getFrameIndex(c.name), c.frame) << c.name;
}

}  // namespace
