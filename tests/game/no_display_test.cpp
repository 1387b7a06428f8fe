// The game started where no screen is reachable stops at once with one error line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One way of starting without a screen; the name also becomes part of the test's name and of its
// output file.
struct NoScreen {
  const char* name;
  const char* env;       // what the environment names, after DISPLAY and the rest are removed
  const char* expected;  // part of the error line
};
// GoogleTest finds this by overload and prints the name in its messages instead of the raw bytes.
void PrintTo(const NoScreen& c, std::ostream* os) { *os << c.name; }

class StartUp : public ::testing::TestWithParam<NoScreen> {};

TEST_P(StartUp, WithoutAVideoDeviceTheGameSaysSoAndStops) {
  const NoScreen& c = GetParam();
  // With a display device the game could find a screen and run, so the test would prove nothing.
  if (fs::exists("/dev/dri")) GTEST_SKIP() << "this machine has a display device (/dev/dri)";
  const fs::path gale = fs::path(GALE_BUILD_DIR) / "gale";
  ASSERT_TRUE(fs::exists(gale)) << gale;
  const fs::path out = fs::path(GALE_BUILD_DIR) / (std::string("no_display_") + c.name + ".txt");
  // Runs the real program through the shell with both output streams in one file. timeout ends it
  // after 20 s and then exits with 124, which tells a game that kept running from one that stopped
  // with an error of its own.
  const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + c.env +
                          " timeout 20 '" + gale.string() + "' > '" + out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 124) << "the game still ran after 20 s";
  EXPECT_NE(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::vector<std::string> errors;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
  // Exactly one: a second error line would mean that start-up went on after the first failure.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("not available"), std::string::npos) << errors[0];  // SDL's own words
}

// The names may hold only letters, digits and underscores, as GoogleTest requires of test names.
INSTANTIATE_TEST_SUITE_P(
    NoScreens, StartUp,
    ::testing::Values(NoScreen{"nothing_named", "", "ERROR: no video device: "},
                      NoScreen{"x11_named", "SDL_VIDEODRIVER=x11", "ERROR: no video device: x11 not available"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
