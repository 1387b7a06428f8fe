#include "game/performance.hpp"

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
  platform::ListenerToken frameToken = 0;
};
State& g = *new State();  // never destroyed: it holds a display object at exit

void start() {
  if (g.frameToken == 0) g.frameToken = platform::runtimeEvents().addEventListener("enterFrame", labelUpdater);
  g.updating = true;
}

void stop() {
  if (g.frameToken != 0) platform::runtimeEvents().removeEventListener(g.frameToken);
  g.frameToken = 0;
  g.updating = false;
}

}  // namespace

std::string meterText(double intervalMs, long textureBytes, long programBytes, long& lastFps) {
  // Two updates in one millisecond measure nothing: the last figure stands.
  if (intervalMs > 0) {
    const double fps = std::floor(1000.0 / intervalMs);
    lastFps = fps < 1e15 ? static_cast<long>(fps) : 0;
  }
  const double mb = std::floor(static_cast<double>(textureBytes) * 0.0001) * 0.01;
  const double kb = std::floor(static_cast<double>(programBytes) / 1024.0);
  return "FPS:" + std::to_string(lastFps) + " " + "TextureMem:" + platform::fmtNum(mb) + " Mb" + " " +
         "ProgramMem:" + platform::fmtNum(kb) + " Kb";
}

void newPerformanceMeter() {
  if (g.text) g.text->removeSelf();
  g.text = platform::newText(nullptr, "00 00.00 000", platform::screenMetrics().contentWidth * 0.5, 10,
                             "Helvetica", 10);
  g.text->addEventListener("tap", [](platform::Event&) {
    // Nothing in the program is collected: memory goes when its last holder lets go.
    if (g.updating) stop();
    else start();
    return true;
  });
  start();
}

bool labelUpdater(platform::Event&) {
  const double now = platform::now();
  if (g.text) {
    g.text->setText(meterText(now - g.prevTime, platform::textureMemory(), platform::programMemory(), g.lastFps));
    g.text->toFront();
  }
  g.prevTime = now;
  return false;
}

bool updating() { return g.updating; }
const platform::TextPtr& meter() { return g.text; }

void reset() {
  stop();
  if (g.text) g.text->removeSelf();
  g = State{};
}

}  // namespace performance
