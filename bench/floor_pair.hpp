// Fresh-process timing against a floor: the engine side and a minimal program over the same bytes
// each run as a child process of their own, in alternating pairs; each prints one line
// "<ms> <checksum>". Header-only, shared by the bench programs and the floor programs.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"

namespace bench {

// A checksum of grids, layer after layer, over the values as gids.
struct GridChecksum {
  std::uint64_t value = 1469598103934665603ull;
  template <class T>
  void add(const T* cells, std::size_t n) {
    std::uint64_t h = value;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<std::uint32_t>(cells[i])) * 1099511628211ull;
    value = h;
  }
};

// The line a child prints.
inline void printRun(double ms, std::uint64_t checksum) {
  std::printf("%.6f %llu\n", ms, static_cast<unsigned long long>(checksum));
  std::fflush(stdout);
}

struct Run {
  double ms = 0;
  std::uint64_t checksum = 0;
  bool ok = false;
};

// Runs a command line and reads its last line as a Run.
inline Run runChild(const std::string& command) {
  Run r;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    double ms = 0;
    unsigned long long sum = 0;
    if (std::sscanf(line, "%lf %llu", &ms, &sum) == 2) r = {ms, sum, true};
  }
  if (::pclose(p) != 0) r.ok = false;
  return r;
}

// The folder of the running program, where the floor programs are built beside it.
inline std::filesystem::path programFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

struct PairResult {
  double ratio = 0;      // median of the pairs' engine / floor
  double engineMs = 0;   // medians of each side
  double floorMs = 0;
  bool sameGrids = true;  // every run gave the same checksum
};

// `pairs` pairs of runs, the side that goes first alternating.
inline PairResult floorPairs(const std::string& engine, const std::string& floor, int pairs) {
  std::vector<double> ratios, engineMs, floorMs;
  PairResult out;
  std::uint64_t expected = 0;
  for (int i = 0; i < pairs; ++i) {
    Run e, f;
    if (i % 2 == 0) {
      e = runChild(engine);
      f = runChild(floor);
    } else {
      f = runChild(floor);
      e = runChild(engine);
    }
    if (!e.ok || !f.ok) {
      std::fprintf(stderr, "floor pair: a run failed (%s | %s)\n", engine.c_str(), floor.c_str());
      out.sameGrids = false;
      return out;
    }
    if (i == 0) expected = e.checksum;
    if (e.checksum != expected || f.checksum != expected) out.sameGrids = false;
    ratios.push_back(e.ms / f.ms);
    engineMs.push_back(e.ms);
    floorMs.push_back(f.ms);
  }
  out.ratio = median(ratios);
  out.engineMs = median(engineMs);
  out.floorMs = median(floorMs);
  return out;
}

}  // namespace bench
