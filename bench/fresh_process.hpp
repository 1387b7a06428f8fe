// Spans timed in fresh processes: a first load, not a warm reload. A timed program (a bench in its
// span mode, or a floor program) runs once per measurement and prints "span <ms> <checksum>"; the
// engine and its floor alternate in pairs, and the figure is the median of the pairs' ratios.
// Header-only, like bench_support.hpp.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"

extern char** environ;

namespace bench {

// Folds grid values into a checksum, grid after grid in the same order on both sides.
inline std::uint64_t checksumCells(std::uint64_t sum, const std::uint32_t* cells, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) sum = (sum ^ cells[i]) * 0x100000001b3ull;
  return sum;
}
inline constexpr std::uint64_t kChecksumStart = 0xcbf29ce484222325ull;

// The one line a timed run prints.
inline void printSpan(double ms, std::uint64_t checksum) {
  std::printf("span %.6f %" PRIu64 "\n", ms, checksum);
  std::fflush(stdout);
}

// A program beside the running one (the build puts every bench and floor program in one folder).
inline std::string siblingProgram(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

struct Span {
  bool ok = false;
  double ms = 0;
  std::uint64_t checksum = 0;
};

// Runs a program to its end and reads its span line; not ok when it fails or prints none.
inline Span runForSpan(const std::vector<std::string>& args) {
  Span s;
  int fds[2];
  if (::pipe(fds) != 0) return s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (rc != 0) return s;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return s;
  const auto at = out.rfind("span ");
  if (at == std::string::npos) return s;
  s.ok = std::sscanf(out.c_str() + at, "span %lf %" SCNu64, &s.ms, &s.checksum) == 2;
  return s;
}

struct FloorResult {
  double ratio = NAN;  // median of engine / floor over the pairs
  double engineMs = NAN, floorMs = NAN;  // medians of each side's own time
  std::string fault;  // why there is no figure: a run failed or the checksums differ
};

// Runs `pairs` pairs, the side that goes first alternating from pair to pair.
inline FloorResult floorPairs(const std::vector<std::string>& engine, const std::vector<std::string>& floor,
                              int pairs) {
  FloorResult r;
  std::vector<double> ratios, engineMs, floorMs;
  for (int p = 0; p < pairs; ++p) {
    Span e, f;
    if (p % 2 == 0) {
      e = runForSpan(engine);
      f = runForSpan(floor);
    } else {
      f = runForSpan(floor);
      e = runForSpan(engine);
    }
    if (!e.ok || !f.ok) {
      r.fault = std::string(!e.ok ? engine[0] : floor[0]) + " gave no span";
      return r;
    }
    if (e.checksum != f.checksum) {
      r.fault = "the grids' checksums differ (" + std::to_string(e.checksum) + " against " +
                std::to_string(f.checksum) + ")";
      return r;
    }
    ratios.push_back(e.ms / f.ms);
    engineMs.push_back(e.ms);
    floorMs.push_back(f.ms);
  }
  r.ratio = median(ratios);
  r.engineMs = median(engineMs);
  r.floorMs = median(floorMs);
  return r;
}

// Prints `name` with its limit, and each side's own median time beside it.
inline void floorFigure(const std::string& name, const FloorResult& r, double most) {
  if (!r.fault.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), r.fault.c_str());
  figure(name.c_str(), r.ratio, "ratio", most);
  figure((name + "_engine_ms").c_str(), r.engineMs, "ms");
  figure((name + "_floor_ms").c_str(), r.floorMs, "ms");
}

}  // namespace bench
