// Start-up of the game, the screen metrics every scene places its objects with, and the
// registration of the game's scenes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct Metrics {
  double originX = 0, originY = 0;
  double screenWidth = 480, screenHeight = 320;
  double maximumX = 480, maximumY = 320;
  double overflowWidth = 0, overflowHeight = 0;
};

// The eight values from the content size, the screen origin and the window's pixel size.
Metrics computeMetrics(double contentWidth, double contentHeight, double originX, double originY,
                       int pixelWidth, int pixelHeight);
// The values computed at start-up.
const Metrics& metrics();
// "originX originY screenWidth screenHeight maximumX maximumY overflowWidth overflowHeight".
std::string metricsLine(const Metrics& m);

// Registers the scenes whose modules exist.
void registerScenes();

// Start-up on a running platform: random seed, display defaults, metrics and their console
// line, the font diagnostic, purging on scene change, then the title scene "menu".
void startUp();

}  // namespace game
