// The screen metrics every scene places its objects with, in content units.
#pragma once
#include <string>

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
// The values measured at start-up.
const Metrics& metrics();
// Measures the values from the platform's screen and keeps them for metrics().
const Metrics& measureMetrics();
// "originX originY screenWidth screenHeight maximumX maximumY overflowWidth overflowHeight".
std::string metricsLine(const Metrics& m);

}  // namespace game
