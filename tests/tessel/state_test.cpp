// GCC 12 with sanitizers reports variant members inside optional<PropValue> as maybe uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include "tessel/state.hpp"

using namespace tessel;

// isText() without an argument asks for the kind of value, with one it compares the content too.
// The boolean true does not match the text "true".
TEST(PropValue, TextStaysTextAndOnlyTextComparesWithTrue) {
  PropValue t("true");  // must not become the boolean
  EXPECT_TRUE(t.isText());
  EXPECT_TRUE(t.isText("true"));
  PropValue b(true);
  EXPECT_FALSE(b.isText("true"));
  EXPECT_NE(b.boolValue(), nullptr);
  PropValue n(3);
  EXPECT_EQ(n.number(), 3.0);
}

TEST(PropValue, NumbersParseWholeTextsOnly) {
  struct Case { const char* text; std::optional<double> want; };
  // Blanks around a number and a single leading sign are accepted. An empty text, a trailing unit,
  // hex, inf, nan and a value too large for a double such as 1e999 all give an empty optional.
  const Case cases[] = {{"3", 3.0},     {" 2.5 ", 2.5},       {"-1e2", -100.0}, {"+4", 4.0},
                        {"", {}},       {"abc", {}},          {"3px", {}},      {"inf", {}},
                        {"nan", {}},    {"0x10", {}},         {"1e999", {}},    {"--1", {}}};
  for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text), c.want) << c.text;
}

TEST(PropertyTable, KeepsInsertionOrderAndReplacesInPlace) {
  PropertyTable t;
  t.set("b", "1");
  t.set("a", "2");
  // Setting "b" again swaps its text for a list but leaves it in the first place, so the keys read
  // b, a.
  t.set("b", NumberList{1, 2});
  std::vector<std::string> keys;
  for (auto& [k, v] : t) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a"}));
  ASSERT_NE(t.find("b")->list(), nullptr);
  EXPECT_TRUE(t.erase("b"));
  EXPECT_FALSE(t.has("b"));
  EXPECT_EQ(t.number("a"), 2.0);
}

TEST(State, ResetRestoresStartingValues) {
  state().isoSort = 2;
  state().worldWrapX = true;
  state().mapStorage["x"] = std::make_shared<MapRecord>();
  resetState();
  EXPECT_EQ(state().isoSort, 1);
  EXPECT_FALSE(state().worldWrapX);
  EXPECT_TRUE(state().mapStorage.empty());
  // After a reset the map pointer still leads to a record, one without layers, so it can be
  // followed without a null check.
  ASSERT_NE(state().map, nullptr);
  EXPECT_TRUE(state().map->layers.empty());
  EXPECT_DOUBLE_EQ(state().frameTime, 33.333333333333336);
}
