/*
 * Checks the map characters from their sprite frames to their dialog. The first tests cover how an
 * offset picks frames from a shared sheet, how pixels become tiles and which map data makes create
 * return null. The later ones step showDialog through an NPC's keys, each looked up in a table of
 * texts, until the box closes, and feed it lines too long to lay out. The fixture's platform has
 * to exist before an NPC is made, since sprites and the console belong to it.
 */
#include <gtest/gtest.h>

#include "game/dialog_inspect.hpp"
#include "game/font.hpp"
#include "game/npc.hpp"
#include "support/harness.hpp"

namespace {

class Npc : public ::testing::Test {
 protected:
  harness::Platform app;
};

std::vector<std::string> keys(std::initializer_list<const char*> k) { return {k.begin(), k.end()}; }

}  // namespace

TEST_F(Npc, FrameOffsetsPickOneCharacterOfTheSheet) {
  struct Case {
    std::optional<int> offset;
    std::vector<int> up, down, left, right;
  };
  // Each character takes 16 frames, four for each direction in the order down, left, right, up.
  // Offset 2 therefore starts at 2 * 16 + 1 = 33, and its "up" at 45. Up and down end on their
  // first frame again. Without an offset every direction is the single frame 1.
  const Case cases[] = {
      {0, {13, 14, 15, 16, 13}, {1, 2, 3, 4, 1}, {5, 6, 7, 8}, {9, 10, 11, 12}},
      {2, {45, 46, 47, 48, 45}, {33, 34, 35, 36, 33}, {37, 38, 39, 40}, {41, 42, 43, 44}},
      {std::nullopt, {1}, {1}, {1}, {1}},
  };
  for (const auto& c : cases) {
    const auto seqs = npcSequences(c.offset);
    ASSERT_EQ(seqs.size(), 4u);
    EXPECT_EQ(seqs[0].name, "up");
    EXPECT_EQ(seqs[0].frames, c.up);
    EXPECT_EQ(seqs[1].frames, c.down);
    EXPECT_EQ(seqs[2].frames, c.left);
    EXPECT_EQ(seqs[3].frames, c.right);
    for (const auto& s : seqs) {
      EXPECT_EQ(s.time, 800);
      EXPECT_EQ(s.loopCount, 0);
    }
  }
}

TEST_F(Npc, PositionAndFootprintComeFromTheObjectInTilesOf32) {
  auto a = NPC::create("a", 64, 96, 32, 32, "1", "images/npc_sheet.png", {}, {});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->getLocX(), 2);
  EXPECT_EQ(a->getLocY(), 3);
  // The footprint counts the tiles beyond the first: 32 pixels give 0 and 64 give 1.
  EXPECT_EQ(a->getLocWidth(), 0);
  EXPECT_EQ(a->getLocHeight(), 0);
  EXPECT_FALSE(a->getSprite()->isPlaying());
  // Offset 1 skips the 16 frames of the first character; 13 is where "up" starts.
  EXPECT_EQ(a->getSprite()->sheetFrame(), 16 + 13);
  auto statue = NPC::create("s", 80, 32, 64, 64, std::nullopt, "images/statue.png", {}, {});
  ASSERT_TRUE(statue);
  // 80 / 32 = 2.5: a position between tiles is kept and not rounded.
  EXPECT_EQ(statue->getLocX(), 2.5);
  EXPECT_EQ(statue->getLocWidth(), 1);
  EXPECT_EQ(statue->getLocHeight(), 1);
  EXPECT_TRUE(app.printed("2 3"));
}

// Sheets and offsets come from map data: anything that cannot make a sprite leaves the NPC out.
TEST_F(Npc, BadSheetsOffsetsAndSizesLeaveTheNPCOut) {
  struct Case {
    const char* what;
    double w, h;
    std::optional<std::string> offset, sheet;
  };
  // Each row breaks one thing only. Offset 4 would need frames 65 to 80, and offset 0 on the
  // statue needs 16 frames where the sheet has one.
  const Case cases[] = {
      {"no sheet", 32, 32, "0", std::nullopt},
      {"escape", 32, 32, "0", "images/../gale.db"},
      {"absolute", 32, 32, "0", "/etc/passwd"},
      {"outside images", 32, 32, "0", "tilesets/tileset.png"},
      {"missing file", 32, 32, "0", "images/nobody.png"},
      {"offset text", 32, 32, "two", "images/npc_sheet.png"},
      {"offset fraction", 32, 32, "1.5", "images/npc_sheet.png"},
      {"offset past the sheet", 32, 32, "4", "images/npc_sheet.png"},
      {"offset negative", 32, 32, "-1", "images/npc_sheet.png"},
      {"zero size", 0, 32, "0", "images/npc_sheet.png"},
      {"offset on a one-frame sheet", 64, 64, "0", "images/statue.png"},
  };
  for (const auto& c : cases) {
    app.clearConsole();
    EXPECT_FALSE(NPC::create("x", 32, 32, c.w, c.h, c.offset, c.sheet, {}, {})) << c.what;
    EXPECT_TRUE(app.printed("left out")) << c.what;
  }
}

// Each call shows the next line in the same box, and the call after the last line closes it and
// frees the NPC to move. The call after that begins again at the first line.
TEST_F(Npc, TheDialogCyclesThroughItsLinesAndStartsOver) {
  auto n = NPC::create("n", 32, 32, 32, 32, "0", "images/npc_sheet.png", keys({"a1", "a2", "a3"}),
                       {{"a1", "one"}, {"a2", "two"}, {"a3", "three"}});
  ASSERT_TRUE(n);
  n->stopMoving();
  n->showDialog();
  ASSERT_TRUE(n->dialog());
  const auto box = n->dialog();
  EXPECT_EQ(DialogInspect::text(*box)->text(), "one");
  // The text lies inside the band, its first line whole.
  const auto band = DialogInspect::group(*box)->contentBounds(), words = DialogInspect::text(*box)->contentBounds();
  EXPECT_GE(words.yMin, band.yMin);
  EXPECT_LE(words.yMin + 2 * font::getDialogSize(), band.yMax);
  n->showDialog();
  n->showDialog();
  EXPECT_EQ(n->dialog(), box);  // one box, new text
  EXPECT_EQ(DialogInspect::text(*box)->text(), "three");
  EXPECT_FALSE(n->canMove());
  n->showDialog();
  EXPECT_FALSE(n->dialog());
  EXPECT_FALSE(box->isOpen());
  EXPECT_TRUE(n->canMove());
  n->showDialog();
  ASSERT_TRUE(n->dialog());
  EXPECT_EQ(DialogInspect::text(*n->dialog())->text(), "one");

  // Without lines no box opens, and the NPC must not be left standing still.
  auto quiet = NPC::create("q", 32, 32, 32, 32, "0", "images/npc_sheet.png", {}, {});
  quiet->stopMoving();
  quiet->showDialog();
  EXPECT_FALSE(quiet->dialog());
  EXPECT_TRUE(quiet->canMove());
}

// A line from map data may be of any length; the box lays out a bounded part of it, cut on a
// whole character, with a line, and the frame that shows it is drawn at once.
TEST_F(Npc, AnOverlongLineIsCutBeforeItIsLaidOut) {
  struct Case {
    std::string line;
    std::size_t shown;
    const char* warning;
  };
  // 20000 characters of two bytes after one "x" make 40001 bytes. A cut at 1000 would split a
  // character, so the text ends at 1 + 499 * 2 = 999.
  std::string accented;
  for (int i = 0; i < 20000; ++i) accented += "\xC3\xA9";  // é
  const Case cases[] = {
      {std::string(200000, 'w'), 1000, "WARNING(dialog): a line of 200000 bytes is cut to 1000"},
      {"x" + accented, 999, "WARNING(dialog): a line of 40001 bytes is cut to 999"},
      {std::string(1000, 'w'), 1000, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.size());
    app.clearConsole();
    auto n = NPC::create("n", 32, 32, 32, 32, "0", "images/npc_sheet.png", keys({"a1", "a2"}),
                         {{"a1", c.line}, {"a2", c.line}});
    ASSERT_TRUE(n);
    // Both ways of setting the text are covered, so a long line is warned about twice.
    for (int shown = 0; shown < 2; ++shown) {  // opened, then its text replaced
      n->showDialog();
      ASSERT_TRUE(n->dialog());
      EXPECT_EQ(DialogInspect::text(*n->dialog())->text(), c.line.substr(0, c.shown));
      app.frames(1);
    }
    int warned = 0;
    for (const auto& l : app.console()) warned += l.rfind("WARNING(dialog)", 0) == 0;
    // A line of exactly 1000 bytes fits and gives no warning.
    EXPECT_EQ(warned, c.warning ? 2 : 0);
    if (c.warning) {
      EXPECT_TRUE(app.printed(c.warning));
    }
    n->closeDialog();
  }
}
