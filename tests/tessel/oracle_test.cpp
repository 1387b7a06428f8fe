// The content area drawn by tessel at block size = tile size against the same region of the map as
// Tiled's own tmxrasterizer draws it (Debian's tiled package), pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "tessel/tessel.hpp"
#include "tiled_fixtures.hpp"
#include "view_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tessel::state;

const char* kExamples = "/usr/share/doc/tiled/examples";

bool haveRasterizer() { return std::system("command -v tmxrasterizer >/dev/null 2>&1") == 0; }

// Tiled's picture of a whole map, composited on black (the view's background).
struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  bool at(int x, int y, std::uint8_t out[3]) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    out[0] = rgb[i], out[1] = rgb[i + 1], out[2] = rgb[i + 2];
    return true;
  }
};

bool rasterize(const fs::path& tmx, const fs::path& png, const std::string& extra, Picture& pic) {
  const std::string cmd = "QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing " + extra + " '" + tmx.string() +
                          "' '" + png.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  SDL_Surface* s = IMG_Load(png.string().c_str());
  if (!s) return false;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return false;
  pic.w = c->w;
  pic.h = c->h;
  pic.rgb.resize(static_cast<std::size_t>(c->w) * c->h * 3);
  for (int y = 0; y < c->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(c->pixels) + static_cast<std::ptrdiff_t>(y) * c->pitch;
    for (int x = 0; x < c->w; ++x) {
      const std::uint8_t* p = row + x * 4;
      const std::size_t i = (static_cast<std::size_t>(y) * c->w + x) * 3;
      for (int k = 0; k < 3; ++k) pic.rgb[i + k] = static_cast<std::uint8_t>((p[k] * p[3] + 127) / 255);
    }
  }
  SDL_FreeSurface(c);
  return true;
}

class Oracle : public viewtest::ViewTest {
 protected:
  // Draws `map` (inside `root`) at a loc with block = tile size and compares the content area with
  // Tiled's picture. `skip(mapX, mapY)` masks map pixels whose difference a test explains.
  void compare(const fs::path& root, const std::string& map, double locX, double locY, double tile, bool flips,
               const std::string& rasterArgs, const std::function<bool(int, int)>& skip = nullptr) {
    if (!haveRasterizer()) GTEST_SKIP() << "tmxrasterizer is not installed";
    Picture pic;
    const fs::path out = fs::path(GALE_BUILD_DIR) / "oracle";
    fs::create_directories(out);
    ASSERT_TRUE(rasterize(root / map, out / (fs::path(map).filename().string() + ".png"), rasterArgs, pic)) << map;
    // Images resolve inside the runtime's resource directory: start it on the map's folder.
    platform::shutdown();
    platform::RuntimeOptions ro;
    ro.headless = true;
    ro.windowWidth = 480;
    ro.windowHeight = 320;
    ro.resourceDir = root.string();
    ASSERT_TRUE(platform::init(ro));
    platform::setDirectory(platform::Dir::Resource, root);
    state().enableFlipRotation = flips;
    ASSERT_TRUE(tessel::loadMap(map)) << ::testing::PrintToString(lines);
    ASSERT_FALSE(state().map->layers.empty()) << map;
    tessel::GotoOptions o;
    o.locX = locX;
    o.locY = locY;
    o.blockScale = tile;
    tessel::gotoView(o);
    platform::step();
    // Loc L's centre stands at the view centre: map pixel (mx, my) is drawn at (mx - left, my - top).
    const int left = static_cast<int>((locX - 0.5) * tile - 240), top = static_cast<int>((locY - 0.5) * tile - 160);
    int compared = 0, different = 0;
    for (int y = 0; y < 320; ++y) {
      for (int x = 0; x < 480; ++x) {
        std::uint8_t want[3];
        if (!pic.at(x + left, y + top, want)) continue;
        if (skip && skip(x + left, y + top)) continue;
        ++compared;
        const auto got = platform::readPixel(x, y);
        if (got.r != want[0] || got.g != want[1] || got.b != want[2]) {
          if (++different <= 5)
            ADD_FAILURE() << map << " pixel " << x << "," << y << ": tessel " << int(got.r) << "," << int(got.g) << ","
                          << int(got.b) << " Tiled " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
        }
      }
    }
    EXPECT_GT(compared, 480 * 320 / 2) << map;
    EXPECT_EQ(different, 0) << map << " (" << compared << " pixels compared)";
    if (different) platform::saveScreenshot((out / (fs::path(map).filename().string() + ".tessel.png")).string());
    tessel::cleanup();
    platform::shutdown();
    ro.resourceDir = std::string(GALE_SOURCE_DIR) + "/tests/fixtures/tessel_view";
    ASSERT_TRUE(platform::init(ro));
  }
};

TEST_F(Oracle, DesertExample) {
  if (!fs::exists(fs::path(kExamples) / "desert.tmx")) GTEST_SKIP() << "no tiled examples";
  compare(kExamples, "desert.tmx", 20, 20, 32, false, "");
}

TEST_F(Oracle, FlippedAndRotatedTiles) {
  compare(fs::path(GALE_SOURCE_DIR) / "tests/fixtures/tessel_view", "maps/flips.tmx", 10, 8, 32, true, "");
}

TEST_F(Oracle, OutsideExample) {
  const fs::path gz = fs::path(kExamples) / "orthogonal-outside.tmx.gz";
  if (!fs::exists(gz)) GTEST_SKIP() << "no tiled examples";
  const fs::path dir = fs::path(GALE_BUILD_DIR) / "oracle" / "outside";
  fs::create_directories(dir);
  ASSERT_EQ(std::system(("gzip -dc '" + gz.string() + "' > '" + (dir / "outside.tmx").string() + "'").c_str()), 0);
  fs::copy_file(fs::path(kExamples) / "buch-outdoor.png", dir / "buch-outdoor.png",
                fs::copy_options::overwrite_existing);
  // Its object layer is map-object drawing, which the view does not do: Tiled hides it too.
  // Known difference of the platform's software drawing, not of the engine: the map's mirrored
  // 16-pixel tiles of a 384-pixel-wide sheet come out with parts one pixel off, while mirrored
  // 16-pixel tiles of a 128-pixel sheet match exactly; the texture coordinates k / 384 are not
  // exact in float, and SDL's software renderer truncates them. Those cells are left out here.
  auto mirrored = [&](int mx, int my) {
    const int x = mx / 16 + 1, y = my / 16 + 1;
    for (int i = 1; i <= 2; ++i) {
      const auto& l = *state().map->layer(i);
      if (l.flipRotation && l.flipRotation->has(x, y) && l.flipRotation->at(x, y) != tessel::kNoFlip &&
          l.flipRotation->at(x, y) != 0)
        return true;
    }
    return false;
  };
  compare(dir, "outside.tmx", 23, 16, 16, true, "--hide-layer Objects", mirrored);
}

// Our maps in each current form draw as tmxrasterizer draws them: an infinite map with all its
// chunks and its image layer on Tiled's origin, a background beside a map in a subfolder, a sheet
// whose tileset declares another size, a .tmj map.
TEST_F(Oracle, CurrentFormsDrawAsTiledDrawsThem) {
  const fs::path dir = fs::path(GALE_BUILD_DIR) / "oracle" / "forms";
  for (const auto& c : tiled_fixtures::write(dir, fs::path(GALE_SOURCE_DIR) / "tests/fixtures/tessel_view/tiles.png")) {
    if (!c.pixels) continue;
    SCOPED_TRACE(c.what);
    compare(dir, c.map, c.locX, c.locY, 32, false, c.rasterArgs);
  }
}

}  // namespace
