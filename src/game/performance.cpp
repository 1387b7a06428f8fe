/*
 * Keeps a text with frame rate and memory figures up to date through a frame listener.
 * newPerformanceMeter makes the text and calls start; from then on labelUpdater runs on each
 * frame, and a tap switches between stop and start. They all share one State.
 */
#include "game/performance.hpp"
#include "game/performance_inspect.hpp"

#include <cmath>

#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/system.hpp"
#include "platform/time.hpp"

namespace performance {
namespace {

struct State {
  bool updating = true;
  double prevTime = 0;
  long lastFps = 0;
  platform::TextPtr text;
  // 0 means no listener. start and stop test it, so calling either twice neither adds a second
  // listener nor removes one twice.
  platform::ListenerToken frameToken = 0;
};
// Never destroyed: it holds a display object at exit.
State& state() {
  static State& s = *new State();
  return s;
}

void start() {
  State& s = state();
  if (s.frameToken == 0) s.frameToken = platform::runtimeEvents().addEventListener("enterFrame", labelUpdater);
  s.updating = true;
}

void stop() {
  State& s = state();
  if (s.frameToken != 0) platform::runtimeEvents().removeEventListener(s.frameToken);
  s.frameToken = 0;
  s.updating = false;
}

}  // namespace

std::string meterText(double intervalMs, long textureBytes, long programBytes, long& lastFps) {
  // Two updates in one millisecond measure nothing: the last figure stands.
  if (intervalMs > 0) {
    // Rounded down: 16 ms gives 62.5, shown as 62. A tiny interval with a huge quotient gives 0
    // instead of an overflowing cast.
    const double fps = std::floor(1000.0 / intervalMs);
    lastFps = fps < 1e15 ? static_cast<long>(fps) : 0;
  }
  // Cuts to two decimals: 12345678 bytes become 1234 and then 12.34.
  const double mb = std::floor(static_cast<double>(textureBytes) * 0.0001) * 0.01;
  const double kb = std::floor(static_cast<double>(programBytes) / 1024.0);
  return "FPS:" + std::to_string(lastFps) + " " + "TextureMem:" + platform::fmtNum(mb) + " Mb" + " " +
         "ProgramMem:" + platform::fmtNum(kb) + " Kb";
}

void newPerformanceMeter() {
  State& s = state();
  if (s.text) s.text->removeSelf();
  s.text = platform::newText(nullptr, "00 00.00 000", platform::screenMetrics().contentWidth * 0.5, 10,
                             "Helvetica", 10);
  s.text->addEventListener("tap", [](platform::Event&) {
    // Nothing in the program is collected: memory goes when its last holder lets go.
    if (state().updating) stop();
    else start();
    return true;
  });
  start();
}

bool labelUpdater(platform::Event&) {
  State& s = state();
  const double now = platform::now();
  if (s.text) {
    s.text->setText(meterText(now - s.prevTime, platform::textureMemory(), platform::programMemory(), s.lastFps));
    s.text->toFront();
  }
  s.prevTime = now;
  return false;
}

bool updating() { return state().updating; }
const platform::TextPtr& meter() { return state().text; }

void reset() {
  State& s = state();
  // stop must come before the State is replaced, since it needs frameToken to remove the listener.
  // The fresh State then says updating, although no listener runs until start.
  stop();
  if (s.text) s.text->removeSelf();
  s = State{};
}

}  // namespace performance
