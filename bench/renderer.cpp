// Frame cost of the platform renderer against one hand-built SDL_RenderGeometry call drawing the
// same quads to the same software target; the renderer's own CPU outside SDL against a flat loop
// filling the same vertices, frame by frame; heap allocations per frame after warm-up.
#include <SDL.h>
#include <dlfcn.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "alloc_counter.hpp"
#include "bench_support.hpp"
#include "platform/display.hpp"
#include "platform/internal.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/sheet.hpp"
#include "platform/time.hpp"

// SDL's calls of a frame, timed and counted: what the renderer costs outside them is its own work.
namespace sdltime {
double g_ms = 0;
long g_calls = 0;
template <class F>
F real(const char* name) {
  static void* p = dlsym(RTLD_NEXT, name);
  return reinterpret_cast<F>(p);
}
struct Span {
  double t0 = bench::cpuMs();
  ~Span() {
    g_ms += bench::cpuMs() - t0;
    ++g_calls;
  }
};
}  // namespace sdltime

extern "C" {
int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* i, int ni) {
  sdltime::Span s;
  return sdltime::real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int)>(
      "SDL_RenderGeometry")(r, t, v, nv, i, ni);
}
int SDL_RenderClear(SDL_Renderer* r) {
  sdltime::Span s;
  return sdltime::real<int (*)(SDL_Renderer*)>("SDL_RenderClear")(r);
}
int SDL_RenderFlush(SDL_Renderer* r) {
  sdltime::Span s;
  return sdltime::real<int (*)(SDL_Renderer*)>("SDL_RenderFlush")(r);
}
void SDL_RenderPresent(SDL_Renderer* r) {
  sdltime::Span s;
  sdltime::real<void (*)(SDL_Renderer*)>("SDL_RenderPresent")(r);
}
int SDL_GetRendererInfo(SDL_Renderer* r, SDL_RendererInfo* info) {
  sdltime::Span s;
  return sdltime::real<int (*)(SDL_Renderer*, SDL_RendererInfo*)>("SDL_GetRendererInfo")(r, info);
}
int SDL_SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode) {
  sdltime::Span s;
  return sdltime::real<int (*)(SDL_Renderer*, SDL_BlendMode)>("SDL_SetRenderDrawBlendMode")(r, mode);
}
int SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
  sdltime::Span s;
  return sdltime::real<int (*)(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8)>("SDL_SetRenderDrawColor")(r, red, green,
                                                                                                    blue, alpha);
}
}

namespace {

constexpr int kCols = 50, kRows = 50, kSprites = 50;
constexpr double kTileW = 480.0 / kCols, kTileH = 320.0 / kRows;

// A 16-frame sheet of 16 x 16 tiles written to a scratch folder.
std::string makeSheet() {
  auto dir = bench::scratchDir("gale-bench-");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int i = 0; i < 16; ++i) {
    SDL_Rect r{(i % 4) * 16, (i / 4) * 16, 16, 16};
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, Uint8(40 + i * 12), Uint8(200 - i * 9), Uint8(90 + i * 5), 255));
    SDL_Rect mark{r.x + 2, r.y + 2, 4, 4};
    SDL_FillRect(s, &mark, SDL_MapRGBA(s->format, 255, 255, 255, 200));
  }
  IMG_SavePNG(s, (dir / "tiles.png").c_str());
  SDL_FreeSurface(s);
  return dir.string();
}

struct Scene {
  std::string dir;
  platform::ImageSheetPtr sheet;
  std::vector<platform::SpritePtr> sprites;
};

Scene& scene() {
  static Scene sc;
  return sc;
}

void buildScene() {
  Scene& sc = scene();
  sc.dir = makeSheet();
  platform::RuntimeOptions o;
  o.headless = true;
  o.resourceDir = sc.dir;
  if (!platform::init(o)) std::exit(1);
  sc.sheet = platform::newImageSheet("tiles.png", {.frameWidth = 16, .frameHeight = 16});
  auto map = platform::newGroup();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      auto t = platform::newImageRect(map, sc.sheet, 1 + (r * 7 + c) % 16, kTileW, kTileH);
      t->x = c * kTileW;
      t->y = r * kTileH;
    }
  auto actors = platform::newGroup();
  for (int i = 0; i < kSprites; ++i) {
    auto s = platform::newSprite(actors, sc.sheet, {{"walk", {1, 2, 3, 4}, 400, 0}});
    s->anchorX = s->anchorY = 0.5;
    s->x = 20 + (i % 10) * 45;
    s->y = 30 + (i / 10) * 60;
    s->xScale = s->yScale = 2;
    s->rotation = i * 7.0;
    s->play();
    sc.sprites.push_back(s);
  }
}

// The same quads as one vertex list, built once.
struct Raw {
  std::vector<SDL_Vertex> verts;
  std::vector<int> index;
  SDL_Texture* tex = nullptr;
};

Raw buildRaw() {
  Raw raw;
  const auto& m = platform::screenMetrics();
  auto& sheet = *scene().sheet;
  auto tex = sheet.texture();
  raw.tex = platform::sdlTexture(*tex);
  auto addQuad = [&](const platform::Affine& a, double w, double h, double ax, double ay, int frame) {
    platform::FrameRect f = sheet.pixelFrame(frame);
    float u0 = float(f.x / tex->w), v0 = float(f.y / tex->h);
    float u1 = float((f.x + f.width) / tex->w), v1 = float((f.y + f.height) / tex->h);
    double x0 = -ax * w, y0 = -ay * h;
    platform::Point p[4] = {a.apply(x0, y0), a.apply(x0 + w, y0), a.apply(x0 + w, y0 + h), a.apply(x0, y0 + h)};
    float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    int base = int(raw.verts.size());
    for (int i = 0; i < 4; ++i)
      raw.verts.push_back({{float(p[i].x), float(p[i].y)}, {255, 255, 255, 255}, {uv[i][0], uv[i][1]}});
    raw.index.insert(raw.index.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  const double margin = platform::targetMargin();
  platform::Affine screen{m.scale, 0, 0, m.scale, -m.originX * m.scale + margin, -m.originY * m.scale + margin};
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      platform::Affine t{1, 0, 0, 1, c * kTileW, r * kTileH};
      addQuad(screen * t, kTileW, kTileH, 0, 0, 1 + (r * 7 + c) % 16);
    }
  for (auto& s : scene().sprites) addQuad(screen * s->contentTransform(), 16, 16, 0.5, 0.5, s->sheetFrame());
  return raw;
}

void rawFrame(const Raw& raw) {
  SDL_Renderer* r = platform::currentRenderer();
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderGeometry(r, raw.tex, raw.verts.data(), int(raw.verts.size()), raw.index.data(), int(raw.index.size()));
  SDL_RenderFlush(r);
  SDL_RenderPresent(r);
}

// The least a renderer does for these quads each frame: four corners through the transform, the
// vertices and indices appended to one list.
struct Flat {
  struct Quad {
    platform::Affine m;
    float w, h, ax, ay;
    float u0, v0, u1, v1;
  };
  std::vector<Quad> quads;
  std::vector<SDL_Vertex> verts;
  std::vector<int> index;
};

Flat buildFlat() {
  Flat f;
  const auto& m = platform::screenMetrics();
  auto& sheet = *scene().sheet;
  auto tex = sheet.texture();
  platform::Affine screen{m.scale, 0, 0, m.scale, -m.originX * m.scale, -m.originY * m.scale};
  auto add = [&](const platform::Affine& a, double w, double h, double ax, double ay, int frame) {
    platform::FrameRect r = sheet.pixelFrame(frame);
    f.quads.push_back({a, float(w), float(h), float(ax), float(ay), float(r.x / tex->w), float(r.y / tex->h),
                       float((r.x + r.width) / tex->w), float((r.y + r.height) / tex->h)});
  };
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) add(screen * platform::Affine{1, 0, 0, 1, c * kTileW, r * kTileH}, kTileW, kTileH, 0, 0, 1);
  for (auto& s : scene().sprites) add(screen * s->contentTransform(), 16, 16, 0.5, 0.5, 1);
  f.verts.reserve(f.quads.size() * 4);
  f.index.reserve(f.quads.size() * 6);
  return f;
}

void flatFill(Flat& f) {
  f.verts.clear();
  f.index.clear();
  for (const auto& q : f.quads) {
    const double x0 = -q.ax * q.w, y0 = -q.ay * q.h;
    platform::Point p[4] = {q.m.apply(x0, y0), q.m.apply(x0 + q.w, y0), q.m.apply(x0 + q.w, y0 + q.h),
                            q.m.apply(x0, y0 + q.h)};
    const int base = int(f.verts.size());
    const SDL_Color white{255, 255, 255, 255};
    f.verts.push_back({{float(p[0].x), float(p[0].y)}, white, {q.u0, q.v0}});
    f.verts.push_back({{float(p[1].x), float(p[1].y)}, white, {q.u1, q.v0}});
    f.verts.push_back({{float(p[2].x), float(p[2].y)}, white, {q.u1, q.v1}});
    f.verts.push_back({{float(p[3].x), float(p[3].y)}, white, {q.u0, q.v1}});
    f.index.insert(f.index.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  benchmark::DoNotOptimize(f.verts.data());
  benchmark::DoNotOptimize(f.index.data());
}

void BM_PlatformFrame(benchmark::State& state) {
  for (auto _ : state) platform::step();
}

void BM_HandBuiltGeometry(benchmark::State& state) {
  Raw raw = buildRaw();
  for (auto _ : state) rawFrame(raw);
}

// What one clock read adds to a timed span, and what one timed SDL call adds outside its own span.
struct ClockCosts {
  double read = 0, spanOutside = 0;
};
ClockCosts clockCosts() {
  constexpr int n = 2000;
  std::vector<double> reads, outside;
  for (int round = 0; round < 9; ++round) {
    const double t0 = bench::cpuMs();
    for (int i = 0; i < n - 1; ++i) benchmark::DoNotOptimize(bench::cpuMs());
    const double t1 = bench::cpuMs();
    reads.push_back((t1 - t0) / n);
    const double inside0 = sdltime::g_ms;
    for (int i = 0; i < n; ++i) sdltime::Span s;
    const double t2 = bench::cpuMs();
    outside.push_back(((t2 - t1) - (sdltime::g_ms - inside0)) / n);
  }
  return {bench::median(reads), bench::median(outside)};
}

int figures() {
  Raw raw = buildRaw();
  for (int i = 0; i < 30; ++i) platform::step(), rawFrame(raw);  // warm-up

  // The renderer's own share: drawing the stage (tree walk, culling, vertex building) less SDL's
  // calls, against the flat fill; the frame's other work (events, timers, sprite animation) is not
  // the renderer's. The two alternate frame by frame, so both start from the caches the rasteriser
  // leaves. The process clock is a system call of about a microsecond: what the bench's own clock
  // reads add (one per span timed, and the part of each SDL call's timing that falls outside it)
  // is measured and taken out of both sides.
  const ClockCosts clock = clockCosts();
  Flat flat = buildFlat();
  const int frames = 40;
  std::vector<double> walks;
  for (int round = 0; round < 15; ++round) {
    double own = 0, fill = 0;
    for (int i = 0; i < frames; ++i) {
      const long calls0 = sdltime::g_calls;
      const double sdl0 = sdltime::g_ms, t0 = bench::cpuMs();
      platform::drawStage();
      const double t1 = bench::cpuMs();
      own += (t1 - t0) - (sdltime::g_ms - sdl0) - clock.read - double(sdltime::g_calls - calls0) * clock.spanOutside;
      flatFill(flat);
      fill += bench::cpuMs() - t1 - clock.read;
    }
    if (fill > 0) walks.push_back(own / fill);
  }

  const int countFrames = 100;
  long before = bench::g_allocations.load(), mallocsBefore = bench::g_mallocs.load();
  for (int i = 0; i < countFrames; ++i) platform::step();
  long after = bench::g_allocations.load(), mallocsAfter = bench::g_mallocs.load();
  bench::figure("render_walk_ratio", bench::median(walks), "ratio", 2);
  bench::figure("frame_heap_allocations", double(after - before) / countFrames, "count", 0);
  bench::figure("render_frame_mallocs", double(mallocsAfter - mallocsBefore) / countFrames, "count", 0);
  bench::figure("render_quads_per_frame", platform::drawStats().quads, "count", INFINITY, 0);
  bench::figure("render_draw_calls_per_frame", platform::drawStats().drawCalls, "count", INFINITY, 0);
  return bench::figuresStatus();
}

}  // namespace

int main(int argc, char** argv) {
  bool wantFigures = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--figures") == 0) wantFigures = true;
  buildScene();
  int rc = 0;
  if (wantFigures) {
    rc = figures();
  } else {
    benchmark::RegisterBenchmark("platform_frame", BM_PlatformFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hand_built_geometry", BM_HandBuiltGeometry)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  scene().sprites.clear();
  scene().sheet.reset();
  platform::shutdown();
  std::filesystem::remove_all(scene().dir);
  return rc;
}
