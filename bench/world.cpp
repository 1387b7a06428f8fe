// The world scene's frame: malloc-family calls per frame on the shipped maps at 960 x 640, idle and
// walking, and on a first walk on each (first in a fresh process and after the other maps); and an
// idle frame on a map of 100,000 objects against one of 10.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <fstream>
#include <sstream>

#include "alloc_counter.hpp"
#include "bench_support.hpp"
#include "first_walk.hpp"
#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/unit.hpp"
#include "game/world.hpp"
#include "game/world_inspect.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/database.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/runtime.hpp"
#include "platform/scenes.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"

namespace {

namespace fs = std::filesystem;

// The build's assets (beside the program) copied to a scratch folder, with room for test maps.
fs::path resources() {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  const fs::path dir = bench::scratchDir("gale_world_bench_");
  fs::copy(exe.parent_path() / "assets", dir, fs::copy_options::recursive);
  fs::create_directories(dir / "maps");
  return dir;
}

// A legacy JSON map of grass with a sprite layer and an object layer of `objects` plain objects,
// spread over the map away from the start position.
void writeObjectMap(const fs::path& dir, const std::string& name, int objects) {
  const int W = 256, H = 256;
  std::ostringstream o;
  o << "{\"width\":" << W << ",\"height\":" << H
    << ",\"tilewidth\":32,\"tileheight\":32,\"orientation\":\"orthogonal\",\"properties\":{},"
    << "\"tilesets\":[{\"firstgid\":1,\"name\":\"basicTileset\",\"image\":\"../tilesets/tileset.png\","
       "\"imagewidth\":256,\"imageheight\":256,\"tilewidth\":32,\"tileheight\":32,\"margin\":0,\"spacing\":0}],"
    << "\"layers\":[{\"name\":\"ground\",\"type\":\"tilelayer\",\"width\":" << W << ",\"height\":" << H
    << ",\"properties\":{\"level\":\"1\"},\"data\":[";
  for (int i = 0; i < W * H; ++i) o << (i ? "," : "") << (i % 7 == 0 ? 3 : 1);
  o << "]},{\"name\":\"actors\",\"type\":\"objectgroup\",\"properties\":{\"level\":\"1\"},\"objects\":["
    << "{\"name\":\"startPos\",\"type\":\"\",\"x\":0,\"y\":0,\"width\":0,\"height\":0,"
       "\"properties\":{\"x\":\"10\",\"y\":\"10\"}}";
  std::uint32_t seed = 7;
  for (int i = 1; i < objects; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int c = 20 + static_cast<int>((seed >> 8) % (W - 20)), r = static_cast<int>((seed >> 20) % H);
    o << ",{\"name\":\"o" << i << "\",\"type\":\"marker\",\"x\":" << c * 32 << ",\"y\":" << r * 32
      << ",\"width\":32,\"height\":32,\"properties\":{}}";
  }
  o << "]},{\"name\":\"sprites\",\"type\":\"tilelayer\",\"width\":" << W << ",\"height\":" << H
    << ",\"properties\":{\"level\":\"1\",\"spriteLayer\":\"true\"},\"data\":[";
  for (int i = 0; i < W * H; ++i) o << (i ? ",0" : "0");
  o << "]}]}";
  std::ofstream(dir / "maps" / (name + ".json")) << o.str();
}

void enter(const std::string& map) {
  worldData().nextMap = map;
  platform::gotoScene("world");
  platform::advanceFrames(2);
}

// CPU ms per idle frame, the median of rounds of `frames` frames.
double idleFrameMs(const std::string& map, int rounds, int frames) {
  enter(map);
  platform::advanceFrames(30);
  std::vector<double> per;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = bench::cpuMs();
    platform::advanceFrames(frames);
    per.push_back((bench::cpuMs() - t0) / frames);
  }
  return bench::median(per);
}

using firstwalk::press;

struct Walked {
  long mallocs = 0, frames = 0;
};

// Walks `steps` tiles one way and back, holding the control; counts the malloc-family calls of
// the frames while it is held (the touches themselves come between frames).
Walked walk(int steps) {
  Walked w;
  for (const char* control : {"dpadRight", "dpadLeft"}) {
    press(control, platform::TouchPhase::Began);
    const long m0 = bench::g_mallocs.load();
    platform::advanceFrames(steps * 9);
    w.mallocs += bench::g_mallocs.load() - m0;
    w.frames += steps * 9;
    press(control, platform::TouchPhase::Ended);
    platform::advanceFrames(10);
  }
  return w;
}

bool g_traceFirstWalks = false;  // the call stacks of a first walk's mallocs go to stderr

struct FirstWalk {
  long mallocs = 0, frames = 0;
  bool walked = false;  // false when the hero was stopped short on some leg
};

// The first walk on `map`, entered now: the malloc-family calls of its frames, from the frame the
// pad is first pressed (the touches come between frames).
FirstWalk firstWalk(const std::string& map) {
  firstwalk::enterAtStart(map);
  FirstWalk w;
  w.walked = firstwalk::walk([&w] {
    const long m0 = bench::g_mallocs.load();
    bench::g_traceMallocs = g_traceFirstWalks;
    platform::step();
    bench::g_traceMallocs = false;
    w.mallocs += bench::g_mallocs.load() - m0;
    ++w.frames;
  });
  return w;
}

// Malloc-family calls per frame of the first walks of a fresh process of this program on `maps`,
// in that order, by map; not a number for a walk stopped short.
std::vector<std::pair<std::string, double>> firstWalksInFreshProcess(const std::vector<std::string>& maps) {
  std::string command = fs::read_symlink("/proc/self/exe").string() + " --first-walks";
  for (const auto& m : maps) command += " " + m;
  std::vector<std::pair<std::string, double>> out;
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return out;
  char name[64];
  long mallocs = 0, frames = 0;
  int walked = 0;
  while (std::fscanf(child, "%63s %ld %ld %d", name, &mallocs, &frames, &walked) == 4)
    out.emplace_back(name, walked && frames > 0 ? double(mallocs) / double(frames) : NAN);
  ::pclose(child);
  return out;
}

void BM_IdleFrame(benchmark::State& st) {
  for (auto _ : st) platform::step();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = resources();
  std::optional<bench::Quiet> quiet;  // the game's console lines stay out of the figures
  quiet.emplace();
  platform::setConsoleSink([](std::string_view) {});
  platform::RuntimeOptions o;
  o.headless = true;
  o.windowWidth = 960;
  o.windowHeight = 640;
  o.resourceDir = dir.string();
  if (!platform::init(o)) return 1;
  platform::setDefaultAnchor(0, 0);
  platform::seedRandom(1);
  worldData().db = platform::Database::open(dir / "gale.db");
  player() = Player::create("Human", Unit::create("Valkyrie", 20));
  platform::setPurgeOnSceneChange(true);
  game::registerScenes();
  writeObjectMap(dir, "objects10", 10);
  writeObjectMap(dir, "objects100k", 100000);

  if (argc > 2 && (std::strcmp(argv[1], "--first-walks") == 0 || std::strcmp(argv[1], "--trace-first-walks") == 0)) {
    // First walks on the maps named, in this order, in this process; one line a map.
    g_traceFirstWalks = std::strcmp(argv[1], "--trace-first-walks") == 0;
    if (g_traceFirstWalks) {
      void* warm[4];
      backtrace(warm, 4);
    }
    std::vector<std::pair<std::string, FirstWalk>> walks;
    for (int i = 2; i < argc; ++i) walks.emplace_back(argv[i], firstWalk(argv[i]));
    quiet.reset();
    for (const auto& [map, w] : walks) std::printf("%s %ld %ld %d\n", map.c_str(), w.mallocs, w.frames, w.walked);
    std::fflush(stdout);
    quiet.emplace();
  } else if (argc > 1 && std::strcmp(argv[1], "--trace-mallocs") == 0) {
    // The call stacks of the mallocs of a few frames after warm-up, idle and walking.
    void* warm[4];
    backtrace(warm, 4);
    enter(argc > 2 ? argv[2] : "kingdom");
    platform::advanceFrames(60);
    walk(3);
    bench::g_traceMallocs = true;
    platform::advanceFrames(3);
    press("dpadRight", platform::TouchPhase::Began);
    platform::advanceFrames(12);
    bench::g_traceMallocs = false;
    press("dpadRight", platform::TouchPhase::Ended);
  } else if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    // Per shipped map: malloc-family calls per idle frame and per walking frame after warm-up.
    struct MapMallocs {
      const char* map;
      double idle = 0, walking = 0;
    };
    std::vector<MapMallocs> counts{{"kingdom"}, {"wildlands"}};  // wildlands: animated tiles
    const int idleFrames = 100;
    for (auto& c : counts) {
      enter(c.map);
      platform::advanceFrames(60);
      walk(3);  // warm-up: every path a walk takes
      long m0 = bench::g_mallocs.load();
      platform::advanceFrames(idleFrames);
      c.idle = double(bench::g_mallocs.load() - m0) / idleFrames;
      const Walked walked = walk(3);
      c.walking = double(walked.mallocs) / double(walked.frames);
    }

    std::vector<double> few, many;
    for (int round = 0; round < 3; ++round) {
      few.push_back(idleFrameMs("objects10", 5, 30));
      many.push_back(idleFrameMs("objects100k", 5, 30));
    }
    // Each map first in a fresh process, and after the other two.
    const auto& maps = firstwalk::kShippedMaps;
    std::vector<std::pair<std::string, double>> firsts;
    for (std::size_t i = 0; i < maps.size(); ++i) {
      std::vector<std::string> order;
      for (std::size_t k = 0; k < maps.size(); ++k) order.push_back(maps[(i + k) % maps.size()]);
      const auto walks = firstWalksInFreshProcess(order);
      if (walks.size() != order.size()) firsts.emplace_back(order.front(), NAN);
      firsts.insert(firsts.end(), walks.begin(), walks.end());
    }
    quiet.reset();
    // A walk stopped short or a child that failed is not a number, so the figure misses.
    const auto worst = [&](const std::string& map) {
      double w = 0;
      for (const auto& [m, perFrame] : firsts)
        if (map.empty() || m == map) w = std::isnan(perFrame) || std::isnan(w) ? NAN : std::max(w, perFrame);
      return w;
    };
    bench::figure("world_first_walk_mallocs", worst(""), "count", 0);
    for (const auto& m : maps) bench::figure(("world_first_walk_mallocs_" + m).c_str(), worst(m), "count", 0);
    double most = 0;
    for (const auto& c : counts) most = std::max({most, c.idle, c.walking});
    bench::figure("world_frame_mallocs", most, "count", 0);
    for (const auto& c : counts) {
      bench::figure(("world_frame_mallocs_idle_" + std::string(c.map)).c_str(), c.idle, "count", 0);
      bench::figure(("world_frame_mallocs_walking_" + std::string(c.map)).c_str(), c.walking, "count", 0);
    }
    bench::figure("world_idle_objects_ratio", bench::median(many) / bench::median(few), "ratio", 1.05);
  } else {
    enter("kingdom");
    quiet.reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
  }
  quiet.emplace();
  platform::gotoScene("menu");
  platform::advanceFrames(2);
  platform::resetScenes();
  tessel::cleanup(false);
  player().reset();
  worldData() = WorldData{};
  platform::shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return bench::figuresStatus();
}
