// Penner's easing equations: f(t, d, b, c) = value at time t of d, from b changing by c.
#pragma once
#include <string_view>

namespace platform {

using EasingFn = double (*)(double t, double d, double b, double c);

namespace easing {
// t and d in ms; t is clamped to 0..d, and a d not above 0 gives the end value b + c.
double linear(double t, double d, double b, double c);
double inQuad(double t, double d, double b, double c);
double outQuad(double t, double d, double b, double c);
double inOutQuad(double t, double d, double b, double c);
double inExpo(double t, double d, double b, double c);
double outExpo(double t, double d, double b, double c);
double inOutExpo(double t, double d, double b, double c);
}  // namespace easing

// Exact names "linear", "inQuad", ...; an empty name is linear; an unknown one gives nullptr.
EasingFn easingByName(std::string_view name);

}  // namespace platform
