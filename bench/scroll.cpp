// Frame cost of the full frame update while the hero walks with the camera on a 2048 x 2048 map of
// three layers against the same on a 64 x 64 map, and heap allocations per frame after warm-up;
// the cost of one row or column of cells entering the window (BM_EnteringRow, BM_EnteringColumn).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "alloc_counter.hpp"
#include "bench_support.hpp"
#include "tile_map.hpp"
#include "platform/files.hpp"
#include "platform/runtime.hpp"
#include "tessel/internal.hpp"
#include "tessel/motion.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace {

namespace fs = std::filesystem;

// A 128 x 128 tileset image of 16 coloured 32-pixel tiles in a temporary folder.
fs::path makeAssets() {
  const fs::path dir = bench::scratchDir("tessel_scroll_bench_");
  bench::writeTileImage(dir, 128);
  return dir;
}

void makeMap(int size) { bench::makeTileMap(size, 3, 128, 10); }

// One frame of the game's walk: the hero, the camera's focus, steps one tile diagonally at a
// time (300 ms linear, as the world scene moves it), back and forth over 20 tiles; then the full
// frame update and the draw.
struct Scroller {
  int frame = 0;
  int steps = 0;
  tessel::MapSpritePtr hero;
  std::shared_ptr<platform::DisplayObject> rect;
  Scroller() {
    rect = platform::newRect(nullptr, 0, 0, 32, 32);
    tessel::SpriteSetup setup;
    setup.kind = "imageRect";
    setup.layer = 1;
    setup.locX = 10;
    setup.locY = 10;
    setup.levelWidth = setup.levelHeight = 32;
    hero = tessel::addSprite(rect, setup);
    tessel::setCameraFocus(hero);
  }
  void step() {
    if (!hero->isMoving) {
      const double dir = (steps / 20) % 2 == 0 ? 1 : -1;
      tessel::SpriteMove m;
      m.sprite = hero;
      m.locX = *hero->locX + dir;
      m.locY = *hero->locY + dir;
      m.time = 300;
      tessel::moveSpriteTo(std::move(m));
      ++steps;
    }
    tessel::update();
    platform::step();
    ++frame;
  }
};

double msPerFrame(int size, int frames) {
  makeMap(size);
  Scroller s;
  for (int i = 0; i < 400; ++i) s.step();  // warm-up: one full round trip (40 steps of 9 frames)
  const double t0 = bench::cpuMs();
  for (int i = 0; i < frames; ++i) s.step();
  return (bench::cpuMs() - t0) / frames;
}

void BM_Scroll(benchmark::State& state) {
  makeMap(static_cast<int>(state.range(0)));
  Scroller s;
  for (auto _ : state) s.step();
}
BENCHMARK(BM_Scroll)->Arg(64)->Arg(2048)->Unit(benchmark::kMicrosecond);

// One camera step of a whole tile on every layer of a 1024 x 1024 map, back and forth over 20
// tiles: each step brings one row (down or up) or one column (right or left) into each window.
// The time is per entering line of one layer.
void enteringLines(benchmark::State& state, bool rows) {
  makeMap(1024);
  const int layers = tessel::layerCount();
  const double block = 32;
  long steps = 0;
  for (auto _ : state) {
    const double d = (steps / 20) % 2 == 0 ? block : -block;
    for (int L = 1; L <= layers; ++L) tessel::moveCameraProc(L, rows ? 0 : d, rows ? d : 0);
    ++steps;
  }
  state.SetItemsProcessed(steps * layers);  // lines: the time per line is the inverse of the rate
}
void BM_EnteringRow(benchmark::State& state) { enteringLines(state, true); }
void BM_EnteringColumn(benchmark::State& state) { enteringLines(state, false); }
BENCHMARK(BM_EnteringRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnteringColumn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  SDL_Init(0);  // the tile image is drawn before the platform starts
  const fs::path dir = makeAssets();
  if (!bench::startHeadless(dir)) return 1;
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    // Side by side, several rounds; the best of each evens out noise from other work.
    double small = 1e9, large = 1e9, perFrame = 0;
    {
      bench::Quiet quiet;  // the engine's progress lines stay out of the figures
      for (int round = 0; round < 3; ++round) {
        small = std::min(small, msPerFrame(64, 800));
        large = std::min(large, msPerFrame(2048, 800));
      }
      makeMap(2048);
      Scroller s;
      for (int i = 0; i < 400; ++i) s.step();
      const long before = bench::g_allocations.load();
      const int frames = 800;
      for (int i = 0; i < frames; ++i) s.step();
      perFrame = static_cast<double>(bench::g_allocations.load() - before) / frames;
    }
    bench::figure("scroll_cost_ratio", large / small, "ratio");
    bench::figure("scroll_heap_allocations_per_frame", perFrame, "allocations", 0);
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
  }
  bench::stopHeadless(dir);
  return bench::figuresStatus();
}
