// Wrapping a loc around a world: locs run 1..n, so loc 0 is n and loc n + 1 is 1.
#pragma once
#include <cmath>
#include <type_traits>

namespace tessel {

// Wraps a loc into 1..n by whole widths, as often as needed (a fractional loc into [1, n + 1)).
// n <= 0, and a loc that is not finite, leave the loc as it is.
template <class T>
constexpr T wrapLoc(T loc, std::type_identity_t<T> n) {
  if (!(n > 0)) return loc;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(loc)) return loc;
    return loc - n * std::floor((loc - 1) / n);
  } else {
    T r = (loc - 1) % n;
    if (r < 0) r += n;
    return r + 1;
  }
}

}  // namespace tessel
