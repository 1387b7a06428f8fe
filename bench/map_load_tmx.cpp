// map_load_tmx_zlib_ratio: loadMap of a 1024 x 1024 TMX map of three tile layers in base64+zlib,
// divided by zlib alone inflating the same three layers; both measured side by side in one run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "../tests/support/layer_data.hpp"
#include "bench_support.hpp"
#include "platform/files.hpp"
#include "tessel/seams.hpp"
#include "tessel/state.hpp"
#include "tessel/tessel.hpp"

namespace {

// The TMX text in makeMap spells 1024 out in its map and layer tags; change them together with
// this.
constexpr int kSide = 1024;
constexpr std::size_t kCells = static_cast<std::size_t>(kSide) * kSide;

// The same zlib streams stand in the file as base64, so inflateAll does just the inflating that a
// load of the file needs.
struct Fixture {
  std::filesystem::path dir;
  std::vector<std::string> compressed;  // the three layers, as zlib streams
};

Fixture makeMap() {
  Fixture f;
  f.dir = bench::scratchDir("tessel_tmx_bench_");
  std::filesystem::create_directories(f.dir / "maps");
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
      "renderorder=\"right-down\" width=\"1024\" height=\"1024\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
      " <tileset firstgid=\"1\" name=\"basic\" tilewidth=\"32\" tileheight=\"32\">"
      "<image source=\"none.png\" width=\"128\" height=\"128\"/></tileset>\n";
  // A fixed seed, carried on from layer to layer, gives the same map in each run; the unsigned
  // product wraps modulo 2^32.
  std::uint32_t seed = 12345;
  for (int l = 0; l < 3; ++l) {
    std::vector<std::uint32_t> gids(kCells);
    for (auto& gid : gids) {
      seed = seed * 1664525u + 1013904223u;
      // The third layer is filled only where the top four bits are all 0, about one cell in 16;
      // the other two layers have no empty cell. Bits 16 to 19 choose a gid from 1 to 16, as the
      // low bits of such a generator repeat too soon.
      gid = l == 2 && (seed >> 28) ? 0 : 1 + (seed >> 16) % 16;
    }
    std::string z = layer_data::compress(layer_data::gidBytes(gids), "zlib", 6);
    text += " <layer id=\"" + std::to_string(l + 1) + "\" name=\"l" + std::to_string(l) +
            "\" width=\"1024\" height=\"1024\">\n";
    if (l == 0) text += "  <properties><property name=\"spriteLayer\" value=\"true\"/></properties>\n";
    text += "  <data encoding=\"base64\" compression=\"zlib\">\n   " + layer_data::base64(z) + "\n  </data>\n </layer>\n";
    f.compressed.push_back(std::move(z));
  }
  text += " <objectgroup id=\"4\" name=\"objects\"/>\n</map>\n";
  std::ofstream(f.dir / "maps" / "big.tmx", std::ios::binary) << text;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    Fixture f = makeMap();
    double r = ratio(f, 5);
    std::printf("map_load_tmx_zlib_ratio %.3f ratio\n", r);
    std::filesystem::remove_all(f.dir);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
