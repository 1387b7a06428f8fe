/*
 * Draws display objects through the headless platform and checks the pixels read back. The first
 * tests cover the mapping from content units to window pixels, and the next ones check single
 * pixels of small scenes. Two golden tests then draw one shared scene at two window sizes and
 * compare it with stored pictures. The last suite draws the same objects once as images and once
 * as sprites and expects equal pixels and draw counts. Objects are changed first and seen only
 * after a frame has run, so each check of a pixel follows a call that advances frames.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "platform/sheet.hpp"
#include "platform/system.hpp"
#include "render_fixture.hpp"
#include "support/harness.hpp"

using namespace platform;

TEST(Metrics, LetterboxLeftAlignedAndCentredVertically) {
  struct Case {
    int w, h;
    double scale, originX, originY, viewW, viewH;
  };
  // The scale is the smaller of w / 480 and h / 320. For 960 x 720 that is min(2, 2.25) = 2, so
  // 360 units are visible in height and half of the spare 40 lies above the content, giving origin
  // -20. For 1024 x 640 the spare 32 units all go to the right and originX stays 0.
  const Case cases[] = {
      {960, 640, 2, 0, 0, 480, 320},
      {960, 720, 2, 0, -20, 480, 360},
      {1024, 640, 2, 0, 0, 512, 320},
      {480, 320, 1, 0, 0, 480, 320},
      {640, 640, 640 / 480.0, 0, -(480 - 320) / 2.0, 480, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    ScreenMetrics m = computeMetrics(c.w, c.h);
    EXPECT_DOUBLE_EQ(m.scale, c.scale);
    EXPECT_DOUBLE_EQ(m.originX, c.originX);
    EXPECT_DOUBLE_EQ(m.originY, c.originY);
    EXPECT_DOUBLE_EQ(m.viewableWidth, c.viewW);
    EXPECT_DOUBLE_EQ(m.viewableHeight, c.viewH);
    EXPECT_EQ(m.pixelWidth, c.w);
    EXPECT_EQ(m.pixelHeight, c.h);
  }
}

TEST(Metrics, TheWindowMapsContentThroughTheOrigin) {
  harness::Platform p{{.width = 960, .height = 720}};
  EXPECT_DOUBLE_EQ(screenMetrics().originY, -20);
  // A background from the origin covers the whole window; the content top is 40 pixels down.
  auto bg = newRect(nullptr, 0, -20, 480, 360);
  bg->fill = rgb255(0, 114, 188);
  auto mark = newRect(nullptr, 0, 0, 1, 1);
  mark->fill = rgbF(1, 0, 0);
  p.frames(1);
  EXPECT_EQ(readPixel(0, 0), (Pixel{0, 114, 188, 255}));
  EXPECT_EQ(readPixel(0, 719), (Pixel{0, 114, 188, 255}));
  // The mark covers window pixels 0 to 1 across and 40 to 41 down, since (0 + 20) * 2 = 40. This
  // reads its last pixel, and the next check reads just above it.
  EXPECT_EQ(readPixel(1, 41), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(readPixel(1, 39), (Pixel{0, 114, 188, 255}));
  resizeWindow(1024, 640);
  EXPECT_DOUBLE_EQ(screenMetrics().viewableWidth, 512);
  EXPECT_DOUBLE_EQ(screenMetrics().originY, 0);
}

TEST_F(Render, ImagesTintAndClampTheirWidth) {
  auto img = newImageRect(nullptr, "sheet.png", 64, 32);
  img->x = 10, img->y = 10;
  p.frames(1);
  EXPECT_EQ(p.pixel(10 + 8, 10 + 8), (Pixel{200, 40, 40, 255}));
  // Red becomes 200 * 0.5 = 100, while green and blue are multiplied by 1 and stay at 40.
  img->fill = rgbF(0.5, 1, 1);  // multiplies the image's pixels
  p.frames(1);
  EXPECT_EQ(p.pixel(18, 18), (Pixel{100, 40, 40, 255}));
  img->setWidth(0);
  p.frames(1);
  EXPECT_EQ(p.pixel(18, 18), (Pixel{0, 0, 0, 255}));
  img->setWidth(-20);
  EXPECT_EQ(img->width(), 0);
  // A file that cannot be loaded still gives an object, of width 0, and the frame at the end of
  // the test has to cope with drawing it.
  auto missing = newImage(nullptr, "nope.png");
  EXPECT_EQ(missing->width(), 0);
  EXPECT_TRUE(p.printed("cannot load image \"nope.png\""));
  p.frames(1);
}

TEST_F(Render, AGroupIsDrawnScaledAboutItsReferencePoint) {
  auto g = newGroup();
  g->referenceX = 240, g->referenceY = 160;
  g->xScale = g->yScale = 3;
  // Scaled by 3 about (240, 160), the 10 x 10 box covers 240 to 270 across and 160 to 190 down, so
  // (268, 188) is just inside and (272, 192) just outside.
  auto r = newRect(g, 240, 160, 10, 10);  // grows right and down from the point it stays on
  r->fill = rgb255(0, 200, 0);
  p.frames(1);
  EXPECT_EQ(p.pixel(241, 161), (Pixel{0, 200, 0, 255}));
  EXPECT_EQ(p.pixel(268, 188), (Pixel{0, 200, 0, 255}));
  EXPECT_EQ(p.pixel(272, 192), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(p.pixel(238, 158), (Pixel{0, 0, 0, 255}));
}

TEST_F(Render, CapturedFrameIsAStillPictureOfTheScreen) {
  auto r = newRect(nullptr, 0, 0, 480, 320);
  r->fill = rgb255(10, 200, 30);
  p.frames(1);
  auto still = captureFrame();
  ASSERT_NE(still, nullptr);
  // The rectangle turns blue underneath, yet the next frame still shows the old colour, because
  // the captured picture is drawn above it and keeps its own pixels.
  r->fill = rgbF(0, 0, 1);
  p.frames(1);
  EXPECT_EQ(p.pixel(100, 100), (Pixel{10, 200, 30, 255}));
  still->alpha = 0.5;
  p.frames(1);
  // Half of the still over half of the blue: 10 / 2 = 5, 200 / 2 = 100, and (30 + 255) / 2 =
  // 142.5, which comes out as 142.
  EXPECT_EQ(p.pixel(100, 100), (Pixel{5, 100, 142, 255}));
}

namespace {
// Every display kind: tinted, rotated, flipped and half transparent.
void buildScene() {
  setBackground(rgb255(24, 28, 40));
  auto bg = newRect(nullptr, 0, 0, 480, 40);
  bg->fill = rgb255(0, 114, 188);

  auto plain = newImage(nullptr, "arrow.png", 10, 50);
  auto flipped = newImage(nullptr, "arrow.png", 50, 50);
  // With the anchor on the right edge, mirroring turns the image over that edge, so it extends to
  // the right from x = 50 as an unflipped image would.
  flipped->anchorX = 1, flipped->xScale = -1;  // mirrored in place
  auto rotated = newImage(nullptr, "arrow.png", 120, 66);
  rotated->anchorX = rotated->anchorY = 0.5, rotated->rotation = 45;
  auto tinted = newImageRect(nullptr, "arrow.png", 64, 32);
  tinted->x = 150, tinted->y = 50;
  tinted->fill = rgbF(1, 0.4, 0.2);
  auto ghost = newImage(nullptr, "arrow.png", 230, 50);
  ghost->alpha = 0.5;

  auto sheet = newImageSheet("sheet.png", {.frameWidth = 16, .frameHeight = 16});
  for (int f = 1; f <= 8; ++f) newImageRect(nullptr, sheet, f, 16, 16)->x = 280 + f * 18, (void)0;
  // The eight sheet images are the last children at this point, so f = 1 finds index count - 8 and
  // f = 8 the final one. Anything added to the stage between the two loops would shift these
  // indices.
  for (int f = 1; f <= 8; ++f) stage()->child(stage()->numChildren() - 9 + f)->y = 50;
  // Three frames share 300 ms, so each shows for 100 ms. Both golden tests advance by that much
  // and therefore catch sheet frame 6.
  auto sprite = newSprite(nullptr, sheet, {{"run", {5, 6, 7}, 300, 0}});
  sprite->x = 300, sprite->y = 80, sprite->xScale = sprite->yScale = 2;
  sprite->rotation = -20;
  sprite->play();
  (void)sprite;

  auto rect = newRect(nullptr, 10, 110, 60, 40);
  rect->fill = rgbF(0.9, 0.2, 0.2, 0.5);
  rect->stroke = kWhite;
  rect->strokeWidth = 2;
  auto rr = newRoundedRect(nullptr, 90, 110, 96, 64, 16);
  rr->fill = rgbF(1, 209 / 255.0, 15 / 255.0, 200 / 255.0);
  rr->stroke = rgbF(1, 209 / 255.0, 15 / 255.0);
  rr->strokeWidth = 2;
  auto circle = newCircle(nullptr, 230, 140, 25);
  circle->anchorX = circle->anchorY = 0.5;
  circle->fill = rgbF(0.2, 0.8, 0.4);
  circle->stroke = rgbF(0, 0, 0);
  circle->strokeWidth = 3;
  auto line = newLine(nullptr, 270, 110, 320, 160);
  // Appended points are given in the same coordinates as the line's two ends, not as offsets from
  // its start.
  line->append(370, 110);
  line->append(420, 160);
  line->stroke = rgbF(1, 1, 0);
  line->strokeWidth = 3;
  auto poly = newPolygon(nullptr, 10, 190, {{0, 0}, {60, 0}, {60, 30}, {30, 30}, {30, 60}, {0, 60}});
  poly->fill = rgbF(0.6, 0.3, 0.9);
  poly->stroke = kWhite;
  poly->strokeWidth = 1;
  auto open = newPolygon(nullptr, 90, 190, {{0, 60}, {20, 0}, {40, 60}, {60, 0}}, false);
  open->stroke = rgbF(0.3, 1, 1);
  open->strokeWidth = 2;

  auto group = newGroup();
  // At -90 degrees the group's +x points up, so the 50 x 10 bar covers x 200 to 210 and y 200 to
  // 250. The group's alpha fades the bar although the bar sets none itself.
  group->x = 200, group->y = 250, group->rotation = -90, group->alpha = 0.5;
  auto bar = newRect(group, 0, 0, 50, 10);
  bar->fill = rgbF(1, 0.5, 0);

  auto title = newText(nullptr, "Tessel: Äö 12", 240, 10, "BavariaRegular", 18);
  title->anchorX = 0.5;
  auto box = newTextBox(nullptr, "A boxed text wraps its words\ninside the width.", 240, 190, 200, 0, "x", 12);
  box->fill = rgbF(1, 1, 0.6);
  auto turned = newText(nullptr, "turned", 430, 250, "x", 14);
  turned->rotation = 30;
  turned->fill = rgbF(1, 0.3, 0.3, 0.5);

}
}  // namespace

TEST(Golden, SceneOfEveryKind) {
  harness::Platform p{{.width = 480, .height = 320, .resourceDir = harness::fixtureDir("platform")}};
  buildScene();
  p.advance(100);  // the sprite shows its second frame
  EXPECT_EQ(harness::findKind(Kind::Sprite).size(), 1u);
  // The static cast checks nothing at run time and relies on findKind having selected by
  // Kind::Sprite.
  EXPECT_EQ(std::static_pointer_cast<Sprite>(harness::findKind(Kind::Sprite)[0])->sheetFrame(), 6);
  EXPECT_TRUE(p.matchesGolden("platform_scene"));
}

// The same scene in a taller window: scaled by 2, letterboxed, texts rendered at the window's scale.
TEST(Golden, SceneScaledAndLetterboxed) {
  harness::Platform p{{.width = 960, .height = 720, .resourceDir = harness::fixtureDir("platform")}};
  buildScene();
  // With originY at -20 the band runs from -20 to 0 in content units, which is the top 40 pixel
  // rows of the window.
  auto band = newRect(nullptr, 0, screenMetrics().originY, 480, 20);  // the strip above the content
  band->fill = rgbF(0.3, 0.3, 0.3);
  p.advance(100);
  EXPECT_TRUE(p.matchesGolden("platform_scene_960x720"));
}

TEST_F(Render, BadNumbersDrawNothingAndDoNoHarm) {
  auto r = newRect(nullptr, 10, 10, 20, 20);
  r->x = std::nan("");
  auto huge = newRect(nullptr, 0, 0, 10, 10);
  huge->xScale = 1e30;
  auto poly = newPolygon(nullptr, 0, 0, {{0, 0}, {10, 0}, {0, 10}});
  poly->rotation = std::numeric_limits<double>::infinity();
  auto t = newText(nullptr, "x", 0, 0, "x", std::nan(""));
  EXPECT_GT(t->height(), 0);  // a bad size falls back to the default
  // A negative radius counts as 0, both when given at creation and when assigned afterwards.
  auto c = newCircle(nullptr, 100, 100, -4);
  EXPECT_EQ(c->width(), 0);
  c->radius = -4;
  EXPECT_EQ(c->width(), 0);
  // Circles whose size on screen is not a usable number of segments.
  for (double r : {1e300, std::nan("")}) newCircle(nullptr, 10, 10, 1)->radius = r;
  newCircle(nullptr, 10, 10, 1)->xScale = 1e308;
  // Texts of absurd sizes and broken UTF-8, rendered off screen.
  newText(nullptr, "big", 5000, 0, "x", 1e300);
  newTextBox(nullptr, "wide box", 5000, 0, 1e300, 0, "x", 12);
  EXPECT_EQ(newTextBox(nullptr, "nan box", 5000, 0, std::nan(""), std::nan(""), "x", 12)->boxWidth(), 0);
  // The bytes ff and fe cannot occur in UTF-8, and the final c3 opens a two-byte character whose
  // second byte is absent.
  auto broken = newText(nullptr, "\xff\xfe bad \xc3", 5000, 0, "x", 12);
  EXPECT_GE(broken->width(), 0);
  p.frames(2);
  // This point lies in the box from 10 to 30 that the first rectangle would fill if its x were a
  // number, so black shows it was left out.
  EXPECT_EQ(p.pixel(20, 20), (Pixel{0, 0, 0, 255}));
}

namespace {
// A group's images go through a direct path for runs of unrotated images of one texture; sprites
// of the same frames go through the general one. Both must draw the same pixels in every case.
struct RunCase {
  const char* name;
  // It takes the base type so that one change can be applied to an image and to a sprite alike.
  std::function<void(DisplayObject&, int)> set;  // the i-th object of the scene
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunCase. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// The index lets one case mix several states within a run: fading by i % 10 gives alphas from 0 to
// 0.9, and hiding by i % 3 gives invisible, fully clear and plain objects in turn.
const RunCase kRunCases[] = {
    {"fractional places", [](DisplayObject&, int) {}},
    {"mirrored across", [](DisplayObject& o, int) { o.xScale = -1; }},
    {"mirrored down and stretched", [](DisplayObject& o, int) { o.yScale = -1.5; }},
    {"mirrored both ways about the centre",
     [](DisplayObject& o, int) { o.xScale = o.yScale = -1.25, o.anchorX = o.anchorY = 0.5; }},
    {"tinted and faded", [](DisplayObject& o, int i) { o.fill = rgbF(1, 0.5, 0.25, 0.75), o.alpha = 0.1 * (i % 10); }},
    {"hidden and clear", [](DisplayObject& o, int i) { o.visible = i % 3 != 0, o.alpha = i % 3 == 1 ? 0 : 1; }},
    {"not finite", [](DisplayObject& o, int i) {
       // The four remainders leave none of the forty objects with finite values throughout. The
       // rectangle that scene adds is not passed to set, so the frame still has something lit.
       if (i % 4 == 0) o.x = std::nan("");
       if (i % 4 == 1) o.yScale = std::numeric_limits<double>::infinity();
       if (i % 4 == 2) o.y = -std::numeric_limits<double>::infinity();
       if (i % 4 == 3) o.anchorX = std::nan("");
     }},
    {"far away and flat", [](DisplayObject& o, int i) {
       if (i % 3 == 0) o.x = 1e8;
       if (i % 3 == 1) o.xScale = 0;
       if (i % 3 == 2) o.yScale = 1e-9;
     }},
};

// The parameter pairs a case with a renderer name. A test calls scene twice on the one platform,
// first for images and then for sprites, and compares the two results.
class ImageRuns : public ::testing::TestWithParam<std::tuple<RunCase, const char*>> {
 protected:
  // GetParam can be used in a member initialiser because GoogleTest sets the parameter before it
  // constructs the fixture.
  harness::Platform p{{.width = 480, .height = 320, .resourceDir = harness::fixtureDir("platform"),
                       .renderer = std::get<1>(GetParam())}};

  // The frame as drawn, with what the renderer counted.
  std::vector<Pixel> frame(DrawStats& stats) {
    p.frames(1);
    stats = drawStats();
    std::vector<Pixel> px;
    // Pixels are stored row by row, so index i is x = i % 480, y = i / 480, and two frames can be
    // compared index by index.
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 480; ++x) px.push_back(readPixel(x, y));
    return px;
  }

  // Forty objects of a case in a group under an upright fractional transform, images or sprites,
  // alternating between two sheets in runs, with a rectangle and a rotated image among them.
  std::vector<Pixel> scene(bool sprites, DrawStats& stats) {
    // Without this the second call would draw on top of the objects left by the first.
    resetStage();
    auto a = newImageSheet("sheet.png", {.frameWidth = 16, .frameHeight = 16});
    auto b = newImageSheet("arrow.png", {.frameWidth = 8, .frameHeight = 8});
    auto g = newGroup();
    g->x = 7.25, g->y = 3.5, g->xScale = 1.25, g->yScale = 1.125;
    for (int i = 0; i < 40; ++i) {
      // The sheet changes after every seven objects, so 0 to 6 use the first, 7 to 13 the second,
      // and the forty objects form six runs, the last with five.
      const auto& sheet = (i / 7) % 2 ? b : a;
      const int frame = 1 + i % 4;
      DisplayObjectPtr o;
      // The sprite has a single frame and so cannot move on while the frame runs. The image is
      // given that frame's own size, which keeps both kinds equally large.
      if (sprites) o = newSprite(g, sheet, {{"still", {frame}, 0, 0}});
      else o = newImageRect(g, sheet, frame, sheet->frame(frame).width, sheet->frame(frame).height);
      o->x = 10.3 + (i % 8) * 41.7, o->y = 12.6 + (i / 8) * 47.9;
      // The case runs after the grid position is set, so it can replace x or y, and before the
      // rotation below, which therefore holds in each case.
      std::get<0>(GetParam()).set(*o, i);
      // Object 17 falls inside the run 14 to 20 and the rectangle follows object 23 inside the run
      // 21 to 27, so both interrupt a run midway rather than at a change of sheet.
      if (i == 17) o->rotation = 30;
      if (i == 23) newRect(g, 200, 100, 30, 20)->fill = rgbF(0.2, 0.6, 0.9);
    }
    return frame(stats);
  }
};
}  // namespace

TEST_P(ImageRuns, DrawAsSpritesOfTheSameFrames) {
  if (!p.started()) GTEST_SKIP() << "no " << std::get<1>(GetParam()) << " renderer on this machine";
  DrawStats imageStats, spriteStats;
  const auto images = scene(false, imageStats);
  const auto sprites = scene(true, spriteStats);
  // Equal counts show that both paths leave out the same objects and split their draw calls at the
  // same places, which equal pixels alone would not prove.
  EXPECT_EQ(imageStats.quads, spriteStats.quads);
  EXPECT_EQ(imageStats.objects, spriteStats.objects);
  EXPECT_EQ(imageStats.drawCalls, spriteStats.drawCalls);
  // Differences are counted and checked once, since a check per pixel could report up to 153600
  // failures.
  int differ = 0, lit = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    differ += !(images[i] == sprites[i]);
    lit += !(images[i] == Pixel{0, 0, 0, 255});
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 0);  // the scene draws something
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageRuns,
                         ::testing::Combine(::testing::ValuesIn(kRunCases), ::testing::Values("", "opengl")),
                         [](const auto& info) {
                           // Each case runs once per renderer, so the suffix keeps the test names
                           // unique.
                           std::string n = std::string(std::get<0>(info.param).name) +
                                           (*std::get<1>(info.param) ? "_opengl" : "_software");
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "mirrored across" becomes "mirrored_across_software". The cast is
                           // needed because isalnum is undefined for negative char values.
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });
