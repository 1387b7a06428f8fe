// The game started where no screen is reachable stops at once with one error line on standard
// error and nothing else from it or the libraries it starts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct NoScreen {
  const char* name;
  const char* env;       // the environment beyond the search path and the sanitizers' options
  const char* expected;  // the start of the error line
};
// GoogleTest finds this by overload and prints the name in its messages instead of the raw bytes.
void PrintTo(const NoScreen& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> linesOf(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The variables the run keeps from the test's own environment: where programs are, and how the
// sanitizers of an instrumented build report.
std::string keptEnvironment() {
  std::string kept;
  for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) kept += std::string(name) + "='" + v + "' ";
  return kept;
}

class StartUp : public ::testing::TestWithParam<NoScreen> {};

TEST_P(StartUp, WithoutAVideoDeviceTheGameSaysSoOnStandardErrorAndStops) {
  const NoScreen& c = GetParam();
  if (fs::exists("/dev/dri")) GTEST_SKIP() << "this machine has a display device (/dev/dri)";
  const fs::path gale = fs::path(GALE_BUILD_DIR) / "gale";
  ASSERT_TRUE(fs::exists(gale)) << gale;
  const fs::path base = fs::path(GALE_BUILD_DIR) / (std::string("no_display_") + c.name);
  const fs::path out = base.string() + ".out", err = base.string() + ".err";
  // The run's environment is its own: no DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR nor the
  // suite's SDL_VIDEODRIVER, only what the case names.
  const std::string cmd = "timeout -k 5 20 env -i " + keptEnvironment() + c.env + " '" + gale.string() + "' > '" +
                          out.string() + "' 2> '" + err.string() + "'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 124) << "the game still ran after 20 s";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(linesOf(out), std::vector<std::string>{});
  const std::vector<std::string> errors = linesOf(err);
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("not available"), std::string::npos) << errors[0];  // SDL's own words
}

INSTANTIATE_TEST_SUITE_P(
    NoScreens, StartUp,
    ::testing::Values(NoScreen{"nothing_named", "", "ERROR: no video device: "},
                      NoScreen{"driver_named_empty", "SDL_VIDEODRIVER=", "ERROR: no video device: "},
                      NoScreen{"x11_named", "SDL_VIDEODRIVER=x11", "ERROR: no video device: x11 not available"},
                      NoScreen{"display_unreachable", "DISPLAY=:97", "ERROR: no video device: x11,"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
