// Memory of loaded maps, from the heap glibc reports:
// - load_heap_ratio: heap held after loading a structured 1024 x 1024 map, and after a 256 x 256
//   map replaces it, divided by the bytes of the current map's grids (the larger of the two);
// - lit_load_ratio: entering (load and goto) the 1024 x 1024 map with a lamp every 16 tiles with
//   lighting on, divided by the same with lighting off, side by side;
// - light_bytes_per_cell: heap held by lighting (lit entry less unlit entry) per cell of the
//   layers that hold light grids;
// - unlit_light_bytes: bytes the lighting holds after a 2048 x 2048 map without lamps is entered
//   with lighting on.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>

#include "bench_support.hpp"
#include "map_fixture.hpp"
#include "platform/files.hpp"
#include "tessel/lighting.hpp"
#include "tessel/state.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_state.hpp"

namespace {

double heldBytes() {
  struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd);
}

double gridBytes(const tessel::MapRecord& m) {
  double b = 0;
  for (const auto& l : m.layers) {
    b += static_cast<double>(l->world.cells.size() * sizeof(l->world.cells[0]));
    if (l->flipRotation) b += static_cast<double>(l->flipRotation->cells.size());
  }
  return b;
}

void reset(bool lighting) {
  tessel::cleanup(true);
  tessel::resetState();
  tessel::state().enableLighting = lighting;
}

// Cells of the layers that hold light grids (every layer, with lighting on).
std::size_t lightLayerCells(const tessel::MapRecord& m) {
  std::size_t cells = 0;
  for (const auto& l : m.layers)
    if (l->lighting) cells += static_cast<std::size_t>(l->width) * static_cast<std::size_t>(l->height);
  return cells;
}

struct Entry {
  double ms = 0, held = 0;
};

// Loads and places the map; CPU ms of both, and the heap held after them.
Entry enter(const std::string& key, bool lighting) {
  reset(lighting);
  const double t0 = bench::cpuMs();
  tessel::loadMap(key);
  tessel::GotoOptions o;
  o.locX = 500;
  o.locY = 500;
  o.blockScale = 32;
  tessel::gotoView(o);
  Entry e{bench::cpuMs() - t0, heldBytes()};
  if (tessel::state().map->layers.size() != 4) std::abort();
  return e;
}

void BM_LitEntry(benchmark::State& st) {
  for (auto _ : st) {
    bench::Quiet quiet;
    enter("maps/lamps.json", true);
  }
}
BENCHMARK(BM_LitEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  auto dir = bench::scratchDir("tessel_memory_bench_");
  platform::setDirectory(platform::Dir::Resource, dir);
  bench::writeStructuredMap(dir, "big", 1024, bench::MapForm::Legacy, false);
  bench::writeStructuredMap(dir, "small", 256, bench::MapForm::Legacy, false);
  bench::writeStructuredMap(dir, "lamps", 1024, bench::MapForm::Legacy, true);
  bench::writeStructuredMap(dir, "unlit", 2048, bench::MapForm::Legacy, false);
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    double bigRatio = 0, smallRatio = 0, litRatio = 0, perCell = 0, unlitBytes = 0;
    {
      bench::Quiet quiet;
      reset(false);
      const double base = heldBytes();
      tessel::loadMap("maps/big.json");
      bigRatio = (heldBytes() - base) / gridBytes(*tessel::state().map);
      tessel::loadMap("maps/small.json", "", true);
      smallRatio = (heldBytes() - base) / gridBytes(*tessel::state().map);

      std::vector<double> ratios, cells;
      enter("maps/lamps.json", true);  // warm-up
      for (int round = 0; round < 5; ++round) {
        Entry lit = enter("maps/lamps.json", true);
        const double layerCells = static_cast<double>(lightLayerCells(*tessel::state().map));
        Entry unlit = enter("maps/lamps.json", false);
        ratios.push_back(lit.ms / unlit.ms);
        cells.push_back((lit.held - unlit.held) / layerCells);
      }
      litRatio = bench::median(ratios);
      perCell = bench::median(cells);
      enter("maps/unlit.json", true);
      unlitBytes = static_cast<double>(tessel::lightingBytes(*tessel::state().map));
      reset(false);
    }
    bench::figure("load_heap_ratio", std::max(bigRatio, smallRatio), "ratio", 1.5);
    bench::figure("load_heap_ratio_large", bigRatio, "ratio");
    bench::figure("load_heap_ratio_after_small", smallRatio, "ratio");
    bench::figure("lit_load_ratio", litRatio, "ratio", 1.5);
    bench::figure("light_bytes_per_cell", perCell, "bytes", 16);
    bench::figure("unlit_light_bytes", unlitBytes, "bytes", 0, 0);
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
  }
  std::filesystem::remove_all(dir);
  return bench::figuresStatus();
}
