// Drawing the display tree, screen metrics, pixels and fonts.
//
// The 480 x 320 content area is scaled uniformly to fit the window, left-aligned horizontally
// and centred vertically. Content x, y maps to window pixel (x * scale, (y - originY) * scale).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/colour.hpp"
#include "platform/display.hpp"

namespace platform {

inline constexpr double kContentWidth = 480;
inline constexpr double kContentHeight = 320;

// How the 480 x 320 content maps onto the window: scaled by the smaller of the two ratios, extra
// height split above and below, extra width on the right.
struct ScreenMetrics {
  double contentWidth = kContentWidth, contentHeight = kContentHeight;  // always 480 x 320
  double scale = 1;                 // window pixels per content unit
  double originX = 0, originY = 0;  // content coordinates of the window's top-left (<= 0)
  double viewableWidth = kContentWidth, viewableHeight = kContentHeight;  // window in content units
  int pixelWidth = 480, pixelHeight = 320;  // the window's size in pixels
};

// The metrics of a window of that many pixels; a size below 1 is taken as 1.
ScreenMetrics computeMetrics(int pixelWidth, int pixelHeight);
const ScreenMetrics& screenMetrics();  // of the current window

// Face name -> TTF file. The default asks the font registry (system.hpp fontFileFor), which the
// runtime fills from the resource directory's font faces list at start-up.
using FontResolver = std::function<std::string(std::string_view face)>;
void setFontResolver(FontResolver resolver);  // nullptr restores the default
std::string resolveFont(std::string_view face);
// Size of a single line in content units at the current scale; a size not above 0 is 12, and (0, 0)
// when no font opens.
Point measureText(std::string_view text, std::string_view face, double size);

// Colour drawn behind the content (black again at every runtime start).
void setBackground(Color c);

// Reads one window pixel of the last drawn frame (0 when outside). With a window the tree is drawn
// once more and read back, once per frame.
struct Pixel {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Pixel&) const = default;  // every channel alike
};
Pixel readPixel(int px, int py);  // window pixels; all 0 outside the frame or without one
// The window pixel under a content point (all 0 outside the frame).
Pixel readContentPixel(double cx, double cy);
// Saves the last drawn frame as PNG. False with a console line on failure.
bool saveScreenshot(const std::string& path);

// Draws the tree as it stands now and returns it as a still picture covering the window,
// placed at the screen origin, on top of the stage (nullptr without a renderer).
ImagePtr captureFrame(const GroupPtr& parent = nullptr);

// Texture memory in use is counted by system.hpp (textureMemory).
// Forget cached image files (tests that rewrite images).
void clearImageCache();

// SDL's name of the renderer in use ("software", "opengl", ...); empty without one.
std::string rendererName();

// Draw statistics of the last frame.
struct DrawStats {
  int drawCalls = 0;  // batches handed to SDL
  int quads = 0;  // textured rectangles drawn
  int objects = 0;  // visible objects entered by the walk, groups included
};
const DrawStats& drawStats();  // counts of the last drawStage, zero before the first

}  // namespace platform
