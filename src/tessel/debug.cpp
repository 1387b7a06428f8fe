// Developer services: the debug overlay, tile-property and object-draw listeners, and a terrain
// fill of layer 1 from value noise.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/colour.hpp"
#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/random.hpp"
#include "platform/system.hpp"
#include "platform/time.hpp"
#include "tessel/internal.hpp"
#include "tessel/loc_wrap.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/motion_state.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// The %g form keeps six significant digits and drops trailing zeros, so the result fits the buffer
// with ample room.
std::string gFormat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void makeOverlay(DebugOverlay& d) {
  const auto vm = viewMetrics();
  const bool small = vm.height < 500;
  const double size = small ? 14 : 22, f = small ? 1 : 2;
  // Positions are in the same order as the strings built in debug, which pairs them by index. The
  // last one, centred at the top, is for the custom debugText.
  const double pos[8][2] = {{50 * f, 20 * f}, {50 * f, 35 * f}, {50 * f, 50 * f},  {50 * f, 65 * f},
                            {50 * f, 80 * f}, {60 * f, 95 * f}, {60 * f, 110 * f}, {vm.width / 2, 10}};
  d.texts.clear();
  for (const auto& p : pos) {
    auto t = platform::newText(platform::stage(), "null", p[0], p[1], "system", size);
    if (t) t->fill = platform::rgb255(255, 0, 0);
    // A text that could not be created is stored as null too, since leaving it out would shift the
    // later rows; debug skips it.
    d.texts.push_back(t);
  }
}

// The master group is tested as well because the listener functions attach to it directly.
bool mapShown(std::string_view fn) {
  if (layerCount() == 0 || !state().masterGroup) {
    platform::print("WARNING(" + std::string(fn) + "): No map is loaded.");
    return false;
  }
  return true;
}

}  // namespace

// Meant to be called repeatedly: the first call builds the overlay, later ones refresh it. fpsIn
// counts only while there are no texts, so passing another rate later changes nothing.
void debug(std::optional<double> fpsIn) {
  auto& s = state();
  auto& d = state().motion.overlay;
  if (!mapShown("debug")) return;
  if (d.texts.empty()) {
    const double configured = platform::frameRate() > 0 ? platform::frameRate() : 30;
    double fps = fpsIn && std::isfinite(*fpsIn) && *fpsIn > 0 ? *fpsIn : configured;
    // Ratio of the configured rate to the rate given by the caller. With 60 configured and 30
    // given, m is 2: a gap of 33 ms yields floor(30.3) * 2 = 60, and the rhythms below need half
    // as many calls.
    d.m = configured / fps;
    makeOverlay(d);
  }
  // Camera
  const auto& cam = cameraOf(referenceLayer());
  const double tw = s.worldScaleX.value_or(s.map->tilewidth > 0 ? s.map->tilewidth : 1);
  const double th = orientation() == 1 ? tw : s.worldScaleY.value_or(s.map->tileheight > 0 ? s.map->tileheight : 1);
  const double X = cam.cameraX.value_or(0) / s.scaleFactorX.value_or(1) - tw / 2;
  const double Y = cam.cameraY.value_or(0) / s.scaleFactorY.value_or(1) - th / 2;
  // Drawn tiles
  int total = 0;
  for (int i = 1; i <= layerCount(); ++i) total += windowOf(i).totalRects;
  // Memory; whole-number rhythms, so an unusual rate still renews the figure
  const int memEvery = std::max(1, static_cast<int>(std::ceil(60 / d.m)));
  ++d.counter;
  // Memory is read only now and then. The counter restarts at 1, so with m at 2 memEvery is 30 and
  // the figure is renewed every 29 calls.
  if (d.counter >= memEvery) {
    d.counter = 1;
    d.memory = gFormat(static_cast<double>(platform::programMemory()) / 1024.0 / 1000.0);
  }
  // Frame rate; two calls in the same millisecond give no sample
  const double now = platform::now();
  const double dt = now - d.prevClock;
  d.prevClock = now;
  const std::size_t samples = static_cast<std::size_t>(std::max(1.0, std::ceil(20 / d.m)));
  // A zero gap would divide by zero, so the last rate stays on show.
  if (dt > 0) {
    d.lastRate = std::floor(1000 / dt) * d.m;
    if (d.samples.size() < samples) {
      d.samples.push_back(d.lastRate);
    } else {
      // The call that finds the list full only averages and empties it; its own rate is not added.
      // With m at 2 that is 10 samples, so the average changes on every 11th call that has a
      // positive gap, and the old one is shown in between.
      double sum = 0;
      for (double v : d.samples) sum += v;
      d.average = sum / static_cast<double>(samples);
      d.samples.clear();
    }
  }
  const std::string texts[8] = {"cameraX: " + platform::fmtNum(X),
                                "cameraY: " + platform::fmtNum(Y),
                                "cameraLocX: " + platform::fmtNum(std::ceil(X / tw)),
                                "cameraLocY: " + platform::fmtNum(std::ceil(Y / th)),
                                "Total Tiles: " + platform::fmtNum(total),
                                "Memory: " + d.memory + " MB",
                                "FPS: " + platform::fmtNum(d.lastRate) + "   AVG: " + platform::fmtNum(d.average),
                                s.debugText};
  for (int i = 0; i < 8; ++i) {
    if (!d.texts[i]) continue;
    // An empty string is shown as the word null, the same text the rows are created with.
    d.texts[i]->setText(texts[i].empty() ? std::string("null") : texts[i]);
    // Raised on each refresh, so that objects added to the stage since the last call don't cover
    // the overlay.
    d.texts[i]->toFront();
  }
}

// The name is listed once however often it is registered, but the listener is added every time, so
// several can share a name. The map must be loaded first, as they hang on its master group.
void addPropertyListener(const std::string& name, platform::Listener listener) {
  if (!mapShown("addPropertyListener")) return;
  auto& keys = state().view.propertyListeners;
  if (std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(name);
  state().masterGroup->addEventListener(name, std::move(listener));
}

// Works like addPropertyListener but keeps its names in a separate list in the motion state.
void addObjectDrawListener(const std::string& name, platform::Listener listener) {
  if (!mapShown("addObjectDrawListener")) return;
  auto& names = state().motion.objectDrawListeners;
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  state().masterGroup->addEventListener(name, std::move(listener));
}


// Fills a grid with random values, sums six smoothed layers of it per cell, then turns each sum
// into a tile number by its share of the largest. Only stored tile numbers change; no redraw is
// requested here.
void perlinToLayer() {
  auto& s = state();
  if (!mapShown("perlinToLayer")) return;
  auto layer = s.map->layer(1);
  if (!layer) return;
  platform::print("process perlin data");
  const double t0 = platform::now();
  const int W = s.worldSizeX.value_or(0), H = s.worldSizeY.value_or(0);
  if (W <= 0 || H <= 0) return;
  std::vector<unsigned char> N(static_cast<std::size_t>(W) * H);
  // Maps 1-based coordinates to a column-by-column array. The value array is indexed the same way,
  // so the two must stay in step. The cast comes before the multiplication to keep it out of int
  // range.
  auto at = [&](int x, int y) -> unsigned char& { return N[static_cast<std::size_t>(x - 1) * H + (y - 1)]; };
  for (int x = 1; x <= W; ++x)
    for (int y = 1; y <= H; ++y) at(x, y) = static_cast<unsigned char>(platform::random(0, 1));
  platform::print("Perlin Load Time(ms) 1: " + platform::fmtNum(platform::now() - t0));
  std::vector<double> value(N.size());
  // The weights add up to about 2.6, so even cells of 255 give sums far below 32000 and the first
  // one replaces it. The smallest value is only printed.
  double largest = 0, smallest = 32000;
  for (int x = 1; x <= W; ++x) {
    for (int y = 1; y <= H; ++y) {
      double sum = 0;
      for (int k = 1; k <= 6; ++k) {
        // Each pass doubles the frequency, from 0.03 to 0.96, and cuts the weight to 65 percent,
        // so broad shapes dominate and fine detail is added on top.
        const double f = 0.03 * std::pow(2.0, k - 1), a = 0.99 * std::pow(0.65, k - 1);
        const double u = x * f, v = y * f;
        const long i = static_cast<long>(std::floor(u)), j = static_cast<long>(std::floor(v));
        const double fu = u - i, fv = v - j;
        // Near the left and top edges i and j are 0 and their neighbours -1, which at can't index.
        // Wrapping brings them into the grid and takes the values from the opposite side.
        const auto cell = [](long v, int n) { return static_cast<int>(wrapLoc(v, n)); };
        const int c1 = cell(i, W), c0 = cell(i - 1, W), r1 = cell(j, H), r0 = cell(j - 1, H);
        // Blends four neighbouring cells by distance. At x = 40 in the first pass u is 1.2, so
        // column 1 counts 20 percent and the wrapped column 0 counts 80. As fu nears 1 the blend
        // reaches column i, where the next step begins, so there are no seams.
        sum += a * (fu * fv * at(c1, r1) + fu * (1 - fv) * at(c1, r0) + (1 - fu) * fv * at(c0, r1) +
                    (1 - fu) * (1 - fv) * at(c0, r0));
      }
      value[static_cast<std::size_t>(x - 1) * H + (y - 1)] = sum;
      largest = std::max(largest, sum);
      smallest = std::min(smallest, sum);
    }
  }
  platform::print(platform::fmtNum(smallest) + "\t" + platform::fmtNum(largest));
  platform::print("Perlin Load Time(ms) 2: " + platform::fmtNum(platform::now() - t0));
  // Only cells inside layer 1's own grid are written.
  writableWorld(*layer);
  for (int x = 1; x <= W; ++x) {
    for (int y = 1; y <= H; ++y) {
      // The loops cover the world's size, which can exceed the layer's grid; cells outside it are
      // passed over.
      if (!layer->world.has(x, y)) continue;
      int tile = 33;
      // If all sums are 0 there is nothing to divide by, and the whole layer gets tile 33.
      if (largest > 0) {
        const double p = value[static_cast<std::size_t>(x - 1) * H + (y - 1)] / largest * 100;
        // Limits are exclusive: a sum of 1.3 with a largest of 2.6 gives p = 50 and tile 1, while
        // exactly 15 gives 13, not 14. The peak cell has p = 100 and gets 33.
        tile = p < 15 ? 14 : p < 30 ? 13 : p < 45 ? 12 : p < 55 ? 1 : p < 65 ? 2 : p < 70 ? 3 : p < 78 ? 17
             : p < 85 ? 18 : p < 95 ? 19 : 33;
      }
      layer->world.at(x, y) = tile;
    }
  }
  platform::print("Perlin Load Time(ms) 3: " + platform::fmtNum(platform::now() - t0));
}

}  // namespace tessel
