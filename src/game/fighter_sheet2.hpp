// A spare sheet of four 64 x 64 fighter pictures with a 2-pixel border and gaps, and the frame
// number of each picture's name.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sheet.hpp"

namespace fighter_sheet2 {

struct SheetDescription {
  std::vector<platform::FrameRect> frames;  // frame 1 first
  double sheetContentWidth = 0, sheetContentHeight = 0;
};

const SheetDescription& getSheet();
// 1 to 4 for "fighter1" to "fighter4"; none for any other name.
std::optional<int> getFrameIndex(std::string_view name);

}  // namespace fighter_sheet2
