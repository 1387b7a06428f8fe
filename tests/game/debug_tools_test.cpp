// Developer tools: dir and tprint of tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/debug_tools.hpp"
#include "platform/console.hpp"

namespace {

using namespace debug_tools;

// Covers each sort of value that dir can write. Numbers, booleans and strings used as keys or
// values show the notation: string keys stand in brackets and quotes, while number keys stand
// bare, as in {1 = 2}.
TEST(DebugTools, DirWritesOneLine) {
  auto record = newTable();
  record->set("a", "b");
  auto nested = newTable();
  nested->set("inner", newList({1, true}));
  // A key set to an empty Value stays in the table: dir lists it as "2.5 = nil", after the entry
  // that was set before it.
  nested->set(2.5, Value());
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {Value(), "nil"},
      {true, "true"},
      {3, "3"},
      {0.25, "0.25"},
      {"3", "\"3\""},
      {"say \"hi\"", "\"say \"hi\"\""},
      {Function{}, "function"},
      {Userdata{}, "userdata"},
      {Thread{}, "thread"},
      {newTable(), "{}"},
      {newList({2}), "{1 = 2}"},
      {record, "{[\"a\"] = \"b\"}"},
      {nested, "{[\"inner\"] = {1 = 1, 2 = true}, 2.5 = nil}"},
  };
  for (const auto& c : cases) EXPECT_EQ(dir(c.value), c.text);
}

TEST(DebugTools, DirStopsAtATableInsideItself) {
  auto a = newTable(), b = newTable();
  a->set("b", b);
  b->set("a", a);
  // From a, dir reaches b, and b leads back both to a and to itself. Both are still being written
  // at that point, so each shows as {...}.
  b->set("self", b);
  EXPECT_EQ(dir(a), "{[\"b\"] = {[\"a\"] = {...}, [\"self\"] = {...}}}");
  // A table met twice side by side is no cycle.
  auto shared = newList({7});
  EXPECT_EQ(dir(newList({shared, shared})), "{1 = {1 = 7}, 2 = {1 = 7}}");
  a->entries.clear();  // break the cycle so the tables can go
  b->entries.clear();
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // The sink holds a pointer to this fixture, so it has to go before the fixture and its lines do.
  void TearDown() override { platform::setConsoleSink(nullptr); }
  std::vector<std::string> lines;
};

TEST_F(Console, TprintIndentsNestedTables) {
  auto t = newTable();
  t->set("name", "Archer").set(1, false);
  auto inner = newTable();
  inner->set("hp", 10);
  t->set("stats", inner);
  tprint(t);
  EXPECT_EQ(lines, (std::vector<std::string>{"name: Archer", "1: false", "stats: ", "  hp: 10"}));
  lines.clear();
  // Starting at depth 10 prints nothing even for a full table, and neither does a null table; the
  // list was cleared just before, so both calls are checked at once.
  tprint(t, 10);
  tprint(nullptr);
  EXPECT_TRUE(lines.empty());
}

TEST_F(Console, TprintListsTenLevels) {
  auto top = newTable();
  auto cur = top;
  // Twelve tables are nested but ten lines come out. The last one is at depth 9, with two spaces a
  // level, hence the 18 spaces.
  for (int i = 0; i < 12; ++i) {
    auto next = newTable();
    cur->set("level", next);
    cur = next;
  }
  tprint(top);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), std::string(18, ' ') + "level: ");
  // A cycle ends at the same depth.
  lines.clear();
  auto loop = newTable();
  loop->set("again", loop);
  tprint(loop);
  EXPECT_EQ(lines.size(), 10u);
  loop->entries.clear();
}

}  // namespace
