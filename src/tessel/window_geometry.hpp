// Size and anchor of a layer's window of drawn tiles for a covered area.
#pragma once
#include "tessel/state.hpp"

namespace tessel {

struct WindowGeometry {
  int rectsWidth = 0, rectsHeight = 0;
  int rectsOffsetX = 0, rectsOffsetY = 0;
  double anchorX = 0, anchorY = 0;
  bool ok = false;  // false when the sizes were unusable (no window)
};

// Most cells a layer's window may hold; a tiny layer scale must not make millions of cells.
inline constexpr long kMaxWindowCells = 65536;

// w, h: the covered area (displayWidth, displayHeight); t, u: the drawn cell size;
// origin: the screen origin; rot: the rotation offsets (0 without a rotation margin).
WindowGeometry windowGeometry(double w, double h, double t, double u, double originX,
                              double originY, const Margins& m, double rotX = 0, double rotY = 0);

}  // namespace tessel
