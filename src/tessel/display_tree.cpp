// The display tree of a loaded map: layer groups, isometric row or diagonal groups, depth rows.
#include "platform/display.hpp"
#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "platform/sheet.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"

#include <filesystem>

namespace tessel {

// A build fills only one of these lists, so both are emptied to keep no groups of the map before.
void clearDisplayTree() {
  state().displayGroups.clear();
  state().diagonalGroups.clear();
}

platform::Point viewCentre() {
  const auto& m = platform::screenMetrics();
  return {m.viewableWidth / 2, m.viewableHeight / 2};
}

void pivotAtViewCentre(platform::Group& g) {
  const platform::Point c = viewCentre();
  g.referenceX = c.x;
  g.referenceY = c.y;
}

// Created without a parent on first use and reused after that. The reference is to the state's own
// pointer, so it shows later changes to it.
const platform::GroupPtr& ensureMasterGroup() {
  State& s = state();
  if (!s.masterGroup) {
    s.masterGroup = platform::newGroup(nullptr);
    pivotAtViewCentre(*s.masterGroup);
  }
  return s.masterGroup;
}

namespace {
// A group of the map's tree: inside its parent, scaling about the view centre.
platform::GroupPtr treeGroup(const platform::GroupPtr& parent) {
  auto g = platform::newGroup(parent);
  pivotAtViewCentre(*g);
  return g;
}
}  // namespace

void buildDisplayTree(MapRecord& m) {
  State& s = state();
  // ensureMasterGroup sets the pivot only on creation; a reused group needs it set again for the
  // present view size.
  pivotAtViewCentre(*ensureMasterGroup());
  clearDisplayTree();
  const int L = static_cast<int>(m.layers.size());
  const int W = m.width, H = m.height;
  // Slot 0 is spare here and in the lists below, so layer numbers index directly, while m.layers
  // starts at 0.
  s.displayGroupData.assign(static_cast<std::size_t>(L) + 1, DisplayGroupData{});
  // Diagonals are outermost here, with one group per layer inside each: a 10 by 8 map with 3
  // layers gets 21. displayGroups stays empty in this mode.
  if (m.orient() == 1 && s.isoSort == 2) {
    const int D = W + H + L;
    s.diagonalGroups.resize(static_cast<std::size_t>(D) + 1);
    for (int d = 1; d <= D; ++d) {
      DiagonalGroup& g = s.diagonalGroups[d];
      g.group = treeGroup(s.masterGroup);
      g.layers.resize(static_cast<std::size_t>(L) + 1);
      for (int i = 1; i <= L; ++i) g.layers[i] = treeGroup(g.group);
    }
    return;
  }
  s.displayGroups.resize(static_cast<std::size_t>(L) + 1);
  for (int i = 1; i <= L; ++i) {
    LayerGroup& g = s.displayGroups[i];
    g.group = treeGroup(s.masterGroup);
    if (m.orient() == 1) {
      g.row.resize(static_cast<std::size_t>(W + H) + 1);
      for (int d = 1; d <= W + H; ++d) g.row[d] = treeGroup(g.group);
    } else if (s.enableSpriteSorting && m.layers[i - 1]->properties->has("spriteLayer")) {
      // A height of 20 with resolution 4 makes 80 rows; a resolution below 1 counts as 1.
      const long rows = static_cast<long>(H) * std::max(1, s.spriteSortResolution);
      g.depthBuffer.resize(static_cast<std::size_t>(rows) + 1);
      for (long r = 1; r <= rows; ++r) g.depthBuffer[r] = treeGroup(g.group);
    }
  }
}

const SheetMaker& defaultSheetMaker() {
  static const SheetMaker maker = [](const std::string& path, const MapTileset& ts,
                                     std::shared_ptr<platform::ImageSheet>& out) {
    auto full = platform::pathFor(path, platform::Dir::Resource);
    std::error_code ec;
    // The error_code overload reports a failed query without throwing. A missing file returns
    // false and leaves `out` untouched.
    if (!full || !std::filesystem::is_regular_file(*full, ec)) return false;
    const TileSheetLayout layout = tileSheetLayout(ts);
    std::vector<platform::FrameRect> frames;
    frames.reserve(static_cast<std::size_t>(layout.frames()));
    // Frames go row by row, so a tile's zero-based index is r * columns + c. With margin 1, width
    // 32 and spacing 2, column 2 starts at 69.
    for (int r = 0; r < layout.rows; ++r)
      for (int c = 0; c < layout.columns; ++c)
        frames.push_back({ts.margin + c * (ts.tilewidth + ts.spacing), ts.margin + r * (ts.tileheight + ts.spacing),
                          ts.tilewidth, ts.tileheight});
    out = platform::newImageSheet(path, std::move(frames), ts.imagewidth, ts.imageheight);
    return out != nullptr;
  };
  return maker;
}

}  // namespace tessel
