// JSON decoding speed on a map-sized document, alone and against simdjson's own parse of the same
// text.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "platform/json.hpp"

namespace {

// A Tiled-like map: a 200 x 200 tile layer and some properties.
std::string mapText() {
  std::string t = R"({"width":200,"height":200,"tilewidth":32,"tileheight":32,"properties":{"a":"1"},)";
  t += R"("layers":[{"name":"ground","width":200,"height":200,"data":[)";
  for (int i = 0; i < 200 * 200; ++i) {
    if (i) t += ',';
    // Gids run from 1 to 97 and start over, so the numbers have one or two digits: i = 96 gives
    // 97, i = 97 gives 1.
    t += std::to_string(1 + i % 97);
  }
  t += "]}]}";
  return t;
}

void BM_DecodeMap(benchmark::State& state) {
  std::string text = mapText();
  for (auto _ : state) benchmark::DoNotOptimize(platform::decodeJson(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeMap);

}  // namespace

int main(int argc, char** argv) {
  // The flag may stand at any position; its branch returns before Google Benchmark sees the
  // arguments.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--figures") != 0) continue;
    std::string text = mapText();
    // One decode outside the clock, so first-call costs stay out of the figure.
    platform::decodeJson(text);
    double s = bench::secondsPer([&] { benchmark::DoNotOptimize(platform::decodeJson(text)); }, 20);
    std::printf("json_decode_map %.0f MB/s\n", text.size() / s / 1e6);
    // Kept across the rounds, so its buffers are reused and the parse times hold little
    // allocation.
    simdjson::dom::parser parser;
    std::vector<double> ratios;
    for (int round = 0; round < 15; ++round) {
      // Both sides are timed back to back within a round, so a slow spell of the machine tends to
      // hit both halves of the ratio.
      const double parse = bench::secondsPer([&] {
        simdjson::dom::element doc;
        // The true lets simdjson copy the text into a padded buffer, as it reads past the end of
        // its input.
        if (parser.parse(text.data(), text.size(), true).get(doc)) std::abort();
        benchmark::DoNotOptimize(doc);
      }, 10);
      const double decode = bench::secondsPer([&] { benchmark::DoNotOptimize(platform::decodeJson(text)); }, 10);
      ratios.push_back(decode / parse);
    }
    // A decode of 3 ms against a parse of 2 ms gives 1.5 and still passes; anything above makes
    // the exit status 1.
    bench::figure("json_decode_ratio", bench::median(ratios), "ratio", 1.5);
    return bench::figuresStatus();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
