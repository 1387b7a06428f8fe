// Reading a kind from the catalogue: the frames of its sequences and the values of its rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/unit.hpp"
#include "platform/console.hpp"

namespace {

using unit::CatalogueRow;
using unit::CatalogueValue;

// Collects console lines for as long as it lives. The sink holds a pointer to this object, so a
// capture must not be copied or moved while it is installed. The destructor sets the sink to null
// and does not put an earlier one back, so captures must not be nested.
struct ConsoleCapture {
  std::vector<std::string> lines;
  ConsoleCapture() {
    // Each line is copied into a string, so the list does not depend on how long the viewed text
    // lives.
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~ConsoleCapture() { platform::setConsoleSink(nullptr); }
  bool has(std::string_view part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// A complete row for tests to change one column at a time. Its sheet has 4 x 2 = 8 frames and it
// has no damage sheet. One block column holds a real and the other an integer, so both stored
// forms are read into the kind's fractional values.
CatalogueRow kindRow() {
  return CatalogueRow{{"id", std::int64_t{7}},
                      {"name", std::string("Archer")},
                      {"attack", std::int64_t{3}},
                      {"defense", std::int64_t{1}},
                      {"agility", std::int64_t{10}},
                      {"max_hp", std::int64_t{8}},
                      {"block_percent", 5.5},
                      {"magic_block_percent", std::int64_t{2}},
                      {"reward_hearts", std::int64_t{1}},
                      {"reward_exp", std::int64_t{12}},
                      {"spritesheet", std::string("images/archer_sheet.png")},
                      {"spritesheet_width", std::int64_t{32}},
                      {"spritesheet_height", std::int64_t{48}},
                      {"spritesheet_width_frames", std::int64_t{4}},
                      {"spritesheet_height_frames", std::int64_t{2}},
                      {"dmg_spritesheet", std::monostate{}},
                      {"dmg_spritesheet_width", std::monostate{}},
                      {"dmg_spritesheet_height", std::monostate{}},
                      {"dmg_spritesheet_width_frames", std::monostate{}},
                      {"dmg_spritesheet_height_frames", std::monostate{}}};
}

// Builds a sequence row whose unit_id matches the id of kindRow(). The flag is taken as a raw
// catalogue value, so a caller can also store NULL or a real in it.
CatalogueRow animRow(std::string name, std::string frames, CatalogueValue isDmg) {
  return CatalogueRow{{"unit_id", std::int64_t{7}},     {"name", std::move(name)},
                      {"frames", std::move(frames)},    {"time", std::int64_t{400}},
                      {"loop_count", std::int64_t{1}}, {"is_dmg_animation", std::move(isDmg)}};
}

// Digits are never joined into a larger number: "10" is frame 1 followed by frame 0, and "a1b" is
// frame 1 alone because other characters are skipped. A sequence written this way can therefore
// name no frame above 9.
TEST(UnitFrames, EveryDigitIsOneFrame) {
  struct Case {
    const char* text;
    std::vector<int> frames;
  } cases[] = {
      {"1,2,3,4", {1, 2, 3, 4}}, {"1234", {1, 2, 3, 4}}, {"12", {1, 2}},
      {"10", {1, 0}},            {"a1b", {1}},           {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(unit::framesFromText(c.text), c.frames) << c.text;
}

// Frames count from 1, so this sheet accepts 1 to 8. "10" is read as 1 and 0 and keeps only 1, and
// "1,9,8" keeps 1 and 8 in their order. "hurt" has nothing but frame 0, so it ends up empty and
// only two of the three sequences remain.
TEST(UnitFrames, FramesOutsideTheSheetAreDroppedAndEmptySequencesLeftOut) {
  ConsoleCapture con;
  // The sheet holds 4 x 2 = 8 frames.
  unit::Kind k = unit::kindFromRows(
      kindRow(), {animRow("wait", "10", std::int64_t{0}), animRow("attack", "1,9,8", std::int64_t{0}),
                  animRow("hurt", "0", std::int64_t{0})});
  ASSERT_EQ(k.sequences.size(), 2u);
  EXPECT_EQ(k.sequences[0].name, "wait");
  EXPECT_EQ(k.sequences[0].frames, std::vector<int>{1});
  EXPECT_EQ(k.sequences[1].frames, (std::vector<int>{1, 8}));
  EXPECT_TRUE(con.has("drops frames outside the sheet of 8 frames: 0"));
  EXPECT_TRUE(con.has("drops frames outside the sheet of 8 frames: 9"));
  EXPECT_TRUE(con.has("\"hurt\" has no frames and is left out"));
}

TEST(UnitCatalogueRows, DamageFlagSortsSequences) {
  // Only a stored 0 is an own sequence; NULL and any other value belong to the damage effect.
  struct Case {
    CatalogueValue flag;
    // True when the sequence belongs in the stack's own list. A real 0.0 counts as zero just as
    // the integer does.
    bool own;
  } cases[] = {{std::int64_t{0}, true}, {std::int64_t{1}, false}, {std::monostate{}, false},
               {std::int64_t{-3}, false}, {0.0, true}};
  for (const auto& c : cases) {
    CatalogueRow row = kindRow();
    // Frames 1 to 4 fit both this 4 x 1 damage sheet and the 8 frame sheet of the stack, so the
    // flag alone decides which list gets the sequence.
    row["dmg_spritesheet"] = std::string("images/slash.png");
    for (const char* col : {"dmg_spritesheet_width", "dmg_spritesheet_height"}) row[col] = std::int64_t{32};
    row["dmg_spritesheet_width_frames"] = std::int64_t{4};
    row["dmg_spritesheet_height_frames"] = std::int64_t{1};
    unit::Kind k = unit::kindFromRows(row, {animRow("attack", "1234", c.flag)});
    EXPECT_EQ(k.sequences.size(), c.own ? 1u : 0u);
    EXPECT_EQ(k.dmgSequences.size(), c.own ? 0u : 1u);
  }
}

// The text "nil" means the same as NULL here. The size columns stay NULL in all three cases, so
// only the path column decides whether the kind has a damage sheet.
TEST(UnitCatalogueRows, DamageSheetIsAbsentForNullAndNil) {
  struct Case {
    CatalogueValue sheet;
    bool has;
  } cases[] = {{std::monostate{}, false}, {std::string("nil"), false},
               {std::string("images/fire_burst.png"), true}};
  for (const auto& c : cases) {
    CatalogueRow row = kindRow();
    row["dmg_spritesheet"] = c.sheet;
    unit::Kind k = unit::kindFromRows(row, {});
    EXPECT_EQ(k.dmgSheet.has_value(), c.has);
  }
}

// A kind read without any sequence rows still counts as found. The frame count is derived from the
// two sheet columns, 4 x 2 = 8.
TEST(UnitCatalogueRows, StatisticsAndSheet) {
  unit::Kind k = unit::kindFromRows(kindRow(), {});
  EXPECT_TRUE(k.found);
  EXPECT_EQ(k.id, 7);
  EXPECT_EQ(k.name, "Archer");
  EXPECT_EQ(k.maxHP, 8);
  EXPECT_EQ(k.atk, 3);
  EXPECT_EQ(k.def, 1);
  EXPECT_EQ(k.agi, 10);
  EXPECT_DOUBLE_EQ(k.block, 5.5);
  EXPECT_DOUBLE_EQ(k.mblock, 2);
  EXPECT_EQ(k.hearts, 1);
  EXPECT_EQ(k.rewardXP, 12);
  EXPECT_EQ(k.sheet.frameWidth, 32);
  EXPECT_EQ(k.sheet.frameHeight, 48);
  EXPECT_EQ(k.sheet.frameCount(), 8);
}

TEST(UnitCatalogueRows, LowMaxHpAndNullStatisticsAreReadSafelyWithOneLine) {
  ConsoleCapture con;
  CatalogueRow row = kindRow();
  // Hit points have a lower limit of 1, whereas a NULL statistic becomes 0. Both kinds of
  // correction have to appear in the same console line.
  row["max_hp"] = std::int64_t{0};
  row["defense"] = std::monostate{};
  row["agility"] = std::monostate{};
  unit::Kind k = unit::kindFromRows(row, {});
  EXPECT_EQ(k.maxHP, 1);
  EXPECT_EQ(k.def, 0);
  EXPECT_EQ(k.agi, 0);
  int reports = 0;
  // The search from position 0 picks only lines that begin with the kind's name. The checks inside
  // would pass unnoticed if no line matched, so the count after the loop has to be exactly 1.
  for (const auto& l : con.lines)
    if (l.rfind("Unit Archer:", 0) == 0) {
      ++reports;
      EXPECT_NE(l.find("max_hp 0 read as 1"), std::string::npos) << l;
      EXPECT_NE(l.find("NULL read as 0: defense agility"), std::string::npos) << l;
    }
  EXPECT_EQ(reports, 1);
}

}  // namespace
