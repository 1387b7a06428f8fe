// Headless platform for tests: software renderer into memory, virtual clock, injected touches.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/time.hpp"

namespace harness {

// Source tree folders, for fixtures and goldens.
std::string sourceDir();
std::string buildDir();
std::string fixtureDir(std::string_view sub = {});  // tests/fixtures[/sub]

// Asks SDL for a window drawn by its renderer of that name ("opengl", ...), on the X display when
// DISPLAY is set, else on SDL's offscreen driver; for the next platform::init.
void useRenderer(const std::string& renderer);

struct Options {
  int width = 960, height = 640;
  std::string resourceDir{};  // empty: the build's assets folder
  std::uint64_t seed = 1;   // random generator seed
  // Empty: headless, SDL's software renderer into memory. Else a window drawn by SDL's renderer of
  // that name ("opengl", ...), on the X display when DISPLAY is set, else on SDL's offscreen
  // driver; started() tells whether the machine offers it.
  std::string renderer{};
};

// Starts the platform headless for the lifetime of the object and captures the console; its end
// is platform::shutdown(), which brings every module back to its start.
class Platform {
 public:
  explicit Platform(Options options = {});
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  bool started() const { return started_; }

  void frames(int n = 1);
  // Runs frames until the virtual clock has moved on by at least ms.
  void advance(double ms);
  double now() const;

  // Touches at content coordinates.
  void touch(platform::TouchPhase phase, double x, double y);
  void began(double x, double y) { touch(platform::TouchPhase::Began, x, y); }
  void moved(double x, double y) { touch(platform::TouchPhase::Moved, x, y); }
  void ended(double x, double y) { touch(platform::TouchPhase::Ended, x, y); }
  void tap(double x, double y);
  void drag(double x0, double y0, double x1, double y1, int steps = 4);

  // Pixels of the last drawn frame.
  platform::Pixel pixel(double contentX, double contentY) const;
  bool screenshot(const std::string& path) const;
  // Compares the last frame with tests/golden/<name>.png, exactly. On mismatch the actual frame
  // goes to <build>/golden-actual/<name>.png. GALE_UPDATE_GOLDEN=1 rewrites the golden.
  ::testing::AssertionResult matchesGolden(const std::string& name) const;

  // The last kConsoleLines console lines printed since the start (or the last clearConsole): a
  // long run keeps a bounded capture, so the game's memory is what a soak measures.
  static constexpr std::size_t kConsoleLines = 10'000;
  const std::deque<std::string>& console() const { return lines_; }
  bool printed(std::string_view part) const;  // a line holds part
  void clearConsole() { lines_.clear(); }

 private:
  void keep(std::string_view line);

  std::deque<std::string> lines_;
  bool started_ = false;
};

// Finding display objects under the stage (or a root), in drawing order.
std::vector<platform::DisplayObjectPtr> findAll(const std::function<bool(const platform::DisplayObject&)>& pred,
                                                const platform::DisplayObjectPtr& root = nullptr);
std::vector<platform::DisplayObjectPtr> findKind(platform::Kind kind);
platform::TextPtr findText(std::string_view text);  // first text object showing exactly text
// The top-most visible object whose box holds the content point (any kind but groups).
platform::DisplayObjectPtr findAt(double x, double y);

}  // namespace harness
