// The floor of a JSON map load: the file read with one read of its size into a padded buffer, a
// uint32_t grid of width x height per tile layer, each `data` value written as simdjson On-Demand
// reads it with get_uint64, and no other checks. Prints its span and the checksum of its grids.
#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../bench_support.hpp"
#include "../fresh_process.hpp"
#include "floor_file.hpp"

static_assert(floors::kPadding >= simdjson::SIMDJSON_PADDING);

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const double t0 = bench::cpuMs();
  const floors::File f = floors::readWhole(argv[1]);
  simdjson::ondemand::parser parser;
  auto doc = parser.iterate(f.bytes, f.size, f.size + floors::kPadding);
  auto map = doc.get_object();
  const std::size_t cells = std::uint64_t(map["width"]) * std::uint64_t(map["height"]);
  std::vector<std::unique_ptr<std::uint32_t[]>> grids;
  for (auto layer : map["layers"]) {
    for (auto field : layer.get_object()) {
      if (field.unescaped_key().value() != "data") continue;
      std::uint32_t* grid = grids.emplace_back(new std::uint32_t[cells]).get();
      for (auto v : field.value().get_array()) *grid++ = static_cast<std::uint32_t>(v.get_uint64().value());
    }
  }
  const double ms = bench::cpuMs() - t0;
  std::uint64_t sum = bench::kChecksumStart;
  for (const auto& g : grids) sum = bench::checksumCells(sum, g.get(), cells);
  bench::printSpan(ms, sum);
  return 0;
}
