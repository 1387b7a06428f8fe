// map_load_json_ratio: loadMap of a 1024 x 1024 JSON map of three tile layers, divided by
// simdjson alone parsing the same file; both measured side by side in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>

#include "bench_support.hpp"
#include "platform/display.hpp"
#include "platform/files.hpp"
#include "tessel/tessel.hpp"

namespace {

constexpr int kSide = 1024;

std::filesystem::path makeMap() {
  auto dir = bench::scratchDir("tessel_bench_");
  std::filesystem::create_directories(dir / "maps");
  auto path = dir / "maps" / "big.json";
  std::string text;
  text.reserve(static_cast<std::size_t>(kSide) * kSide * 3 * 4 + 1024);
  text += "{\"width\":1024,\"height\":1024,\"tilewidth\":32,\"tileheight\":32,\"orientation\":\"orthogonal\",";
  text += "\"properties\":{},\"tilesets\":[{\"firstgid\":1,\"name\":\"basic\",\"image\":\"\",\"imagewidth\":128,";
  text += "\"imageheight\":128,\"tilewidth\":32,\"tileheight\":32,\"spacing\":0,\"margin\":0}],\"layers\":[";
  std::uint32_t seed = 12345;
  for (int l = 0; l < 3; ++l) {
    if (l) text += ",";
    text += "{\"name\":\"l" + std::to_string(l) + "\",\"type\":\"tilelayer\",\"width\":1024,\"height\":1024,";
    text += std::string("\"properties\":{") + (l == 0 ? "\"spriteLayer\":\"true\"" : "") + "},\"data\":[";
    for (int i = 0; i < kSide * kSide; ++i) {
      seed = seed * 1664525u + 1013904223u;
      if (i) text += ',';
      text += std::to_string(l == 2 && (seed >> 28) ? 0 : 1 + (seed >> 16) % 16);
    }
    text += "]}";
  }
  text += R"(,{"name":"objects","type":"objectgroup","objects":[]}]})";
  std::ofstream(path, std::ios::binary) << text;
  return dir;
}

struct Times {
  double load = 0, parse = 0;
};

Times measure(const std::filesystem::path& dir, int rounds) {
  platform::setDirectory(platform::Dir::Resource, dir);
  const auto file = (dir / "maps" / "big.json").string();
  simdjson::dom::parser parser;
  std::vector<double> loads, parses;
  bench::Quiet quiet;
  for (int r = 0; r < rounds; ++r) {
    auto a = std::chrono::steady_clock::now();
    simdjson::dom::element doc;
    if (parser.load(file).get(doc) != simdjson::SUCCESS) std::abort();
    benchmark::DoNotOptimize(doc);
    auto b = std::chrono::steady_clock::now();
    tessel::unloadMap("maps/big.json");
    tessel::loadMap("maps/big.json");
    auto c = std::chrono::steady_clock::now();
    if (tessel::state().map->layers.size() != 4) std::abort();
    parses.push_back(bench::ms(a, b));
    loads.push_back(bench::ms(b, c));
  }
  return {bench::median(loads), bench::median(parses)};
}

void BM_MapLoadJson(benchmark::State& st) {
  static auto dir = makeMap();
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
    auto dir = makeMap();
    Times t = measure(dir, 5);
    std::printf("map_load_json_ratio %.3f ratio\n", t.load / t.parse);
    std::filesystem::remove_all(dir);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
