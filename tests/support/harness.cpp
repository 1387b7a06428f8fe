/*
 * Runs the platform inside a test: a Platform object starts it, injects touches, steps frames and
 * reads pixels back, while a console sink collects printed lines in the object. The platform is
 * global state, so the constructor sets the renderer hints before init and the destructor shuts
 * down before clearing them. Frames advance only when a test asks, and golden comparison looks at
 * the frame last drawn. The free finders walk the live display tree and hand back shared pointers.
 */
#include "support/harness.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/console.hpp"
#include "platform/random.hpp"

#ifndef GALE_SOURCE_DIR
// Without the build's definition, paths are relative to the working directory.
#define GALE_SOURCE_DIR "."
#endif
#ifndef GALE_BUILD_DIR
#define GALE_BUILD_DIR "."
#endif

namespace harness {

std::string sourceDir() { return GALE_SOURCE_DIR; }
std::string buildDir() { return GALE_BUILD_DIR; }
std::string fixtureDir(std::string_view sub) {
  std::string d = sourceDir() + "/tests/fixtures";
  if (!sub.empty()) {
    d += '/';
    d += sub;
  }
  return d;
}

// SDL reads these hints when it initialises, so setting them later does not change a running
// platform. Override priority makes them win over SDL's environment variables. An empty DISPLAY
// counts as unset.
void useRenderer(const std::string& renderer) {
  const char* display = std::getenv("DISPLAY");
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, display && *display ? "x11" : "offscreen", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, renderer.c_str(), SDL_HINT_OVERRIDE);
}

Platform::Platform(Options o) {
  platform::setConsoleSink([this](std::string_view l) { keep(l); });
  platform::RuntimeOptions ro;
  ro.headless = o.renderer.empty();
  ro.windowWidth = o.width;
  ro.windowHeight = o.height;
  ro.resourceDir = o.resourceDir.empty() ? buildDir() + "/assets" : o.resourceDir;
  if (!ro.headless) useRenderer(o.renderer);
  started_ = platform::init(ro);
  // SDL can fall back to another driver when the hinted one is unavailable, so a successful init
  // is not enough. A mismatch counts as not started, and the line kept here tells the test which
  // renderer came up.
  if (started_ && !ro.headless && platform::rendererName() != o.renderer) {
    keep("SDL gave the renderer \"" + platform::rendererName() + "\"");
    platform::shutdown();
    platform::setConsoleSink([this](std::string_view l) { keep(l); });  // the shutdown dropped it
    started_ = false;
  }
  // Only a headless start that fails is a test failure; with a named renderer the caller has to
  // look at started().
  if (!started_ && ro.headless) ADD_FAILURE() << "the headless platform did not start";
  platform::seedRandom(o.seed);
}

Platform::~Platform() {
  platform::shutdown();
  // Hints outlive the platform, so leaving them set would push the next headless instance onto
  // this one's drivers.
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

void Platform::keep(std::string_view line) {
  if (lines_.size() == kConsoleLines) lines_.pop_front();
  lines_.emplace_back(line);
}

void Platform::frames(int n) { platform::advanceFrames(n); }

void Platform::advance(double ms) {
  // The small tolerance keeps rounding in the summed frame times from costing an extra frame. With
  // 10 ms frames, 30 runs three steps and 25 also runs three; zero or less runs none.
  double end = platform::frameTime() + ms;
  while (platform::frameTime() + 1e-9 < end) platform::step();
}

double Platform::now() const { return platform::now(); }

void Platform::touch(platform::TouchPhase phase, double x, double y) { platform::sendTouch(phase, x, y); }

void Platform::tap(double x, double y) {
  began(x, y);
  ended(x, y);
}

// From 0 to 100 in four steps, the moves land on 25, 50, 75 and 100 before the touch ends at 100.
// With steps at zero the loop is skipped, so nothing divides by it.
void Platform::drag(double x0, double y0, double x1, double y1, int steps) {
  began(x0, y0);
  for (int i = 1; i <= steps; ++i) moved(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  ended(x1, y1);
}

platform::Pixel Platform::pixel(double x, double y) const { return platform::readContentPixel(x, y); }

bool Platform::screenshot(const std::string& path) const { return platform::saveScreenshot(path); }

bool Platform::printed(std::string_view part) const {
  for (const auto& l : lines_)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

::testing::AssertionResult Platform::matchesGolden(const std::string& name) const {
  namespace fs = std::filesystem;
  std::string golden = sourceDir() + "/tests/golden/" + name + ".png";
  const char* update = std::getenv("GALE_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites; any other value still compares.
  if (update && std::string(update) == "1") {
    fs::create_directories(fs::path(golden).parent_path());
    if (!platform::saveScreenshot(golden)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  std::string actualDir = buildDir() + "/golden-actual";
  std::string actual = actualDir + "/" + name + ".png";
  auto failWith = [&](const std::string& why) {
    fs::create_directories(actualDir);
    platform::saveScreenshot(actual);
    return ::testing::AssertionFailure() << why << "; actual frame written to " << actual;
  };
  SDL_Surface* g = IMG_Load(golden.c_str());
  if (!g) return failWith("no golden image " + golden);
  // One known format of four bytes a pixel lets the loop below address pixels directly, whatever
  // the PNG held.
  SDL_Surface* gc = SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(g);
  if (!gc) return failWith("cannot convert " + golden);
  const auto& m = platform::screenMetrics();
  // Sizes must agree before the loop, which uses the golden's coordinates to read the frame.
  if (gc->w != m.pixelWidth || gc->h != m.pixelHeight) {
    std::string why = "golden is " + std::to_string(gc->w) + "x" + std::to_string(gc->h) + ", frame is " +
                      std::to_string(m.pixelWidth) + "x" + std::to_string(m.pixelHeight);
    SDL_FreeSurface(gc);
    return failWith(why);
  }
  long differ = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < gc->h; ++y)
    for (int x = 0; x < gc->w; ++x) {
      // Rows are pitch bytes apart, which may be more than width times four.
      Uint32 v = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(gc->pixels) + y * gc->pitch + x * 4);
      platform::Pixel want;
      SDL_GetRGBA(v, gc->format, &want.r, &want.g, &want.b, &want.a);
      if (!(platform::readPixel(x, y) == want)) {
        // The count was zero only at the first mismatch, so fx and fy keep the topmost, then
        // leftmost, differing pixel.
        if (differ++ == 0) fx = x, fy = y;
      }
    }
  SDL_FreeSurface(gc);
  if (differ) return failWith(std::to_string(differ) + " pixels differ from " + golden + ", first at (" +
                              std::to_string(fx) + ", " + std::to_string(fy) + ")");
  return ::testing::AssertionSuccess();
}

std::vector<platform::DisplayObjectPtr> findAll(const std::function<bool(const platform::DisplayObject&)>& pred,
                                                const platform::DisplayObjectPtr& root) {
  std::vector<platform::DisplayObjectPtr> out;
  const platform::DisplayObject& r = root ? *root : *platform::stage();
  platform::forEachObject(r, [&](platform::DisplayObject& o) {
    if (pred(o)) out.push_back(o.shared_from_this());
  });
  return out;
}

std::vector<platform::DisplayObjectPtr> findKind(platform::Kind kind) {
  return findAll([kind](const platform::DisplayObject& o) { return o.kind() == kind; });
}

platform::TextPtr findText(std::string_view text) {
  auto all = findAll([text](const platform::DisplayObject& o) {
    // The kind test comes first because the cast is valid only for text objects.
    return o.kind() == platform::Kind::Text && static_cast<const platform::Text&>(o).text() == text;
  });
  return all.empty() ? nullptr : std::static_pointer_cast<platform::Text>(all.front());
}

platform::DisplayObjectPtr findAt(double x, double y) {
  for (auto& o : platform::hitTest(x, y))
    if (o->kind() != platform::Kind::Group && o->visible) return o;
  return nullptr;
}

}  // namespace harness
