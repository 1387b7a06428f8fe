// The start-up: the metrics and fonts it prints, the scenes it knows, and the title it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "game/metrics.hpp"
#include "game/startup.hpp"
#include "game/startup_inspect.hpp"
#include "platform/console.hpp"
#include "platform/scenes.hpp"
#include "platform/system.hpp"
#include "start_fixture.hpp"
#include "support/harness.hpp"

namespace {

using startfix::Game;

TEST(StartUp, PrintsMetricsAndFontsThenOpensTheTitle) {
  Game g;
  game::startUp();
  const auto& lines = g.p.console();
  // Gives the index of the first console line equal to the whole text, or -1, so the order of two
  // lines can be compared as numbers.
  auto at = [&](std::string_view text) {
    auto it = std::find(lines.begin(), lines.end(), text);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  };
  const auto fonts = platform::installedFontNames();
  const int metricsAt = at("0 0 480 320 480 320 0 0");
  const int countAt = at("\rFont count = " + platform::fmtNum(static_cast<double>(fonts.size())));
  ASSERT_GE(metricsAt, 0);
  EXPECT_GT(countAt, metricsAt);
  // Both game faces hold "ba"; every name that does follows the count, in list order.
  std::vector<std::string> shown;
  // Starting after the count line means names printed before it are missed and fail the
  // comparison. The prefix "fontname = " is 11 characters long, which is what substr drops.
  for (int i = countAt + 1; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].rfind("fontname = ", 0) == 0) shown.push_back(lines[i].substr(11));
  std::vector<std::string> want;
  // Only a copy is put in lower case for the search, so "BavariaRegular" matches "ba" yet is
  // expected in its own spelling.
  for (const auto& f : fonts) {
    std::string l = f;
    for (auto& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (l.find("ba") != std::string::npos) want.push_back(f);
  }
  EXPECT_EQ(shown, want);
  // Two empty lists would also compare equal; this makes sure a game face was really listed.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "BavariaRegular"), shown.end());
  EXPECT_EQ(platform::currentSceneName(), "menu");
  EXPECT_TRUE(platform::purgeOnSceneChange());
  EXPECT_FALSE(platform::sceneTransitionRunning());  // no effect
  // Texts reach the game's face, not the platform's default.
  EXPECT_NE(platform::fontFileFor("BavariaRegular"), platform::systemFontFile());
}

// At 960 pixels for 480 units the scale is 2, so 720 pixels give 360 units. The 40 beyond 320 are
// split evenly: the top is at -20 and the bottom at 340, and the title's background must cover
// that whole span.
TEST(StartUp, TallerWindowGivesANegativeOrigin) {
  Game g({960, 720});
  game::startUp();
  EXPECT_TRUE(g.p.printed("0 -20 480 340 480 360 0 80"));
  EXPECT_EQ(game::metrics().maximumY, 360);
  auto bg = g.titleView()->child(0);
  EXPECT_EQ(bg->y, -20);
  EXPECT_EQ(bg->height(), 360);
}

// Both lists are sorted, so order does not matter, but a missing, extra or repeated name fails. A
// new scene needs its name added here.
TEST(StartUp, EveryGameSceneNameIsKnown) {
  const std::vector<std::string_view> want = {
      "menu",      "new_player_scene", "world",         "battleScene",   "defeat",
      "menuScene", "splitUnitScene",   "unitInfoScene", "unitShopScene", "victory"};
  auto names = game::sceneNames();
  std::sort(names.begin(), names.end());
  auto sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
}

}  // namespace
