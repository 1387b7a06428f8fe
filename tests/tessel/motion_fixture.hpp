// Motion tests: the view fixture with a registered sprite and a frame driver.
#pragma once
#include <string>
#include <tuple>
#include <vector>

#include "tessel/motion.hpp"
#include "tessel/tessel.hpp"
#include "view_fixture.hpp"

namespace motiontest {

class MotionTest : public viewtest::ViewTest {
 protected:
  bool printed(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) tessel::update();
  }
  // What a layer's window shows: the first loc and every cell's loc and frame (anchors apart, as
  // they gather float residue while scrolling).
  using Cells = std::tuple<int, int, std::vector<std::tuple<int, int, int>>>;
  static Cells cells(int layer) {
    const auto& w = tessel::state().windows[static_cast<std::size_t>(layer)];
    std::vector<std::tuple<int, int, int>> v;
    for (int x = 1; x <= w.rectsWidth; ++x)
      for (int y = 1; y <= w.rectsHeight; ++y) {
        const tessel::TileObj* t = tessel::cellTile(layer, x, y);
        v.emplace_back(t ? t->locX : 0, t ? t->locY : 0, t ? t->index : 0);
      }
    return {w.rect1LocX, w.rect1LocY, v};
  }
};

}  // namespace motiontest
