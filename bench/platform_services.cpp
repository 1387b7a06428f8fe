// JSON decoding speed on a map-sized document (alone, and against simdjson's own parse of the same
// text) and the cost of a physics step.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "bench_support.hpp"
#include "platform/json.hpp"
#include "platform/physics.hpp"

namespace {

// A Tiled-like map: a 200 x 200 tile layer and some properties.
std::string mapText() {
  std::string t = R"({"width":200,"height":200,"tilewidth":32,"tileheight":32,"properties":{"a":"1"},)";
  t += R"("layers":[{"name":"ground","width":200,"height":200,"data":[)";
  // Ids run from 1 to 97 and repeat, so no cell is 0: cell 96 gives 97, cell 97 gives 1 again. As
  // 200 is no multiple of 97, each row starts 6 ids further on than the last.
  for (int i = 0; i < 200 * 200; ++i) {
    if (i) t += ',';
    t += std::to_string(1 + i % 97);
  }
  t += "]}]}";
  return t;
}

struct Pile {
  platform::PhysicsWorld world;
  std::vector<std::shared_ptr<platform::PoseTarget>> targets;
  Pile() {
    platform::BodyDef ground;
    ground.type = platform::BodyType::Static;
    ground.parts.resize(1);
    ground.parts[0].shape = {0, 300, 480, 300, 480, 320, 0, 320};
    auto g = std::make_shared<platform::PoseTarget>();
    world.addBody(g, ground);
    for (int i = 0; i < 200; ++i) {
      auto t = std::make_shared<platform::PoseTarget>();
      // A pitch of 22 against bounds 20 wide leaves a gap of 2 between neighbours; the lowest
      // row's bounds end at y 290, 10 above the ground's top edge.
      t->current = {20.0 + (i % 20) * 22, 280.0 - (i / 20) * 22, 0};
      t->bounds = {-10, -10, 10, 10};
      targets.push_back(t);
      world.addBody(t, platform::BodyDef{});
    }
  }
};

void BM_DecodeMap(benchmark::State& state) {
  std::string text = mapText();
  for (auto _ : state) benchmark::DoNotOptimize(platform::decodeJson(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeMap);

void BM_PhysicsStep200(benchmark::State& state) {
  Pile pile;
  for (auto _ : state) pile.world.step(1.0 / 30);
}
BENCHMARK(BM_PhysicsStep200);

// Mean wall time of one call. The clock is read only around the whole loop, so its cost is spread
// over reps, which must be above zero.
template <typename F>
double secondsPer(F&& f, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--figures") != 0) continue;
    std::string text = mapText();
    // One untimed decode, so first-call costs stay out of the throughput figure.
    platform::decodeJson(text);
    double s = secondsPer([&] { benchmark::DoNotOptimize(platform::decodeJson(text)); }, 20);
    std::printf("json_decode_map %.0f MB/s\n", text.size() / s / 1e6);
    // Kept across rounds, so the reference parse reuses its buffers.
    simdjson::dom::parser parser;
    std::vector<double> ratios;
    // Parse and decode alternate, ten calls each, and are divided within the round, so a slow
    // spell tends to hit both sides; the median then discards outlying rounds.
    for (int round = 0; round < 15; ++round) {
      const double parse = secondsPer([&] {
        simdjson::dom::element doc;
        // The true lets simdjson copy the text into a padded buffer where it needs one; such a
        // copy counts as parse time. A nonzero error code aborts.
        if (parser.parse(text.data(), text.size(), true).get(doc)) std::abort();
        benchmark::DoNotOptimize(doc);
      }, 10);
      const double decode = secondsPer([&] { benchmark::DoNotOptimize(platform::decodeJson(text)); }, 10);
      ratios.push_back(decode / parse);
    }
    bench::figure("json_decode_ratio", bench::median(ratios), "ratio", 1.5);
    Pile pile;
    double step = secondsPer([&] { pile.world.step(1.0 / 30); }, 300);
    bench::figure("physics_step_200_bodies", step * 1e6, "us", INFINITY, 1);
    return bench::figuresStatus();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
