// The cost of a physics step with 200 bodies falling onto the ground.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_support.hpp"
#include "platform/physics.hpp"

namespace {

// Times world.step at 1/30 s on one static ground slab with 200 bodies laid out above it, 20 to a
// row. Google Benchmark runs the loop by default; --figures instead reports the mean of 300 steps
// in microseconds. Each path builds its own Pile, whose world carries over from step to step, so
// the mean covers ten simulated seconds, not one repeated state.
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
      // Body 0 starts at (20, 280) and body 199 at (438, 82).
      t->current = {20.0 + (i % 20) * 22, 280.0 - (i / 20) * 22, 0};
      t->bounds = {-10, -10, 10, 10};
      targets.push_back(t);
      world.addBody(t, platform::BodyDef{});
    }
  }
};

void BM_PhysicsStep200(benchmark::State& state) {
  Pile pile;
  for (auto _ : state) pile.world.step(1.0 / 30);
}
BENCHMARK(BM_PhysicsStep200);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--figures") != 0) continue;
    Pile pile;
    double step = bench::secondsPer([&] { pile.world.step(1.0 / 30); }, 300);
    bench::figure("physics_step_200_bodies", step * 1e6, "us", INFINITY, 1);
    return bench::figuresStatus();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
