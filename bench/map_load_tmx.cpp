// map_load_tmx_zlib_ratio: loadMap of a 1024 x 1024 TMX map of three tile layers in base64+zlib,
// divided by zlib alone inflating the same three layers; both measured side by side in one run
// (warm reloads).
// csv_load_floor_ratio and zlib_load_floor_ratio: the first load of the csv and of the zlib form
// of that map in a fresh process, over the floor program of the same bytes (bench/floors) in its
// own fresh process; pairs alternate and the figure is the median of their ratios.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "../tests/support/layer_data.hpp"
#include "bench_support.hpp"
#include "engine_span.hpp"
#include "fresh_process.hpp"
#include "map_fixture.hpp"
#include "platform/files.hpp"
#include "tessel/seams.hpp"
#include "tessel/state.hpp"
#include "tessel/tessel.hpp"

namespace {

constexpr int kSide = 1024;
constexpr std::size_t kCells = static_cast<std::size_t>(kSide) * kSide;
constexpr int kPairs = 11;

// The same zlib streams stand in the file as base64, so inflateAll does just the inflating that a
// load of the file needs.
struct Fixture {
  std::filesystem::path dir;
  std::vector<std::string> compressed;  // the three layers, as zlib streams
};

Fixture makeMap() {
  Fixture f;
  f.dir = bench::scratchDir("tessel_tmx_bench_");
  bench::writeTmxMap(f.dir, "big", kSide, bench::TmxData::Zlib);
  bench::writeTmxMap(f.dir, "big_csv", kSide, bench::TmxData::Csv);
  for (const auto& gids : bench::scatteredLayers(kSide))
    f.compressed.push_back(layer_data::compress(layer_data::gidBytes(gids), "zlib", 6));
  return f;
}

// The size of out must be exactly one inflated layer, 1024 * 1024 * 4 = 4194304 bytes: n goes in
// as the capacity and comes back as the bytes written, and a difference aborts. Each layer
// overwrites the one before.
void inflateAll(const Fixture& f, std::vector<unsigned char>& out) {
  for (const auto& z : f.compressed) {
    uLongf n = out.size();
    if (uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(z.data()), z.size()) != Z_OK || n != out.size())
      std::abort();
    benchmark::DoNotOptimize(out.data());
  }
}

// The unload is part of the measured time. Four layers are the three tile layers and the empty
// object group.
void loadOnce() {
  tessel::unloadMap("maps/big.tmx");
  tessel::loadMap("maps/big.tmx");
  if (tessel::state().map->layers.size() != 4) std::abort();
}

// Divides the median load by the median inflate, each taken over all rounds. Stdout is silenced
// until the return, so the caller must print the result afterwards.
double ratio(const Fixture& f, int rounds) {
  platform::setDirectory(platform::Dir::Resource, f.dir);
  // Allocated once before the rounds, so the inflate time holds no allocation of the output.
  std::vector<unsigned char> out(kCells * 4);
  std::vector<double> loads, inflates;
  bench::Quiet quiet;
  for (int r = 0; r < rounds; ++r) {
    auto a = std::chrono::steady_clock::now();
    inflateAll(f, out);
    auto b = std::chrono::steady_clock::now();
    loadOnce();
    auto c = std::chrono::steady_clock::now();
    inflates.push_back(bench::ms(a, b));
    loads.push_back(bench::ms(b, c));
  }
  return bench::median(loads) / bench::median(inflates);
}

void BM_MapLoadTmxZlib(benchmark::State& st) {
  // Static, because the library may call this function several times; the map is built only on the
  // first.
  static Fixture f = makeMap();
  platform::setDirectory(platform::Dir::Resource, f.dir);
  for (auto _ : st) {
    bench::Quiet quiet;
    loadOnce();
  }
}
BENCHMARK(BM_MapLoadTmxZlib)->Unit(benchmark::kMillisecond)->Iterations(3);

// The TMX reader alone (no normalisation), to see where a load spends its time.
void BM_ReadTmxOnly(benchmark::State& st) {
  static Fixture f = makeMap();
  std::ifstream in(f.dir / "maps" / "big.tmx", std::ios::binary);
  // The file is read before the loop, so no disk time counts. The extra parentheses keep this from
  // being parsed as a function declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tessel::MapSource src{"Resource", "maps/big.tmx", nullptr};
  for (auto _ : st) {
    std::string error;
    auto m = tessel::readMapText(text, src, false, error);
    if (!m) std::abort();
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ReadTmxOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InflateThreeLayers(benchmark::State& st) {
  static Fixture f = makeMap();
  std::vector<unsigned char> out(kCells * 4);
  for (auto _ : st) inflateAll(f, out);
}
BENCHMARK(BM_InflateThreeLayers)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first load of a map form, the engine's run against its floor's.
void floorFigure(const Fixture& f, const char* name, const char* file, const char* floor, double most) {
  const std::string self = bench::siblingProgram("bench_map_load_tmx");
  const auto r = bench::floorPairs({self, "--span", f.dir.string(), std::string("maps/") + file},
                                   {bench::siblingProgram(floor), (f.dir / "maps" / file).string()}, kPairs);
  bench::floorFigure(name, r, most);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--span") == 0) return bench::engineLoadSpan(argv[2], argv[3]);
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    Fixture f = makeMap();
    double r = ratio(f, 5);
    bench::figure("map_load_tmx_zlib_ratio", r, "ratio");
    floorFigure(f, "csv_load_floor_ratio", "big_csv.tmx", "floor_csv_tmx", 1.3);
    floorFigure(f, "zlib_load_floor_ratio", "big.tmx", "floor_zlib_tmx", 1.15);
    std::filesystem::remove_all(f.dir);
    return bench::figuresStatus();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
