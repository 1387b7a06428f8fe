/*
 * Turns elapsed time into an eased value: each curve reduces t and d to a progress from 0 to 1,
 * shapes that fraction, then scales it by c and offsets it by b. The functions hold no state, and
 * easingByName hands out plain pointers to them.
 */
#include "platform/easing.hpp"

#include <cmath>

namespace platform::easing {

namespace {
// A zero, negative or NaN duration counts as finished, which also keeps the division away from
// zero.
double frac(double t, double d) {
  if (!(d > 0)) return 1;
  double p = t / d;
  return p < 0 ? 0 : (p > 1 ? 1 : p);
}
}  // namespace

double linear(double t, double d, double b, double c) { return b + c * frac(t, d); }

double inQuad(double t, double d, double b, double c) {
  double p = frac(t, d);
  return b + c * p * p;
}

double outQuad(double t, double d, double b, double c) {
  double p = frac(t, d);
  return b + c * p * (2 - p);
}

double inOutQuad(double t, double d, double b, double c) {
  double p = frac(t, d);
  double f = p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p);
  return b + c * f;
}

double inExpo(double t, double d, double b, double c) {
  double p = frac(t, d);
  // The power is still about 0.001 at p = 0, so the start value is returned exactly instead.
  return p == 0 ? b : b + c * std::pow(2.0, 10 * (p - 1));
}

double outExpo(double t, double d, double b, double c) {
  double p = frac(t, d);
  return p == 1 ? b + c : b + c * (1 - std::pow(2.0, -10 * p));
}

double inOutExpo(double t, double d, double b, double c) {
  double p = frac(t, d);
  if (p == 0) return b;
  if (p == 1) return b + c;
  double q = 2 * p;
  // Both halves give 0.5 at q = 1, so the curve has no jump there.
  double f = q < 1 ? 0.5 * std::pow(2.0, 10 * (q - 1)) : 0.5 * (2 - std::pow(2.0, -10 * (q - 1)));
  return b + c * f;
}

}  // namespace platform::easing

namespace platform {

EasingFn easingByName(std::string_view name) {
  if (name.empty() || name == "linear") return &easing::linear;
  if (name == "inQuad") return &easing::inQuad;
  if (name == "outQuad") return &easing::outQuad;
  if (name == "inOutQuad") return &easing::inOutQuad;
  if (name == "inExpo") return &easing::inExpo;
  if (name == "outExpo") return &easing::outExpo;
  if (name == "inOutExpo") return &easing::inOutExpo;
  return nullptr;
}

}  // namespace platform
