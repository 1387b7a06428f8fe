// loadMap of a structured 1024 x 1024 JSON map of three tile layers, divided by simdjson alone
// parsing the same file, both measured side by side in one run: map_load_json_ratio for the legacy
// form, map_load_tiled_json_ratio for the form current Tiled writes; the *_warm_parser figures
// compare with a parser kept from round to round.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstring>

#include "bench_support.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    auto dir = bench::scratchDir("tessel_bench_");
    bench::writeStructuredMap(dir, "legacy", kSide, bench::MapForm::Legacy, false);
    bench::writeStructuredMap(dir, "tiled", kSide, bench::MapForm::Tiled, false);
    loadRatio(dir, "maps/tiled.json", 1, false);  // warm-up
    bench::figure("map_load_json_ratio", loadRatio(dir, "maps/legacy.json", 7, false), "ratio", 1.5);
    bench::figure("map_load_tiled_json_ratio", loadRatio(dir, "maps/tiled.json", 7, false), "ratio", 1.5);
    bench::figure("map_load_json_ratio_warm_parser", loadRatio(dir, "maps/legacy.json", 5, true), "ratio");
    bench::figure("map_load_tiled_json_ratio_warm_parser", loadRatio(dir, "maps/tiled.json", 5, true), "ratio");
    std::filesystem::remove_all(dir);
    return bench::figuresStatus();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
