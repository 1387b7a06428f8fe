// A small hand-built map for the view tests: one tileset of 16 frames, layers whose gid at a loc
// is a known function of the loc, drawn headless.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/runtime.hpp"
#include "tessel/state.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace viewtest {

// The gid a fixture layer holds at a loc: never 0, so every drawn cell has a tile.
inline int gidAt(int layer, int x, int y) { return ((x * 7 + y * 3 + layer * 5) % 16) + 1; }

struct LayerSpec {
  int width = 0, height = 0;  // 0: the map's
  double scale = 1;
  double parallax = 1;
  bool wrap = false;
};

// The locs of a layer's drawn cells in each tile group that holds some, in drawing order.
std::map<const platform::Group*, std::vector<std::pair<int, int>>> drawingOrder(int layer);

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh start inside one test (tables of cases).
  void resetAll();

  // Loads a map of w x h tiles of tw x th pixels with the given layers (all tile layers).
  void makeMap(int w, int h, std::vector<LayerSpec> layers, double tw = 32, double th = 32,
               int orientation = 0);
  void gotoLoc(double locX, double locY, double block = 32);

  // Cell checks: every cell shows rect1Loc + cell - 1 wrapped, with the fixture's tile, centred
  // where the window's anchor says (orthogonal maps).
  void expectWindowConsistent(int layer, const std::string& where);

  // A 32 x 32 rectangle registered as a sprite at a loc.
  tessel::MapSpritePtr hero(int layer = 1, double locX = 12, double locY = 8) {
    auto rect = platform::newRect(nullptr, 0, 0, 32, 32);
    tessel::SpriteSetup setup;
    setup.kind = "imageRect";
    setup.layer = layer;
    setup.locX = locX;
    setup.locY = locY;
    setup.levelWidth = 32;
    setup.levelHeight = 32;
    return tessel::addSprite(rect, setup);
  }

  // Console lines go to `lines`; a platform shutdown forgets this, so a test that restarts the
  // platform calls it again.
  void captureConsole();
  // The platform started again on `root`, its resource folder (headless at 480 x 320, or in a
  // window drawn by the named renderer), for images a test writes; false when it does not start.
  static bool restartOn(const std::filesystem::path& root, const std::string& renderer = "");
  // Started again on the view fixtures, where SetUp starts it.
  static bool restartOnFixtures();

  std::vector<std::string> lines;
};

}  // namespace viewtest
