/*
 * Works out how many cells cover an area and where the first one lies, from its arguments alone;
 * unusable sizes or too many cells return with ok still false.
 */
#include "tessel/window_geometry.hpp"

#include <cmath>

namespace tessel {

WindowGeometry windowGeometry(double w, double h, double t, double u, double originX,
                              double originY, const Margins& m, double rotX, double rotY) {
  WindowGeometry g;
  if (!(t > 0) || !(u > 0) || !std::isfinite(t) || !std::isfinite(u) || !std::isfinite(w) ||
      !std::isfinite(h) || w < 0 || h < 0)
    return g;
  const double qd = std::ceil(w / (2 * t));
  const double rd = std::ceil(h / (2 * u));
  const double heightD = std::ceil(h / (2 * u) + rd + 2.5);
  const double widthD = 2 * qd + 3;
  // Checked in double, before the casts, so that a huge count cannot overflow int.
  if (widthD * heightD > static_cast<double>(kMaxWindowCells)) return g;
  const int q = static_cast<int>(qd), r = static_cast<int>(rd);
  g.rectsWidth = 2 * q + 3;
  g.rectsOffsetX = q + 2;
  g.rectsHeight = static_cast<int>(heightD);
  g.rectsOffsetY = r + 1;
  // Puts column rectsOffsetX at the area's middle: w 800 and t 64 give q 7, offset 9 and, without
  // origin or margins, anchor -112; -112 + 8 * 64 is 400.
  g.anchorX = w / 2 - (q + 1) * t + originX - m.left - rotX;
  g.anchorY = h / 2 - r * u + originY - m.top - rotY;
  g.ok = true;
  return g;
}

}  // namespace tessel
