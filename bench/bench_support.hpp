// Helpers the benchmark programs share: clocks, a median, silenced console output and a scratch
// folder. Header-only: every bench/*.cpp is a program of its own.
#pragma once
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// CPU time of the process, so other work on the machine counts less.
inline double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Wall-clock seconds per call of `f`, over `reps` calls.
template <typename F>
double secondsPer(F&& f, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

// The middle value; the median of rounds resists noise. 0 for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A folder under the system's temporary folder, named for the program and its process.
inline std::filesystem::path scratchDir(const std::string& tag) {
  auto dir = std::filesystem::temp_directory_path() / (tag + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Console lines of the loads would break the one-line-per-figure output.
struct Quiet {
  int saved = -1;
  Quiet() {
    std::fflush(stdout);
    saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

// Figures that missed their limit in this program; its exit status, so scripts/bench fails.
inline int& missedFigures() {
  static int missed = 0;
  return missed;
}

// Prints "name value unit". A figure above `most` (or not a number) is reported on standard
// error and counted as missed.
inline void figure(const char* name, double value, const char* unit, double most = INFINITY,
                   int decimals = 3) {
  std::printf("%s %.*f %s\n", name, decimals, value, unit);
  std::fflush(stdout);
  if (std::isinf(most) && most > 0) return;
  if (!(value <= most)) {
    std::fprintf(stderr, "MISSED: %s %.*f %s, limit %g\n", name, decimals, value, unit, most);
    ++missedFigures();
  }
}

inline int figuresStatus() { return missedFigures() == 0 ? 0 : 1; }

}  // namespace bench
