/*
 * Serves a fixed table of four frame rectangles and finds a frame's number by a linear search over
 * the names.
 */
#include "game/fighter_sheet2.hpp"

#include <array>

namespace fighter_sheet2 {

const SheetDescription& getSheet() {
  static const SheetDescription sheet{
      {{68, 68, 64, 64}, {68, 2, 64, 64}, {2, 68, 64, 64}, {2, 2, 64, 64}}, 134, 134};
  return sheet;
}

std::optional<int> getFrameIndex(std::string_view name) {
  static constexpr std::array<std::string_view, 4> frameIndex = {"fighter1", "fighter2", "fighter3", "fighter4"};
  // The array counts from 0 and frames count from 1, hence the added one.
  for (std::size_t i = 0; i < frameIndex.size(); ++i)
    if (frameIndex[i] == name) return static_cast<int>(i) + 1;
  return std::nullopt;
}

}  // namespace fighter_sheet2
