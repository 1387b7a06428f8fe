// Walking the hero across a map of opaque tiles: at no camera position does a frame show the clear
// colour between tiles, at several window sizes and at a zoom, in SDL's software renderer and in
// its OpenGL renderers where the machine has them.
#include <SDL_image.h>

#include "world_fixture.hpp"

namespace {

struct SeamCase {
  const char* name;
  int width, height;
  double zoom;
  const char* renderer;  // empty: headless software
};
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

// A colour that the ground tiles do not hold.
constexpr platform::Color kClear{1.0, 0.0, 1.0, 1.0};

class Seams : public WorldFixture, public ::testing::WithParamInterface<SeamCase> {
 protected:
  Seams() : WorldFixture(optionsFor(GetParam())) {}
  static harness::Options optionsFor(const SeamCase& c) {
    harness::Options o = options();
    o.width = c.width;
    o.height = c.height;
    o.renderer = c.renderer;
    return o;
  }
  void SetUp() override {
    if (!app.started()) {
      std::string why;
      for (const auto& l : app.console()) why += " " + l;
      GTEST_SKIP() << "no " << GetParam().renderer << " renderer on this machine:" << why;
    }
    WorldFixture::SetUp();
  }
  void TearDown() override {
    if (app.started()) WorldFixture::TearDown();
  }
};

// The ground's grass and flower tiles are opaque and hold no pixel of the clear colour.
void expectGroundArt() {
  SDL_Surface* s = IMG_Load((worldfix::resources() / "tilesets" / "tileset.png").string().c_str());
  ASSERT_TRUE(s);
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  ASSERT_TRUE(c);
  int bad = 0;
  for (int frameX : {0, 64})
    for (int y = 0; y < 32; ++y)
      for (int x = frameX; x < frameX + 32; ++x) {
        const auto* p = static_cast<const Uint8*>(c->pixels) + y * c->pitch + x * 4;
        if (p[3] != 255 || (p[0] == 255 && p[1] == 0 && p[2] == 255)) ++bad;
      }
  SDL_FreeSurface(c);
  ASSERT_EQ(bad, 0);
}

TEST_P(Seams, AWalkShowsNoClearColourBetweenTiles) {
  const SeamCase& c = GetParam();
  expectGroundArt();
  worldfix::MapSpec layout;
  layout.width = 60;
  layout.height = 40;
  layout.roofs = false;
  layout.objects = {worldfix::startPos(30, 20)};
  worldfix::writeMap("seams", layout);
  enter("seams");
  platform::setBackground(kClear);
  if (c.zoom != 1) {
    tessel::zoom(c.zoom, 0);
    app.frames(2);
    ASSERT_EQ(tessel::state().masterGroup->xScale, c.zoom);
  }
  const auto& m = platform::screenMetrics();
  int frames = 0, badFrames = 0;
  std::string first;
  auto check = [&] {
    ++frames;
    int bad = 0;
    for (int y = 0; y < m.pixelHeight; ++y)
      for (int x = 0; x < m.pixelWidth; ++x) {
        const platform::Pixel p = platform::readPixel(x, y);
        if (p.r == 255 && p.g == 0 && p.b == 255 && bad++ == 0 && first.empty())
          first = "frame " + std::to_string(frames) + " pixel " + std::to_string(x) + "," + std::to_string(y);
      }
    if (bad) ++badFrames;
  };
  // Four steps right and four down: the camera follows by fractions of a tile in every frame.
  for (const char* dir : {"dpadRight", "dpadDown"}) {
    hold(dir);
    for (int f = 0; f < 36; ++f) {
      app.frames(1);
      check();
    }
    release(dir);
  }
  EXPECT_GT(heroX(), 31);
  EXPECT_GT(heroY(), 21);
  EXPECT_EQ(badFrames, 0) << "of " << frames << " frames; first at " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Walks, Seams,
    ::testing::Values(SeamCase{"software_480x320", 480, 320, 1, ""}, SeamCase{"software_960x640", 960, 640, 1, ""},
                      SeamCase{"software_1000x700", 1000, 700, 1, ""},
                      SeamCase{"software_960x640_zoom1_5", 960, 640, 1.5, ""},
                      SeamCase{"opengl_480x320", 480, 320, 1, "opengl"},
                      SeamCase{"opengl_960x640", 960, 640, 1, "opengl"},
                      SeamCase{"opengl_1000x700", 1000, 700, 1, "opengl"},
                      SeamCase{"opengl_960x640_zoom1_5", 960, 640, 1.5, "opengl"},
                      SeamCase{"opengles2_1000x700", 1000, 700, 1, "opengles2"},
                      SeamCase{"opengles2_960x640_zoom1_5", 960, 640, 1.5, "opengles2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
