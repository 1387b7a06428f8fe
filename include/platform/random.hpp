// The one random generator of the run.
#pragma once
#include <cstdint>

namespace platform {

// Restarts the sequence: the same seed gives the same numbers (1 before any seeding).
void seedRandom(std::uint64_t seed);
// Start-up seeding: the clock in whole seconds, then two draws thrown away.
void seedRandomFromClock();
// Uniform whole number in [m, n], both ends included. m > n prints a line and returns m.
int random(int m, int n);
// Uniform whole number in [1, n].
int random(int n);
// Uniform in [0, 1).
double randomFraction();

}  // namespace platform
