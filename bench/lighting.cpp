// Light casting: clear and cast of one light of range 5 and 10, on a small and a large map (the
// cost must follow the range, not the map), and the lit colour of every loc of a screen window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tessel/lighting.hpp"
#include "tessel/tessel.hpp"

namespace {

using namespace tessel;

void makeMap(int side) {
  resetState();
  State& s = state();
  auto m = std::make_shared<MapRecord>();
  m->width = m->height = side;
  m->tilewidth = m->tileheight = 32;
  auto l = std::make_shared<MapLayer>();
  l->width = l->height = side;
  l->world.assign(side, side, 1);
  tessel::newLightGrid(*l).assign(side, side);
  l->properties->set("level", 1.0);
  m->layers.push_back(l);
  m->lightToggleWidth = m->lightToggleHeight = side;
  m->lightingData[1] = {2, 2, 2};
  s.map = m;
  s.enableLighting = true;
  s.worldSizeX = s.worldSizeY = side;
  s.blockScaleX = s.blockScaleY = 32;
}

LightPtr addLight(int x, int y, double range) {
  State& s = state();
  auto l = std::make_shared<Light>();
  l->locX = x;
  l->locY = y;
  l->source = {255, 230, 200};
  l->falloff = {20, 20, 20};
  l->range = {range, range, range};
  l->maxRange = range;
  l->layer = 1;
  l->id = s.lightIDs++;
  s.lights[*l->id] = l;
  castLight(*l);
  return l;
}

// Microseconds per clear and cast of one light of the range, as a refresh frame does it.
double castUs(int side, double range, int rounds) {
  makeMap(side);
  auto l = addLight(side / 2, side / 2, range);
  addLight(side / 2 + 2, side / 2 + 1, range);  // a neighbour's entries share the cells
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    clearLightArea(*l);
    castLight(*l);
  }
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / rounds;
}

double litWindowUs(int rounds) {
  makeMap(256);
  for (int i = 0; i < 6; ++i) addLight(120 + 3 * i, 125 + (i % 2) * 4, 6);
  double sink = 0;
  std::vector<int> ids;
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (int y = 120; y < 130; ++y)
      for (int x = 118; x < 133; ++x) sink += litColor(1, x, y, ids)[0];
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(sink);
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / rounds;
}

void BM_CastRange10(benchmark::State& st) {
  makeMap(128);
  auto l = addLight(64, 64, 10);
  for (auto _ : st) {
    clearLightArea(*l);
    castLight(*l);
  }
}
BENCHMARK(BM_CastRange10);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    double r5 = 1e9, r10 = 1e9, r10big = 1e9, lit = 1e9;
    for (int round = 0; round < 3; ++round) {
      r5 = std::min(r5, castUs(64, 5, 2000));
      r10 = std::min(r10, castUs(64, 10, 1000));
      r10big = std::min(r10big, castUs(1024, 10, 1000));
      lit = std::min(lit, litWindowUs(2000));
    }
    std::printf("light_cast_clear_r5 %.3f us\n", r5);
    std::printf("light_cast_clear_r10 %.3f us\n", r10);
    std::printf("light_cast_r10_large_over_small_map %.3f ratio\n", r10big / r10);
    std::printf("lit_color_window_15x10 %.3f us\n", lit);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
