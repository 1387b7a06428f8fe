/*
 * Draws whole numbers and fractions from one shared engine, so the same seed and order of calls
 * repeat the same results.
 */
#include "platform/random.hpp"

#include <ctime>
#include <random>

#include "platform/console.hpp"

namespace platform {
namespace {
std::mt19937_64& gen() {
  // Built on first use; draws made before any seeding start from seed 1.
  static std::mt19937_64 g{1};
  return g;
}
}  // namespace

void seedRandom(std::uint64_t seed) { gen().seed(seed); }

void seedRandomFromClock() {
  seedRandom(static_cast<std::uint64_t>(std::time(nullptr)));
  (void)random(1, 100);
  (void)random(1, 100);
}

int random(int m, int n) {
  // The distribution requires m <= n; random(0) arrives as (1, 0) and gives 1.
  if (m > n) {
    print("WARNING: random(" + fmtNum(m) + ", " + fmtNum(n) + "): empty range, giving " + fmtNum(m));
    return m;
  }
  std::uniform_int_distribution<long long> d(m, n);
  return static_cast<int>(d(gen()));
}

int random(int n) { return random(1, n); }

double randomFraction() {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  return d(gen());
}

}  // namespace platform
