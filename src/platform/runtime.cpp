#include "platform/runtime.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>

#include "platform/console.hpp"
#include "platform/random.hpp"
#include "platform/files.hpp"
#include "platform/input.hpp"
#include "platform/internal.hpp"
#include "platform/physics.hpp"
#include "platform/system.hpp"
#include "platform/time.hpp"

namespace platform {
namespace {
// One run of the platform, from init to shutdown.
struct Session {
  bool initialized = false;
  bool headless = false;
  bool quit = false;
  bool exitSent = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* drawSurface = nullptr;  // headless: what the renderer draws into, the frame inside it
  std::string resourceDir;
  std::uint64_t frames = 0;
  Uint64 startTicks = 0;
  // The pointer that owns the touch under way: other fingers (and the mouse) wait until it ends.
  bool byFinger = false;
  SDL_TouchID touchDevice = 0;
  SDL_FingerID finger = 0;
};

struct State {
  Session run;
  EventTarget events;  // kept between runs: listeners added before init hear its first frame
};
State g;

EventTarget& events() { return g.events; }

// Computed from the count instead of summing steps, so rounding does not build up: at 30 frames a
// second, frame 3 is at 3 * 1000 / 30 = 100 ms.
double frameMsFor(std::uint64_t frames) { return static_cast<double>(frames) * 1000.0 / kFrameRate; }

void sendExit() {
  if (g.run.exitSent) return;
  g.run.exitSent = true;
  Event e("applicationExit");
  e.time = now();
  events().dispatchEvent(e);
}

void freeHeadlessTarget() {
  if (targetSurface()) SDL_FreeSurface(targetSurface());  // the view first: it shares the pixels
  setTargetSurface(nullptr);
  if (g.run.drawSurface) SDL_FreeSurface(g.run.drawSurface);
  g.run.drawSurface = nullptr;
}

bool makeHeadlessTarget(int w, int h) {
  const int m = kHeadlessMargin;
  SDL_Surface* draw = SDL_CreateRGBSurfaceWithFormat(0, w + 2 * m, h + 2 * m, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!draw) return false;
  SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
      static_cast<Uint8*>(draw->pixels) + m * draw->pitch + m * 4, w, h, 32, draw->pitch, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = view ? SDL_CreateSoftwareRenderer(draw) : nullptr;
  if (!r) {
    if (view) SDL_FreeSurface(view);
    SDL_FreeSurface(draw);
    return false;
  }
  setRenderer(nullptr);
  if (g.run.renderer) SDL_DestroyRenderer(g.run.renderer);
  freeHeadlessTarget();
  g.run.renderer = r;
  g.run.drawSurface = draw;
  setTargetSurface(view, m);
  setRenderer(r);
  setMetrics(w, h);
  return true;
}

std::string defaultResourceDir() {
  char* base = SDL_GetBasePath();
  std::string dir = base ? std::string(base) + "assets" : "assets";
  SDL_free(base);
  return dir;
}

void windowToContent(int wx, int wy, double& cx, double& cy) {
  const ScreenMetrics& m = screenMetrics();
  // Window coordinates may differ from renderer pixels on high-density screens.
  int ww = m.pixelWidth, wh = m.pixelHeight;
  if (g.run.window) SDL_GetWindowSize(g.run.window, &ww, &wh);
  double fx = ww > 0 ? double(m.pixelWidth) / ww : 1, fy = wh > 0 ? double(m.pixelHeight) / wh : 1;
  cx = wx * fx / m.scale + m.originX;
  cy = wy * fy / m.scale + m.originY;
}

void pollEvents() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: requestQuit(); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && g.run.renderer && !g.run.headless) {
          int pw = 0, ph = 0;
          SDL_GetRendererOutputSize(g.run.renderer, &pw, &ph);
          setMetrics(pw, ph);
        }
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && touchActive()) cancelTouch();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
          const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
          if (touchActive() ? (down || g.run.byFinger) : !down) break;
          g.run.byFinger = false;
          double cx, cy;
          windowToContent(ev.button.x, ev.button.y, cx, cy);
          sendTouch(down ? TouchPhase::Began : TouchPhase::Ended, cx, cy);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which != SDL_TOUCH_MOUSEID && (ev.motion.state & SDL_BUTTON_LMASK) && touchActive() &&
            !g.run.byFinger) {
          double cx, cy;
          windowToContent(ev.motion.x, ev.motion.y, cx, cy);
          sendTouch(TouchPhase::Moved, cx, cy);
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse comes as mouse events
        if (ev.type == SDL_FINGERDOWN) {
          if (touchActive()) break;
          g.run.byFinger = true;
          g.run.touchDevice = ev.tfinger.touchId;
          g.run.finger = ev.tfinger.fingerId;
        } else if (!touchActive() || !g.run.byFinger || ev.tfinger.touchId != g.run.touchDevice ||
                   ev.tfinger.fingerId != g.run.finger) {
          break;
        }
        const ScreenMetrics& m = screenMetrics();
        double cx = ev.tfinger.x * m.viewableWidth + m.originX;
        double cy = ev.tfinger.y * m.viewableHeight + m.originY;
        TouchPhase p = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                       : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                 : TouchPhase::Moved;
        sendTouch(p, cx, cy);
        break;
      }
      default: break;
    }
  }
}

void frame(double frameMs) {
  setFrameClock(frameMs, g.run.frames);
  pollEvents();
  Event e("enterFrame");
  e.time = frameMs;
  events().dispatchEvent(e);
  runTimers(frameMs);
  runTweens(frameMs);
  if (physics().running()) physics().step(1.0 / kFrameRate);
  runSprites(1000.0 / kFrameRate);
  drawStage();
  if (g.run.renderer) SDL_RenderPresent(g.run.renderer);
}

// The video drivers that show a window on a screen, for a start with no driver named (an empty
// SDL_VIDEODRIVER names none). SDL falls back to its offscreen driver when no display is reachable,
// and the game would then run for ever with no window and say nothing. X11 and Wayland are tried
// only where their display is named: Wayland's library prints its own complaint otherwise.
std::string screenDrivers() {
  auto named = [](const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
  };
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view d = SDL_GetVideoDriver(i) ? SDL_GetVideoDriver(i) : "";
    if (d.empty() || d == "offscreen" || d == "dummy" || d == "evdev") continue;
    if ((d == "x11" && !named("DISPLAY")) || (d == "wayland" && !named("WAYLAND_DISPLAY"))) continue;
    if (!list.empty()) list += ',';
    list += d;
  }
  return list;
}
// Ends the run: SDL, the window and what was drawn with it go, and the stage, the clock, the
// touch state and the game's world are cleared. What was set up for the platform stays.
void stopRun() {
  if (!g.run.initialized) return;
  resetStage();
  resetTime();
  resetInput();
  physics().clear();
  setRenderer(nullptr);
  dropFrameCopy();
  releaseFonts();
  if (g.run.renderer) SDL_DestroyRenderer(g.run.renderer);
  freeHeadlessTarget();
  if (g.run.window) SDL_DestroyWindow(g.run.window);
  events().removeAllEventListeners();
  setDirectory(Dir::Resource, {});
  setRuntimeResourceDir({});
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  g.run = Session{};
}
}  // namespace

bool init(const RuntimeOptions& o) {
  stopRun();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool pickDriver = !o.headless && !(asked && *asked);
  if (pickDriver) {
    const std::string drivers = screenDrivers();
    if (drivers.empty()) {
      printError("ERROR: no video device: no display is named and no screen driver is available");
      return false;
    }
    // Over an empty SDL_VIDEODRIVER, which refuses a hint of normal priority.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  }
  const int rc =
      SDL_Init(o.headless ? (SDL_INIT_EVENTS | SDL_INIT_TIMER) : (SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER));
  if (pickDriver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (rc != 0) {
    printError(std::string(o.headless ? "ERROR: cannot start SDL: " : "ERROR: no video device: ") + SDL_GetError());
    SDL_Quit();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  IMG_Init(IMG_INIT_PNG);
  if (!TTF_WasInit()) TTF_Init();
  g.run = Session{};
  g.run.headless = o.headless;
  g.run.resourceDir = o.resourceDir.empty() ? defaultResourceDir() : o.resourceDir;
  // Images and files from data resolve in the same folder.
  setDirectory(Dir::Resource, g.run.resourceDir);
  setRuntimeResourceDir(g.run.resourceDir);
  {
    std::error_code ec;
    std::filesystem::path faces = std::filesystem::path(g.run.resourceDir) / kFontFacesList;
    // The faces are those of this resource directory alone.
    clearFontRegistry();
    if (std::filesystem::is_regular_file(faces, ec)) loadFontFaces(faces);
  }
  int w = std::clamp(o.windowWidth, 1, 16384), h = std::clamp(o.windowHeight, 1, 16384);
  if (o.headless) {
    if (!makeHeadlessTarget(w, h)) {
      printError(std::string("ERROR: cannot make the drawing target: ") + SDL_GetError());
      SDL_Quit();
      return false;
    }
  } else {
    g.run.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g.run.window) {
      printError(std::string("ERROR: cannot open a window: ") + SDL_GetError());
      SDL_Quit();
      return false;
    }
    g.run.renderer = SDL_CreateRenderer(g.run.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!g.run.renderer) g.run.renderer = SDL_CreateRenderer(g.run.window, -1, SDL_RENDERER_SOFTWARE);
    if (!g.run.renderer) {
      printError(std::string("ERROR: cannot make a renderer: ") + SDL_GetError());
      SDL_DestroyWindow(g.run.window);
      SDL_Quit();
      return false;
    }
    setRenderer(g.run.renderer);
    int pw = w, ph = h;
    SDL_GetRendererOutputSize(g.run.renderer, &pw, &ph);
    setMetrics(pw, ph);
  }
  resetStage();
  resetTime();
  resetInput();
  physics().clear();
  physics().start();  // the game's world steps with every frame until stopped
  setBackground(kBlack);
  g.run.startTicks = SDL_GetTicks64();
  if (!o.headless) setClockSource([] { return static_cast<double>(SDL_GetTicks64() - g.run.startTicks); });
  else setClockSource(nullptr);
  g.run.initialized = true;
  return true;
}

void shutdown() {
  resetScenes();  // while the runtime still runs: the scenes' views leave the stage
  stopRun();
  resetStage();
  resetTime();
  resetInput();
  resetPhysics();
  events().removeAllEventListeners();
  resetRenderer();
  resetTextures();
  resetFonts();
  clearFontRegistry();
  resetFiles();
  setDefaultAnchor(0, 0);
  seedRandom(1);
  setConsoleSink(nullptr);  // last: a line printed on the way still reaches the sink
}

bool initialized() { return g.run.initialized; }
bool headless() { return g.run.headless; }

void step() {
  if (!g.run.initialized) return;
  ++g.run.frames;
  double ms = g.run.headless ? frameMsFor(g.run.frames) : static_cast<double>(SDL_GetTicks64() - g.run.startTicks);
  frame(ms);
}

void advanceFrames(int n) {
  for (int i = 0; i < n; ++i) step();
}

void run() {
  const double frameMs = 1000.0 / kFrameRate;
  while (g.run.initialized && !g.run.quit) {
    Uint64 t0 = SDL_GetTicks64();
    step();
    Uint64 spent = SDL_GetTicks64() - t0;
    if (spent < frameMs) SDL_Delay(static_cast<Uint32>(frameMs - spent));
  }
  sendExit();
}

void requestQuit() {
  g.run.quit = true;
  sendExit();
}

bool quitRequested() { return g.run.quit; }

EventTarget& runtimeEvents() { return events(); }

const std::string& resourceDir() { return g.run.resourceDir; }

std::string resourcePath(std::string_view rel) {
  if (rel.find('\0') != std::string_view::npos) {
    print("ERROR: resource path holds a NUL byte");
    return {};
  }
  std::filesystem::path p{std::string(rel)};
  if (rel.empty() || p.is_absolute()) {
    print("ERROR: resource path \"" + std::string(rel) + "\" must be relative to the resource directory");
    return {};
  }
  for (const auto& part : p.lexically_normal())
    if (part == "..") {
      print("ERROR: resource path \"" + std::string(rel) + "\" leaves the resource directory");
      return {};
    }
  std::string dir = g.run.resourceDir.empty() ? defaultResourceDir() : g.run.resourceDir;
  return (std::filesystem::path(dir) / p).lexically_normal().string();
}

void resizeWindow(int w, int h) {
  w = std::clamp(w, 1, 16384);
  h = std::clamp(h, 1, 16384);
  if (!g.run.initialized) {
    setMetrics(w, h);
    return;
  }
  if (g.run.headless) {
    if (!makeHeadlessTarget(w, h)) print("ERROR: cannot resize the drawing target");
    return;
  }
  SDL_SetWindowSize(g.run.window, w, h);
  int pw = w, ph = h;
  SDL_GetRendererOutputSize(g.run.renderer, &pw, &ph);
  setMetrics(pw, ph);
}

}  // namespace platform
