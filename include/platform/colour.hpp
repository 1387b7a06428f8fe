// Colours: float channels from 0 to 1. Callers say which scale they give.
#pragma once

namespace platform {

// A colour of float channels 0..1, alpha last; white and opaque by default.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;  // channel by channel, exactly
};

// Channels as fractions 0..1, clamped.
Color rgbF(double r, double g, double b, double a = 1.0);
// Channels on the 0..255 scale, clamped.
Color rgb255(double r, double g, double b, double a = 255.0);

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kClear{0, 0, 0, 0};

}  // namespace platform
