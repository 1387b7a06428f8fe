/*
 * Both scales meet in rgbF, which clamps each channel: 300 on the 255 scale becomes about 1.18 and
 * then 1.
 */
#include "platform/colour.hpp"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
float clampUnit(double v) {
  if (!(v > 0)) return 0.0f;  // also NaN
  return v >= 1 ? 1.0f : static_cast<float>(v);
}
}  // namespace

Color rgbF(double r, double g, double b, double a) {
  return {clampUnit(r), clampUnit(g), clampUnit(b), clampUnit(a)};
}

Color rgb255(double r, double g, double b, double a) {
  return rgbF(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

}  // namespace platform
