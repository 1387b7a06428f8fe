// The title: its screen, the catalogue copy it opens, and the runs it refuses or repairs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/font.hpp"
#include "game/menu.hpp"
#include "game/menu_inspect.hpp"
#include "game/startup.hpp"
#include "game/startup_inspect.hpp"
#include "game/worlddata.hpp"
#include "game/worlddata_inspect.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/scenes.hpp"
#include "platform/system.hpp"
#include "platform/widgets.hpp"
#include "start_fixture.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;

namespace {

using startfix::Game;

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct Title : ::testing::Test {
  Game g;
};

TEST_F(Title, GeometryOfTheContentArea) {
  game::startUp();
  auto view = g.titleView();
  ASSERT_EQ(view->numChildren(), 3);
  struct Want {
    double x, y, w, h;
  };
  const Want want[] = {{0, 0, 480, 320}, {112, 100, 256, 64}, {192, 195, 96, 32}};
  for (int i = 0; i < 3; ++i) {
    auto b = view->child(i)->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, want[i].x) << i;
    EXPECT_DOUBLE_EQ(b.yMin, want[i].y) << i;
    EXPECT_DOUBLE_EQ(b.width(), want[i].w) << i;
    EXPECT_DOUBLE_EQ(b.height(), want[i].h) << i;
  }
  auto label = harness::findText("Play Now");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->face(), font::getFont());
  EXPECT_EQ(label->fontSize(), 12);
  EXPECT_EQ(label->fill, platform::kWhite);
  g.p.began(240, 210);
  EXPECT_EQ(label->fill, platform::rgb255(128, 128, 128));
}

TEST_F(Title, CatalogueCopyIsOpenReadOnly) {
  game::startUp();
  ASSERT_TRUE(menu::catalogueReady());
  auto& db = worldData().db;
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->isOpen());
  EXPECT_TRUE(fs::exists(g.roots.base / "documents" / "gale.db"));
  int kinds = 0;
  EXPECT_TRUE(db->query("SELECT name FROM units_unit WHERE name = ?1", {"Valkyrie"},
                        [&](const platform::DbRow&) { return ++kinds, true; }));
  EXPECT_EQ(kinds, 1);
  g.p.clearConsole();
  EXPECT_FALSE(db->query("DELETE FROM units_unit", {}, [](const platform::DbRow&) { return true; }));
  EXPECT_TRUE(g.p.printed("ERROR: "));
}

TEST_F(Title, ExitEventClosesTheCatalogueOnce) {
  game::startUp();
  auto db = worldData().db;
  ASSERT_TRUE(db && db->isOpen());
  int exits = 0;
  platform::runtimeEvents().addEventListener("applicationExit",
                                             [&](platform::Event&) { return ++exits, false; });
  platform::requestQuit();
  platform::requestQuit();
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(worldData().db, db);  // kept, never replaced
  // A later visit of the title loads nothing again: the handle stays closed.
  platform::gotoScene("menu");
  EXPECT_FALSE(worldData().db->isOpen());
  platform::Event e("applicationExit");
  EXPECT_FALSE(menu::onSystemEvent(e));
}

TEST_F(Title, StaleCopyFromAnEarlierRunIsReplaced) {
  writeFile(g.roots.base / "documents" / "gale.db", "left over by an older build");
  game::startUp();
  EXPECT_TRUE(menu::catalogueReady());
  ASSERT_TRUE(worldData().db);
  EXPECT_TRUE(worldData().db->isOpen());
}

TEST_F(Title, PlayNowFadesToTheFactionChoice) {
  game::startUp();
  auto view = g.titleView();
  g.p.tap(240, 210);
  EXPECT_TRUE(platform::sceneTransitionRunning());
  EXPECT_FALSE(view->removed());  // the title runs on under the darkening cover
  g.p.advance(260);
  EXPECT_TRUE(view->removed());
  EXPECT_FALSE(harness::findText("Play Now") && harness::findText("Play Now")->isOnStage());
  g.p.advance(240);
  EXPECT_EQ(platform::currentSceneName(), "new_player_scene");
  EXPECT_TRUE(harness::findText("Select Faction"));
}

TEST_F(Title, ChosenFactionStartsTheWorldOnHumanKingdom) {
  game::startUp();
  g.p.tap(240, 210);
  g.p.advance(520);
  g.p.tap(240, 256);  // the "Imps" tab
  g.p.clearConsole();
  g.p.tap(416, 198);  // "Select Faction"
  g.p.advance(260);
  EXPECT_TRUE(g.p.printed("Loading: maps/humanKingdom.json"));
  EXPECT_EQ(platform::currentSceneName(), "world");
}

TEST_F(Title, GoldenScreenshot) {
  game::startUp();
  g.p.frames(1);
  EXPECT_TRUE(g.p.matchesGolden("title"));
}

// A catalogue that is missing or cannot be copied, opened or read stops the run at the title, whose
// notice names what is wrong.
TEST(TitleFailure, NoRunStartsWithoutTheCatalogue) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: no gale.db in the resources
    bool documentsIsAFile;             // the documents folder's path names a file
    const char* line;
    const char* notice;
  };
  // The shipped catalogue with the data page of units_unit (page 2 of 4096 bytes) garbled: the
  // file opens and its tables are listed, but no unit can be read.
  std::ifstream shipped(fs::path(harness::buildDir()) / "assets" / "gale.db", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  ASSERT_GE(whole.size(), 3 * 4096u);
  std::string garbled = whole;
  garbled.replace(4096, 4096, 4096, 'Z');
  const char* kMissing = "The unit catalogue is missing.";
  const char* kDamaged = "The unit catalogue is damaged.";
  const char* kUnwritable = "The documents folder cannot be written.";
  const Case cases[] = {
      {"missing", std::nullopt, false, "ERROR: the unit catalogue is missing: ", kMissing},
      {"garbage", "this is not a database", false, "ERROR: the unit catalogue could not be opened", kDamaged},
      {"no tables", "", false, "ERROR: the unit catalogue lacks the tables", kDamaged},
      {"garbled page", garbled, false, "ERROR: the unit catalogue is damaged (", kDamaged},
      {"documents unwritable", whole, true, "ERROR: the documents directory cannot be written", kUnwritable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    fs::path res = g.roots.resources();
    fs::copy(fs::path(harness::buildDir()) / "assets" / "fonts", res / "fonts", fs::copy_options::recursive);
    if (c.bytes) writeFile(res / "gale.db", *c.bytes);
    if (c.documentsIsAFile) {
      writeFile(g.roots.base / "not-a-folder", "a file");
      platform::setDirectory(platform::Dir::Documents, g.roots.base / "not-a-folder");
    }
    game::startUp();
    EXPECT_TRUE(g.p.printed(c.line));
    EXPECT_FALSE(menu::catalogueReady());
    EXPECT_FALSE(worldData().db);
    EXPECT_FALSE(harness::findText("Play Now"));
    for (const char* other : {kMissing, kDamaged, kUnwritable})
      EXPECT_EQ(harness::findText(other) != nullptr, other == c.notice) << other;
    auto msg = harness::findText(c.notice);
    ASSERT_TRUE(msg);
    EXPECT_TRUE(msg->isOnStage());
    g.p.frames(1);
    // The notice's text stays inside its panel, 260 wide about the screen's middle.
    const platform::Bounds b = msg->contentBounds();
    EXPECT_GE(b.xMin, 240 - 130) << c.notice;
    EXPECT_LE(b.xMax, 240 + 130) << c.notice;
    g.p.tap(240, 210);
    EXPECT_EQ(platform::currentSceneName(), "menu");
    EXPECT_FALSE(platform::sceneTransitionRunning());
  }
}

// Where the documents folder cannot be used, or an earlier copy was stopped midway, the start-up
// says what it did and the title is ready as usual.
TEST(TitleStart, TheDocumentsFolderIsMadeUsableWithALine) {
  // A process that has ended, and one that runs (the test's parent, standing for a game starting
  // beside this one).
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string endedPart = "gale.db.part" + std::to_string(ended);
  const std::string runningPart = "gale.db.part" + std::to_string(::getppid());
  struct Case {
    const char* what;
    bool prefPathUnusable;  // the user's data folder cannot hold the game's folder
    std::vector<std::string> leftOver;  // files in the documents folder before the start
    std::vector<std::string> lines;     // parts of lines printed; "@" stands for the test's folder
    std::vector<std::string> kept, gone;
  };
  const Case cases[] = {
      {"data folder unusable", true, {}, {"WARNING: no usable documents folder (", "; using @/gale-documents"}, {}, {}},
      {"copies left by stopped runs", false, {endedPart, runningPart},
       {"copyFile: removed @/documents/" + endedPart + ", left by a copy that was stopped"}, {runningPart},
       {endedPart}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    const fs::path docs = g.roots.base / "documents";
    for (const auto& f : c.leftOver) writeFile(docs / f, "half a copy");
    std::optional<std::string> oldData, oldTmp;
    if (c.prefPathUnusable) {
      if (const char* v = std::getenv("XDG_DATA_HOME")) oldData = v;
      if (const char* v = std::getenv("TMPDIR")) oldTmp = v;
      writeFile(g.roots.base / "a-file", "no folder");
      ::setenv("XDG_DATA_HOME", (g.roots.base / "a-file").c_str(), 1);
      ::setenv("TMPDIR", g.roots.base.c_str(), 1);
      platform::setDirectory(platform::Dir::Documents, {});
    }
    game::startUp();
    if (c.prefPathUnusable) {
      EXPECT_EQ(platform::directory(platform::Dir::Documents), g.roots.base / "gale-documents");
      EXPECT_TRUE(fs::exists(g.roots.base / "gale-documents" / "gale.db"));
      oldData ? ::setenv("XDG_DATA_HOME", oldData->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
      oldTmp ? ::setenv("TMPDIR", oldTmp->c_str(), 1) : ::unsetenv("TMPDIR");
    }
    for (std::string line : c.lines) {
      if (const auto at = line.find('@'); at != std::string::npos) line.replace(at, 1, g.roots.base.string());
      EXPECT_TRUE(g.p.printed(line)) << line;
    }
    for (const auto& f : c.kept) EXPECT_TRUE(fs::exists(docs / f)) << f;
    for (const auto& f : c.gone) EXPECT_FALSE(fs::exists(docs / f)) << f;
    EXPECT_TRUE(menu::catalogueReady());
    EXPECT_TRUE(harness::findText("Play Now"));
    platform::setDirectory(platform::Dir::Documents, {});
  }
}

}  // namespace
