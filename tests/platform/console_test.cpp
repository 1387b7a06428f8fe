/*
 * Checks how numbers become console text and that an installed sink receives printed lines until
 * it is taken away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.hpp"

TEST(Console, NumbersPrintLikeTheConsole) {
  struct Case { double v; const char* text; };
  // Fourteen significant digits give these texts: -13.333333333333334 keeps twelve decimals, and
  // negative zero loses its sign.
  const Case cases[] = {{3, "3"}, {3.0, "3"}, {-0.0, "0"}, {-20, "-20"}, {0.5, "0.5"},
                        {-13.333333333333334, "-13.333333333333"}, {1e20, "1e+20"}};
  for (const auto& c : cases) EXPECT_EQ(platform::fmtNum(c.v), c.text) << c.v;
}

TEST(Console, SinkSeesEveryLine) {
  std::vector<std::string> lines;
  platform::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  platform::print("one");
  platform::print("two");
  platform::setConsoleSink(nullptr);
  platform::print("three");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}
