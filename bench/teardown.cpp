// Teardown of a map of 2,000 small tile layers against one of 1,000, side by side in one run
// (teardown_layers_ratio): the teardown is linear in the layers when the ratio stays near 2.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_support.hpp"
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
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 90, 160, 60, 255));
  IMG_SavePNG(s, (dir / "tiles.png").string().c_str());
  SDL_FreeSurface(s);
  return dir;
}

// A map of `layers` tile layers, built as a load leaves it (the loader takes at most 1,000
// layers), with its tree made and every layer's tiles drawn.
void makeMap(int layers) {
  auto& st = tessel::state();
  auto m = std::make_shared<tessel::MapRecord>();
  m->width = m->height = kSide;
  m->tilewidth = m->tileheight = 32;
  m->orientationCode = 0;
  auto ts = std::make_shared<tessel::MapTileset>();
  ts->image = "tiles.png";
  ts->imagewidth = ts->imageheight = 64;
  ts->tilewidth = ts->tileheight = 32;
  m->tilesets.push_back(ts);
  m->numFrames.push_back(4);
  st.layerWidth.assign(1, 0);
  st.layerHeight.assign(1, 0);
  st.layerWrapX.assign(1, 0);
  st.layerWrapY.assign(1, 0);
  for (int l = 1; l <= layers; ++l) {
    auto layer = std::make_shared<tessel::MapLayer>();
    layer->width = layer->height = kSide;
    layer->properties->set("level", 1.0);
    layer->properties->set("scaleX", 1.0);
    layer->properties->set("scaleY", 1.0);
    layer->world.assign(kSide, kSide, 0);
    for (int y = 1; y <= kSide; ++y)
      for (int x = 1; x <= kSide; ++x) layer->world.at(x, y) = ((x + y + l) % 4) + 1;
    m->layers.push_back(layer);
    st.layerWidth.push_back(kSide);
    st.layerHeight.push_back(kSide);
    st.layerWrapX.push_back(0);
    st.layerWrapY.push_back(0);
  }
  st.map = m;
  st.worldSizeX = st.worldSizeY = kSide;
  st.refLayer = 1;
  tessel::buildDisplayTree(*m);
  tessel::loadTileSetSheet(1);
  tessel::GotoOptions o;
  o.locX = 1;
  o.locY = 1;
  o.blockScale = 32;
  tessel::gotoView(o);
}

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
  platform::RuntimeOptions o;
  o.headless = true;
  o.windowWidth = 480;
  o.windowHeight = 320;
  SDL_Init(0);
  const fs::path dir = makeAssets();
  o.resourceDir = dir.string();
  if (!platform::init(o)) return 1;
  platform::setDirectory(platform::Dir::Resource, dir);
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    // The two sizes alternate in pairs; the median of the pairs' ratios evens out other work.
    std::vector<double> ratios;
    {
      bench::Quiet quiet;  // the engine's progress lines stay out of the figures
      teardownMs(1000);  // warm-up
      for (int round = 0; round < 9; ++round) {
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
  if (tessel::layerCount() > 0) tessel::cleanup();
  platform::shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return bench::figuresStatus();
}
