#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "tessel/motion.hpp"
#include "tessel/seams.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::LayerSpec;
using viewtest::ViewTest;

class CameraStep : public ViewTest {};

// From the game placement (camera 384, 256; anchor -48, 0; rect1Loc 3, 3).
TEST_F(CameraStep, ShiftDirections) {
  const struct {
    const char* what;
    double vx, vy;
    int steps;
    int camLocX, camLocY, rect1X, rect1Y;
    double anchorX, anchorY;
    int result;  // of the last step
  } cases[] = {
      {"no crossing", 4, 4, 1, 12, 8, 3, 3, -52, -4, 0},
      {"left", -4, 0, 1, 11, 8, 2, 3, -76, 0, 1},
      {"right after eight steps", 4, 0, 8, 13, 8, 4, 3, -48, 0, 1},
      {"up", 0, -4, 1, 12, 7, 3, 2, -48, -28, 1},
      {"down after eight steps", 0, 4, 8, 12, 9, 3, 4, -48, 0, 1},
      {"left and up", -4, -4, 1, 11, 7, 2, 2, -76, -28, 1},
      {"right and up", 4, -4, 8, 13, 7, 4, 2, -48, 0, 1},
      {"left and down", -4, 4, 8, 11, 9, 2, 4, -48, 0, 1},
      {"right and down", 4, 4, 8, 13, 9, 4, 4, -48, 0, 1},
  };
  for (const auto& c : cases) {
    resetAll();
    makeMap(40, 30, {LayerSpec{}});
    gotoLoc(12, 8);
    int r = 0;
    for (int i = 0; i < c.steps; ++i) r = tessel::moveCameraProc(1, c.vx, c.vy);
    const auto& w = state().windows[1];
    const auto& cam = state().cameras[1];
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(*cam.cameraLocX, c.camLocX) << c.what;
    EXPECT_EQ(*cam.cameraLocY, c.camLocY) << c.what;
    EXPECT_EQ(w.rect1LocX, c.rect1X) << c.what;
    EXPECT_EQ(w.rect1LocY, c.rect1Y) << c.what;
    EXPECT_NEAR(w.anchorX, c.anchorX, 1e-9) << c.what;
    EXPECT_NEAR(w.anchorY, c.anchorY, 1e-9) << c.what;
    EXPECT_NEAR(state().displayGroupData[1].sX, -tessel::layerGroup(1)->x, 1e-9) << c.what;
    expectWindowConsistent(1, c.what);
  }
}

TEST_F(CameraStep, LeftStepDrawsTheEnteringColumn) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  const auto* leaving = tessel::cellTile(1, 19, 1);
  ASSERT_EQ(leaving->locX, 21);
  tessel::moveCameraProc(1, -4, 0);
  const auto* entered = tessel::cellTile(1, 1, 1);
  EXPECT_EQ(entered->locX, 2);
  EXPECT_EQ(entered->sX, -76);
  EXPECT_EQ(tessel::layerGroup(1)->x, 4);
  EXPECT_EQ(state().displayGroupData[1].sX, -4);
  // The camera's tile (loc 12) is now centred at 244.
  const auto* camTile = tessel::cellTile(1, 12 - state().windows[1].rect1LocX + 1, 6);
  EXPECT_NEAR(camTile->node->x + tessel::layerGroup(1)->x, 244, 1e-9);
}

TEST_F(CameraStep, ParallaxAppliesWhileTheToggleIsOn) {
  makeMap(40, 30, {LayerSpec{0, 0, 1, 0.5}});
  gotoLoc(12, 8);
  const double x0 = *state().cameras[1].cameraX;
  tessel::moveCameraLayer(1, 6.4, 0);
  EXPECT_NEAR(*state().cameras[1].cameraX - x0, 3.2, 1e-9);
  state().cameras[1].parallaxToggle = false;
  tessel::moveCameraLayer(1, 6.4, 0);
  EXPECT_NEAR(*state().cameras[1].cameraX - x0, 9.6, 1e-9);
}

// A step of a tile or more is split into pieces of at most a fifth of a tile.
TEST_F(CameraStep, LongStepsAreSplit) {
  const struct { double vx, vy; } cases[] = {{32, 0}, {-70, 0}, {0, 100}, {-45, 33}, {160, -160}};
  for (const auto& c : cases) {
    resetAll();
    makeMap(40, 30, {LayerSpec{0, 0, 1, 1, true}});
    gotoLoc(12, 8);
    tessel::moveCameraProc(1, c.vx, c.vy);
    const auto& cam = state().cameras[1];
    EXPECT_NEAR(*cam.cameraX, 384 + c.vx, 1e-9);
    EXPECT_NEAR(*cam.cameraY, 256 + c.vy, 1e-9);
    EXPECT_EQ(*cam.cameraLocX, static_cast<int>(std::floor((384 + c.vx) / 32)));
    EXPECT_EQ(*cam.tempLocX, *cam.cameraLocX);
    EXPECT_EQ(*cam.tempLocY, *cam.cameraLocY);
    expectWindowConsistent(1, "long step");
  }
}

TEST_F(CameraStep, NonFiniteStepIsIgnored) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  EXPECT_EQ(tessel::moveCameraProc(1, NAN, 0), 0);
  EXPECT_EQ(*state().cameras[1].cameraX, 384);
  EXPECT_EQ(lines.back(), "WARNING(moveCameraProc): Camera step is not a finite number. Ignored.");
}

// A layer two tiles high: the camera row going from 0 to 1 moves the window down, as on any layer.
TEST_F(CameraStep, SmallLayersShiftTheWayTheCameraMoves) {
  makeMap(40, 30, {LayerSpec{40, 2, 1, 1, true}});
  gotoLoc(12, 1);
  for (int i = 0; i < 8; ++i) tessel::moveCameraProc(1, 0, -4);  // camera row 1 -> 0
  EXPECT_EQ(*state().cameras[1].cameraLocY, 0);
  expectWindowConsistent(1, "row 0");
  for (int i = 0; i < 8; ++i) tessel::moveCameraProc(1, 0, 4);  // back to row 1
  EXPECT_EQ(*state().cameras[1].cameraLocY, 1);
  expectWindowConsistent(1, "row 1");
}

// Walking a window step by step across a wrapping map, over the seam and back, leaves in every cell
// the tile a fresh placement at the final camera shows.
TEST_F(CameraStep, WalkMatchesAFreshPlacement) {
  struct Walk {
    const char* what;
    LayerSpec layer;
    double startX, startY;
    std::vector<std::pair<double, double>> legs;  // (dx, dy) in steps of 6.4 or 4
  };
  const Walk walks[] = {
      {"over the left seam and back", {20, 15, 1, 1, true}, 3, 4, {{-4, 0}, {4, 0}}},
      {"diagonal over both seams", {20, 15, 1, 1, true}, 2, 2, {{-6.4, -6.4}, {6.4, 4}}},
      {"parallax layer", {20, 15, 1, 0.5, true}, 5, 5, {{-6.4, 0}, {0, 6.4}}},
      {"layer scale 2", {20, 15, 2, 2, true}, 4, 4, {{-4, -4}, {4, 4}}},
      {"no wrap, past the edge", {20, 15, 1, 1, false}, 3, 3, {{-4, -4}, {4, 0}}},
  };
  for (const auto& w : walks) {
    resetAll();
    makeMap(20, 15, {w.layer});
    gotoLoc(w.startX, w.startY);
    int n = 0;
    for (const auto& [dx, dy] : w.legs) {
      for (int i = 0; i < 120; ++i, ++n) {
        tessel::moveCameraLayer(1, dx, dy);
        if (i % 7 == 0) expectWindowConsistent(1, std::string(w.what) + " step " + std::to_string(n));
      }
    }
    // Snapshot of the walked window.
    const auto& win = state().windows[1];
    struct Seen { int locX, locY, index; double x, y; bool has; };
    std::vector<Seen> walked;
    const auto g = tessel::layerGroup(1);
    for (int x = 1; x <= win.rectsWidth; ++x)
      for (int y = 1; y <= win.rectsHeight; ++y) {
        const auto* t = tessel::cellTile(1, x, y);
        walked.push_back(t ? Seen{t->locX, t->locY, t->index, t->node->x + g->x, t->node->y + g->y, true}
                           : Seen{0, 0, 0, 0, 0, false});
      }
    const double camX = *state().cameras[1].cameraX, camY = *state().cameras[1].cameraY;
    tessel::PlaceOptions p;
    p.levelPosX = camX;
    p.levelPosY = camY;
    p.disableParallax = true;
    tessel::gotoLayer(p, 1);
    EXPECT_NEAR(*state().cameras[1].cameraX, camX, 1e-6) << w.what;
    std::size_t i = 0;
    for (int x = 1; x <= win.rectsWidth; ++x)
      for (int y = 1; y <= win.rectsHeight; ++y, ++i) {
        const auto* t = tessel::cellTile(1, x, y);
        ASSERT_EQ(t != nullptr, walked[i].has) << w.what << " cell " << x << "," << y;
        if (!t) continue;
        EXPECT_EQ(t->locX, walked[i].locX) << w.what << " cell " << x << "," << y;
        EXPECT_EQ(t->locY, walked[i].locY) << w.what << " cell " << x << "," << y;
        EXPECT_EQ(t->index, walked[i].index) << w.what;
        EXPECT_NEAR(t->node->x + g->x, walked[i].x, 1e-6) << w.what << " cell " << x << "," << y;
        EXPECT_NEAR(t->node->y + g->y, walked[i].y, 1e-6) << w.what << " cell " << x << "," << y;
      }
  }
}

}  // namespace

namespace {

// Rows entering at the top and columns entering at the left go behind the drawn cells, so tiles
// that reach up over the row above keep drawing over it after a shift; a row entering at the
// bottom takes its column's place, right after the cell above it, as a fill puts it.
TEST_F(CameraStep, EnteringTopRowAndLeftColumnGoBehind) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  tessel::moveCameraProc(1, -4, -4);  // left and up
  const auto group = tessel::tileGroup(1);
  const auto* top = tessel::cellTile(1, 5, 1);
  const auto* left = tessel::cellTile(1, 1, 7);
  const auto* below = tessel::cellTile(1, 5, 2);
  ASSERT_TRUE(top && left && below);
  EXPECT_LT(group->indexOf(top->node.get()), group->indexOf(below->node.get()));
  EXPECT_LT(group->indexOf(left->node.get()), group->indexOf(below->node.get()));
  for (int i = 0; i < 8; ++i) tessel::moveCameraProc(1, 0, 4);  // down
  const int h = state().windows[1].rectsHeight;
  const auto* bottom = tessel::cellTile(1, 5, h);
  const auto* above = tessel::cellTile(1, 5, h - 1);
  ASSERT_TRUE(bottom && above);
  EXPECT_EQ(group->indexOf(bottom->node.get()), group->indexOf(above->node.get()) + 1);
}

// Cells entering on a shift take the place a fill gives them among the drawn cells of their group,
// whichever way the window moves, on every orientation and isometric sort: after three tiles of
// steps, every group holds its cells in the order of a fresh goto to the same camera tile.
TEST_F(CameraStep, EnteringCellsLieInTheOrderOfAFreshFill) {
  const struct { const char* what; int orientation, isoSort; } maps[] = {
      {"orthogonal", 0, 1}, {"staggered", 2, 1}, {"isometric by rows", 1, 1}, {"isometric by diagonals", 1, 2}};
  const struct { const char* what; double vx, vy; } steps[] = {
      {"left", -4, 0},       {"right", 4, 0},      {"up", 0, -4},         {"down", 0, 4},
      {"left and up", -4, -4}, {"right and up", 4, -4}, {"left and down", -4, 4}, {"right and down", 4, 4}};
  for (const auto& m : maps) {
    for (const auto& st : steps) {
      const std::string what = std::string(m.what) + ", " + st.what;
      resetAll();
      state().isoSort = m.isoSort;
      makeMap(100, 100, {LayerSpec{}}, 32, 32, m.orientation);
      gotoLoc(50, 50);
      const double block = *state().blockScaleX, blockY = *state().blockScaleY;
      // Steps of an eighth of a block, three blocks in all: the camera ends on a tile's corner.
      for (int i = 0; i < 24; ++i) tessel::moveCameraProc(1, st.vx * block / 32, st.vy * blockY / 32);
      const auto walked = viewtest::drawingOrder(1);
      EXPECT_GT(walked.size(), 0u) << what;
      tessel::PlaceOptions p;
      p.levelPosX = *state().cameras[1].cameraX;
      p.levelPosY = *state().cameras[1].cameraY;
      tessel::gotoLayer(p, 1);
      EXPECT_EQ(viewtest::drawingOrder(1), walked) << what;
    }
  }
}
}  // namespace

namespace {

namespace fs = std::filesystem;

// Maps whose opaque tiles are taller than the grid (wider too on the orthogonal map), one colour
// per row, loaded by the real loader and scrolled through the frame update: every drawn frame
// equals a fresh goto to the same camera, so entering rows and columns overlap their neighbours
// as the fill draws them.
class ScrollOrder : public ViewTest {
 protected:
  struct MapCase {
    const char* name;
    const char* orientation;
    int width, height, tileW, tileH;  // the map's grid
    int pictureW, pictureH;           // the tiles' pictures
    double startX, startY;
  };
  using Frame = std::vector<std::uint32_t>;

  // Images resolve inside the runtime's resource directory: the runtime starts again on the
  // scratch folder, and back on the fixtures when the test is done.
  void TearDown() override {
    tessel::cleanup();
    ViewTest::TearDown();
    EXPECT_TRUE(restartOnFixtures());
  }

  // Loads a map of the case whose row y shows tile ((y - 1) % 16) + 1, each tile one solid colour.
  void load(const MapCase& m) {
    const fs::path dir = fs::path(GALE_BUILD_DIR) / "scroll_order";
    fs::create_directories(dir);
    const std::string image = std::string("rows-") + m.name + ".png";
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 4 * m.pictureW, 4 * m.pictureH, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(sheet, nullptr);
    for (int k = 0; k < 16; ++k) {
      SDL_Rect r{(k % 4) * m.pictureW, (k / 4) * m.pictureH, m.pictureW, m.pictureH};
      SDL_FillRect(sheet, &r, SDL_MapRGBA(sheet->format, static_cast<Uint8>(40 + k * 13), static_cast<Uint8>(250 - k * 11),
                                          static_cast<Uint8>((k * 97) % 256), 255));
    }
    ASSERT_EQ(IMG_SavePNG(sheet, (dir / image).string().c_str()), 0);
    SDL_FreeSurface(sheet);
    ASSERT_TRUE(restartOn(dir));
    std::ostringstream map;
    map << R"({"width":)" << m.width << R"(,"height":)" << m.height << R"(,"tilewidth":)" << m.tileW
        << R"(,"tileheight":)" << m.tileH << R"(,"orientation":")" << m.orientation
        << R"(","staggeraxis":"y","staggerindex":"odd","tilesets":[{"firstgid":1,"name":"rows","image":")" << image
        << R"(","imagewidth":)" << 4 * m.pictureW << R"(,"imageheight":)" << 4 * m.pictureH << R"(,"tilewidth":)"
        << m.pictureW << R"(,"tileheight":)" << m.pictureH
        << R"(,"spacing":0,"margin":0}],"layers":[{"name":"rows","type":"tilelayer","width":)" << m.width
        << R"(,"height":)" << m.height << R"(,"data":[)";
    for (int y = 1; y <= m.height; ++y)
      for (int x = 1; x <= m.width; ++x) map << (x + y > 2 ? "," : "") << (y - 1) % 16 + 1;
    map << "]}]}";
    const std::string text = map.str();
    tessel::setFileSource([text](std::string_view, std::string_view path, std::string& error) -> std::optional<std::string> {
      if (path == "rows.json") return text;
      error = "not found";
      return std::nullopt;
    });
    ASSERT_TRUE(tessel::loadMap("rows.json"));
    tessel::setFileSource(nullptr);
    gotoLoc(m.startX, m.startY);
  }
  // The frame drawn now, pixel by pixel.
  static Frame draw() {
    platform::step();
    const auto& metrics = platform::screenMetrics();
    Frame f;
    f.reserve(static_cast<std::size_t>(metrics.pixelWidth) * static_cast<std::size_t>(metrics.pixelHeight));
    for (int y = 0; y < metrics.pixelHeight; ++y)
      for (int x = 0; x < metrics.pixelWidth; ++x) {
        const auto p = platform::readPixel(x, y);
        f.push_back(static_cast<std::uint32_t>(p.r) << 24 | static_cast<std::uint32_t>(p.g) << 16 |
                    static_cast<std::uint32_t>(p.b) << 8 | p.a);
      }
    return f;
  }
};

TEST_F(ScrollOrder, EveryScrolledFrameEqualsAFreshGoto) {
  const MapCase maps[] = {
      {"orthogonal", "orthogonal", 40, 40, 32, 32, 48, 64, 20, 20},
      {"staggered", "staggered", 40, 160, 32, 16, 32, 32, 20, 80},
  };
  // Camera steps per frame in map pixels: a shift every four frames across, every two or four down.
  const struct { const char* what; double dx, dy; } scrolls[] = {
      {"right", 8, 0}, {"left", -8, 0}, {"up", 0, -8}, {"down", 0, 8}, {"left and up", -8, -8}, {"right and down", 8, 8},
  };
  constexpr int kFrames = 16;
  for (const auto& m : maps) {
    for (const auto& sc : scrolls) {
      const std::string what = std::string(m.name) + ", " + sc.what;
      resetAll();
      load(m);
      if (HasFatalFailure()) return;
      std::vector<Frame> walked;
      std::vector<tessel::CameraView> cameras;
      for (int i = 0; i < kFrames; ++i) {
        tessel::moveCamera(sc.dx, sc.dy);
        tessel::update();
        walked.push_back(draw());
        cameras.push_back(*tessel::getCamera());
      }
      EXPECT_NE(cameras.back().locX + cameras.back().locY, m.startX + m.startY) << what << ": the camera moved";
      for (int i = 0; i < kFrames; ++i) {
        tessel::GotoOptions o;
        o.levelPosX = cameras[static_cast<std::size_t>(i)].levelPosX;
        o.levelPosY = cameras[static_cast<std::size_t>(i)].levelPosY;
        o.blockScale = 32;
        tessel::gotoView(o);
        const Frame fresh = draw();
        const Frame& got = walked[static_cast<std::size_t>(i)];
        ASSERT_EQ(got.size(), fresh.size());
        std::size_t differ = 0, first = 0;
        for (std::size_t p = 0; p < got.size(); ++p)
          if (got[p] != fresh[p] && differ++ == 0) first = p;
        const int width = platform::screenMetrics().pixelWidth;
        EXPECT_EQ(differ, 0u) << what << ", frame " << i + 1 << ": first at pixel " << first % width << ","
                              << first / width;
      }
    }
  }
}

}  // namespace
