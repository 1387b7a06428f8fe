/*
 * Checks how numbers turn into console text and where printed lines go. Lines are followed first
 * to a sink the test sets itself, then to the bounded capture of the harness platform.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "support/harness.hpp"

TEST(Console, NumbersPrintLikeTheConsole) {
  struct Case { double v; const char* text; };
  // Negative zero loses its sign, the long fraction is cut to 14 significant digits, and 1e20,
  // which would need 21, takes exponent form.
  const Case cases[] = {{3, "3"}, {3.0, "3"}, {-0.0, "0"}, {-20, "-20"}, {0.5, "0.5"},
                        {-13.333333333333334, "-13.333333333333"}, {1e20, "1e+20"}};
  for (const auto& c : cases) EXPECT_EQ(platform::fmtNum(c.v), c.text) << c.v;
}

TEST(Console, SinkSeesEveryLine) {
  std::vector<std::string> lines;
  platform::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  platform::print("one");
  platform::print("two");
  // The sink refers to the local vector, so it must be cleared before the test returns.
  platform::setConsoleSink(nullptr);
  platform::print("three");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

// A long run's capture keeps its newest lines only; a test reading its own recent lines sees them.
TEST(Console, TheTestCaptureKeepsTheNewestLines) {
  harness::Platform p;
  const std::size_t cap = harness::Platform::kConsoleLines;
  struct Case { std::size_t printed; std::string first, last; };
  const Case cases[] = {{3, "line 1", "line 3"}, {cap, "line 1", "line " + std::to_string(cap)},
                        {cap + 5, "line 6", "line " + std::to_string(cap + 5)}};
  for (const auto& c : cases) {
    // Each case counts from an empty capture, or the previous case's lines would still fill it.
    p.clearConsole();
    for (std::size_t i = 1; i <= c.printed; ++i) platform::print("line " + std::to_string(i));
    ASSERT_EQ(p.console().size(), std::min(c.printed, cap)) << c.printed;
    EXPECT_EQ(p.console().front(), c.first) << c.printed;
    EXPECT_EQ(p.console().back(), c.last) << c.printed;
    EXPECT_TRUE(p.printed(c.last)) << c.printed;
  }
}
