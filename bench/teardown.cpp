// Teardown of a map of 2,000 small tile layers against one of 1,000, side by side in one run
// (teardown_layers_ratio): the teardown is linear in the layers when the ratio stays near 2.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_support.hpp"
#include "tile_map.hpp"
#include "platform/files.hpp"
#include "platform/runtime.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 1;  // one tile a layer, so the layers themselves are most of the teardown

fs::path makeAssets() {
  const fs::path dir = bench::scratchDir("tessel_teardown_bench_");
  bench::writeTileImage(dir, 64);
  return dir;
}

// The loader takes at most 1,000 layers: the maps are made in memory as a load leaves them.
void makeMap(int layers) { bench::makeTileMap(kSide, layers, 64, 1); }

double teardownMs(int layers) {
  makeMap(layers);
  const double a = bench::cpuMs();
  tessel::cleanup();
  return bench::cpuMs() - a;
}

void BM_Teardown(benchmark::State& st) {
  bench::Quiet quiet;
  for (auto _ : st) {
    st.PauseTiming();
    makeMap(static_cast<int>(st.range(0)));
    st.ResumeTiming();
    tessel::cleanup();
  }
}
BENCHMARK(BM_Teardown)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  SDL_Init(0);  // the tile image is drawn before the platform starts
  const fs::path dir = makeAssets();
  if (!bench::startHeadless(dir)) return 1;
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    // The two sizes alternate in pairs; the median of the pairs' ratios evens out other work.
    std::vector<double> ratios;
    {
      bench::Quiet quiet;  // the engine's progress lines stay out of the figures
      teardownMs(1000);  // warm-up
      for (int round = 0; round < 15; ++round) {
        const double small = teardownMs(1000);
        const double large = teardownMs(2000);
        ratios.push_back(large / small);
      }
    }
    bench::figure("teardown_layers_ratio", bench::median(ratios), "ratio", 2.3);
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
  }
  bench::stopHeadless(dir);
  return bench::figuresStatus();
}
