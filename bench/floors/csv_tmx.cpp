// The floor of a csv TMX load: a digit loop over each layer's text into a grid preallocated for
// it. Prints its span and the checksum of its grids.
#include <cstdint>

#include "../bench_support.hpp"
#include "../fresh_process.hpp"
#include "floor_file.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const double t0 = bench::cpuMs();
  const floors::File f = floors::readWhole(argv[1]);
  std::size_t cells = 0;
  const char* map = floors::mapRoot(f, cells);
  std::uint32_t* grids[3];
  const char* p = map;
  for (auto& grid : grids) {
    grid = new std::uint32_t[cells];
    p = floors::nextDataText(p);
    std::uint32_t* out = grid;
    std::uint32_t v = 0;
    for (; *p != '<'; ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - '0';
      if (d < 10) {
        v = v * 10 + d;
      } else if (*p == ',') {
        *out++ = v;
        v = 0;
      }
    }
    *out = v;
  }
  const double ms = bench::cpuMs() - t0;
  std::uint64_t sum = bench::kChecksumStart;
  for (auto* grid : grids) sum = bench::checksumCells(sum, grid, cells);
  bench::printSpan(ms, sum);
  return 0;
}
