/*
 * Checks that random stays within inclusive bounds, reaches both ends and repeats its sequence
 * after the same seed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/random.hpp"
#include "support/harness.hpp"

using namespace platform;

TEST(Random, RangeAndSeed) {
  harness::Platform p;
  seedRandom(42);
  std::vector<int> first;
  bool seenLow = false, seenHigh = false;
  for (int i = 0; i < 200; ++i) {
    int v = random(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 2);
    seenLow |= v == -2;
    seenHigh |= v == 2;
    if (i < 5) first.push_back(v);
  }
  EXPECT_TRUE(seenLow && seenHigh);
  seedRandom(42);
  for (int v : first) EXPECT_EQ(random(-2, 2), v);
  EXPECT_EQ(random(7, 7), 7);
  // Reversed bounds give the first argument and leave a console line.
  EXPECT_EQ(random(5, 3), 5);
  EXPECT_TRUE(p.printed("random(5, 3)"));
}
