/*
 * Derives the screen values that scenes lay out their objects with, and keeps one measured set
 * that metrics() hands out by reference.
 */
#include "game/metrics.hpp"

#include <cmath>

#include "platform/console.hpp"
#include "platform/renderer.hpp"

namespace game {

namespace {

// The module's state: the metrics measured at start-up.
Metrics& state() {
  static Metrics m;
  return m;
}

}  // namespace

// With content 480 wide, originX -44 and 1136 pixels, screenWidth is 480 + 44 = 524, maximumX 524
// + 44 = 568 and overflowWidth 1136 - 2 * 480 = 176.
Metrics computeMetrics(double contentWidth, double contentHeight, double originX, double originY,
                       int pixelWidth, int pixelHeight) {
  Metrics m;
  m.originX = originX;
  m.screenWidth = contentWidth - originX;
  m.originY = originY;
  m.screenHeight = contentHeight - originY;
  // Device pixels modulo content units, as whole pixels.
  m.overflowWidth = contentWidth > 0 ? std::fmod(static_cast<double>(pixelWidth), contentWidth) : 0;
  // std::fmod by 0 would give NaN, hence the 0 for an empty content size.
  m.overflowHeight = contentHeight > 0 ? std::fmod(static_cast<double>(pixelHeight), contentHeight) : 0;
  m.maximumX = m.screenWidth + std::fabs(originX);
  m.maximumY = m.screenHeight + std::fabs(originY);
  return m;
}

const Metrics& metrics() { return state(); }

// Until this runs, metrics() gives the defaults of 480 by 320. The same object is overwritten, so
// references taken earlier see the new values.
const Metrics& measureMetrics() {
  const platform::ScreenMetrics& sm = platform::screenMetrics();
  state() = computeMetrics(sm.contentWidth, sm.contentHeight, sm.originX, sm.originY, sm.pixelWidth,
                           sm.pixelHeight);
  return state();
}

std::string metricsLine(const Metrics& m) {
  using platform::fmtNum;
  return fmtNum(m.originX) + " " + fmtNum(m.originY) + " " + fmtNum(m.screenWidth) + " " +
         fmtNum(m.screenHeight) + " " + fmtNum(m.maximumX) + " " + fmtNum(m.maximumY) + " " +
         fmtNum(m.overflowWidth) + " " + fmtNum(m.overflowHeight);
}

}  // namespace game
