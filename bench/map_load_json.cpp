// loadMap of a structured 1024 x 1024 JSON map of three tile layers:
// - json_load_floor_ratio: the first load of the current form in a fresh process, over the floor
//   program floor_json reading the same file in its own fresh process (pairs alternate; the
//   median of the pairs' ratios), both giving the same grids; the two sides' own times beside it;
// - map_load_json_ratio: reloads of the legacy form over a simdjson parse of the same file, side by
//   side in one run (the *_warm_parser figure with a parser kept from round to round);
// - load_peak_ratio: peak resident memory a fresh process adds loading the 2048 x 2048 current
//   form with lighting off, over the bytes of its tile grids (4 per cell of each tile layer).
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstring>
#include <fstream>

#include "bench_support.hpp"
#include "engine_span.hpp"
#include "fresh_process.hpp"
#include "map_fixture.hpp"
#include "platform/display.hpp"
#include "platform/files.hpp"
#include "tessel/state.hpp"
#include "tessel/tessel.hpp"

namespace {

constexpr int kSide = 1024;

// Median of the rounds' ratios of a load to a parse of the same file, interleaved. The engine
// gives a large map's parser buffers back after the load, so its parse starts from fresh memory
// as a program's one parse of a file does: the reference parse makes its parser anew (`warm`
// false). With `warm` the reference reuses one parser, whose buffers stay mapped.
double loadRatio(const std::filesystem::path& dir, const std::string& key, int rounds, bool warm) {
  platform::setDirectory(platform::Dir::Resource, dir);
  const auto file = (dir / key).string();
  simdjson::dom::parser kept;
  std::vector<double> ratios;
  bench::Quiet quiet;
  for (int r = 0; r < rounds; ++r) {
    auto a = std::chrono::steady_clock::now();
    {
      simdjson::dom::parser fresh;
      simdjson::dom::element doc;
      if ((warm ? kept : fresh).load(file).get(doc) != simdjson::SUCCESS) std::abort();
      benchmark::DoNotOptimize(doc);
    }
    auto b = std::chrono::steady_clock::now();
    tessel::unloadMap(key);
    tessel::loadMap(key);
    auto c = std::chrono::steady_clock::now();
    if (tessel::state().map->layers.size() != 4 || tessel::state().map->layers[0]->world.width != kSide)
      std::abort();
    ratios.push_back(bench::ms(b, c) / bench::ms(a, b));
  }
  tessel::unloadMap(key);
  return bench::median(ratios);
}

void BM_MapLoadJson(benchmark::State& st) {
  static auto dir = [] {
    auto d = bench::scratchDir("tessel_bench_");
    bench::writeStructuredMap(d, "big", kSide, bench::MapForm::Legacy, false);
    return d;
  }();
  platform::setDirectory(platform::Dir::Resource, dir);
  for (auto _ : st) {
    bench::Quiet quiet;
    tessel::unloadMap("maps/big.json");
    tessel::loadMap("maps/big.json");
  }
}
BENCHMARK(BM_MapLoadJson)->Unit(benchmark::kMillisecond)->Iterations(3);

// A number of kB from a line of /proc/self/status, in bytes.
double statusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) * 1024;
  return 0;
}

// Peak resident memory the load adds over the grid bytes, printed as the span line's value.
int peakChild(const char* dir, const char* key) {
  platform::setDirectory(platform::Dir::Resource, dir);
  tessel::state().enableLighting = false;
  const double before = statusBytes("VmRSS:");
  // Resets the peak to the present size.
  std::ofstream("/proc/self/clear_refs") << "5";
  {
    bench::Quiet quiet;
    tessel::loadMap(key);
  }
  const double peak = statusBytes("VmHWM:");
  const auto& m = *tessel::state().map;
  double tileLayers = 0;
  for (const auto& l : m.layers) tileLayers += l->type == "tilelayer";
  const double gridBytes = 4.0 * m.width * m.height * tileLayers;
  bench::printSpan((peak - before) / gridBytes, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--load-child") == 0) return bench::engineLoadSpan(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--peak-child") == 0) return peakChild(argv[2], argv[3]);
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    auto dir = bench::scratchDir("tessel_bench_");
    bench::writeStructuredMap(dir, "legacy", kSide, bench::MapForm::Legacy, false);
    bench::writeStructuredMap(dir, "tiled", kSide, bench::MapForm::Tiled, false);
    bench::writeStructuredMap(dir, "tiled2048", 2 * kSide, bench::MapForm::Tiled, false);
    const std::string self = bench::siblingProgram("bench_map_load_json");
    const auto pair = bench::floorPairs({self, "--load-child", dir.string(), "maps/tiled.json"},
                                        {bench::siblingProgram("floor_json"), (dir / "maps/tiled.json").string()}, 11);
    bench::floorFigure("json_load_floor_ratio", pair, 1.3);
    std::vector<double> peaks;
    for (int i = 0; i < 3; ++i)
      peaks.push_back(bench::runForSpan({self, "--peak-child", dir.string(), "maps/tiled2048.json"}).ms);
    bench::figure("load_peak_ratio", bench::median(peaks), "ratio", 4);
    loadRatio(dir, "maps/legacy.json", 1, false);  // warm-up
    bench::figure("map_load_json_ratio", loadRatio(dir, "maps/legacy.json", 7, false), "ratio", 1.5);
    bench::figure("map_load_json_ratio_warm_parser", loadRatio(dir, "maps/legacy.json", 5, true), "ratio");
    std::filesystem::remove_all(dir);
    return bench::figuresStatus();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
