// Developer tools, the boss stub and the spare fighter sheet.
#include <functional>

#include "game/api.hpp"
#include "game/debug_tools.hpp"
#include "game/fighter_sheet2.hpp"
#include "game/performance.hpp"
#include "game/performance_inspect.hpp"
#include "platform/console.hpp"
#include "platform/runtime.hpp"
#include "platform/system.hpp"
#include "support/harness.hpp"

namespace {

using namespace debug_tools;

// Checks helpers that need little or no game state. Dynamic values are built by hand and printed
// either on one line by dir() or as indented lines by tprint(), whose output the Console fixture
// captures. The performance meter is tested first as a pure text function and then live, frame by
// frame, on a test platform. The last two tests make sure that the boss calls never run their
// callback and that the sheet's frames fit without overlapping.
TEST(DebugTools, DirWritesOneLine) {
  auto record = newTable();
  record->set("a", "b");
  auto nested = newTable();
  nested->set("inner", newList({1, true}));
  // An entry with a nil value is kept and printed. Entries come out in the order they were set,
  // with text keys in quoted brackets and numbers bare.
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

// A table met again on the path that leads to it is printed as {...}. Here `a` holds `b`, which
// points back to `a` and to itself, so both inner references are cut short.
TEST(DebugTools, DirStopsAtATableInsideItself) {
  auto a = newTable(), b = newTable();
  a->set("b", b);
  b->set("a", a);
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
  // The sink refers to this fixture's `lines`, so it must be gone before the fixture is destroyed.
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
  // The second argument is the starting depth. At 10 the limit is already reached, so nothing is
  // printed, and a null table is silent too.
  tprint(t, 10);
  tprint(nullptr);
  EXPECT_TRUE(lines.empty());
}

// Twelve tables are nested but ten lines come out. The last is at depth 9, and two spaces per
// level make its indent 18.
TEST_F(Console, TprintListsTenLevels) {
  auto top = newTable();
  auto cur = top;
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
  // A table that holds itself would never be released, so its entries are cleared by hand.
  loop->entries.clear();
}

// Figures are cut, not rounded: 12345678 bytes give 12.34 and not 12.35, 1023 bytes are 0 Kb, and
// 1000 / 33.3 = 30.03 shows as 30. `last` carries the frame rate from one call to the next.
TEST(Performance, MeterText) {
  struct Case {
    double interval;
    long texture, program;
    std::string text;
  } cases[] = {
      {20, 12345678, 2048, "FPS:50 TextureMem:12.34 Mb ProgramMem:2 Kb"},
      {33.3, 12300000, 1023, "FPS:30 TextureMem:12.3 Mb ProgramMem:0 Kb"},
      {1000, 0, 10 * 1024 + 1, "FPS:1 TextureMem:0 Mb ProgramMem:10 Kb"},
  };
  long last = 0;
  for (const auto& c : cases) EXPECT_EQ(performance::meterText(c.interval, c.texture, c.program, last), c.text);
  // No time between two updates: the last figure stands.
  last = 42;
  EXPECT_EQ(performance::meterText(0, 0, 0, last).rfind("FPS:42 ", 0), 0u);
  EXPECT_EQ(performance::meterText(-5, 0, 0, last).rfind("FPS:42 ", 0), 0u);
}

TEST(Performance, TheMeterUpdatesEveryFrameUntilTapped) {
  harness::Platform app;
  // The meter's state is global to the module, so it is cleared before this test and again after
  // it.
  performance::reset();
  performance::newPerformanceMeter();
  const platform::TextPtr meter = performance::meter();
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->text(), "00 00.00 000");
  EXPECT_EQ(meter->x, 240);
  EXPECT_EQ(meter->y, 10);
  app.frames(2);
  // One frame of 1000/30 ms: 29 after the cut, as the clock's sum rounds.
  EXPECT_TRUE(meter->text().rfind("FPS:29 TextureMem:", 0) == 0 || meter->text().rfind("FPS:30 TextureMem:", 0) == 0)
      << meter->text();
  EXPECT_NE(meter->text().find(" Kb"), std::string::npos);
  // A newer object lands above the meter on the stage; the next frame has to lift the meter over
  // it.
  auto other = platform::newRect(nullptr, 0, 0, 10, 10);
  app.frames(1);
  EXPECT_EQ(platform::stage()->children().back(), meter);  // brought to the front
  const platform::Bounds b = meter->contentBounds();
  app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  EXPECT_FALSE(performance::updating());
  // A marker text: any update during the three stopped frames would overwrite it.
  meter->setText("stopped");
  app.frames(3);
  EXPECT_EQ(meter->text(), "stopped");
  app.tap(b.xMin + 4, (b.yMin + b.yMax) / 2);
  EXPECT_TRUE(performance::updating());
  app.frames(1);
  // Measured from the update before the stop: four frames.
  EXPECT_EQ(meter->text().rfind("FPS:7 ", 0), 0u) << meter->text();
  performance::reset();
  platform::resetStage();
}

TEST(BossStub, EveryOperationDoesNothing) {
  int called = 0;
  std::function<void()> callback = [&called] { ++called; };
  // Checked at compile time: the call has no result that a caller could come to depend on.
  static_assert(std::is_void_v<decltype(api::getBoss(1))>);
  api::getBoss(1);
  api::getBoss(std::string("x"));
  api::getBosses({});
  api::save({}, callback);
  api::save(3.5, nullptr);
  api::getBossHealth(-1);
  api::takeDamage(100, 7);
  EXPECT_EQ(called, 0);
}

TEST(FighterSheet2, FramesAndNames) {
  const auto& sheet = fighter_sheet2::getSheet();
  ASSERT_EQ(sheet.frames.size(), 4u);
  EXPECT_EQ(sheet.sheetContentWidth, 134);
  EXPECT_EQ(sheet.sheetContentHeight, 134);
  // The frames run from the bottom right corner to the top left. Two frames of 64 with a border of
  // 2 before, between and after them make 134.
  const double corners[4][2] = {{68, 68}, {68, 2}, {2, 68}, {2, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& f = sheet.frames[i];
    EXPECT_EQ(f.x, corners[i][0]);
    EXPECT_EQ(f.y, corners[i][1]);
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(f.height, 64);
    EXPECT_LE(f.x + f.width + 2, 134);
    EXPECT_LE(f.y + f.height + 2, 134);
    for (std::size_t j = 0; j < i; ++j) {
      const auto& g = sheet.frames[j];
      // Two frames are apart if one ends before the other begins on either axis; touching edges
      // are allowed.
      EXPECT_TRUE(f.x + f.width <= g.x || g.x + g.width <= f.x || f.y + f.height <= g.y || g.y + g.height <= f.y);
    }
  }
  // Frame numbers start at 1, unlike the positions in `frames`. Names must match exactly,
  // including case, and an unknown one gives no value.
  struct Case {
    const char* name;
    std::optional<int> frame;
  } cases[] = {{"fighter1", 1}, {"fighter2", 2}, {"fighter3", 3}, {"fighter4", 4},
               {"fighter5", std::nullopt}, {"", std::nullopt}, {"Fighter3", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(fighter_sheet2::getFrameIndex(c.name), c.frame) << c.name;
}

}  // namespace
