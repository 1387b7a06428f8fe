// The engine's side of a fresh-process span: one first load of a map, from the call of loadMap
// to its return, with nothing of the load made before the clock. Prints the span line with the
// checksum of the tile layers' grids.
#pragma once
#include <filesystem>
#include <string>

#include "bench_support.hpp"
#include "fresh_process.hpp"
#include "platform/files.hpp"
#include "tessel/state.hpp"
#include "tessel/tessel.hpp"

namespace bench {

inline int engineLoadSpan(const std::filesystem::path& dir, const std::string& key) {
  platform::setDirectory(platform::Dir::Resource, dir);
  double ms = 0;
  {
    Quiet quiet;
    const double t0 = cpuMs();
    tessel::loadMap(key);
    ms = cpuMs() - t0;
  }
  const auto& map = tessel::state().map;
  if (!map) return 1;
  std::uint64_t sum = kChecksumStart;
  for (const auto& l : map->layers)
    if (l->type == "tilelayer")
      sum = checksumCells(sum, reinterpret_cast<const std::uint32_t*>(l->world.cells.data()), l->world.cells.size());
  printSpan(ms, sum);
  return 0;
}

}  // namespace bench
