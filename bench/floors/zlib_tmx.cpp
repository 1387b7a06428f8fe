// The floor of a zlib TMX load: each layer's base64 decoded into a buffer, then inflated by
// libdeflate in one call into a grid preallocated for it. Prints its span and the checksum of
// its grids.
#include <libdeflate.h>

#include <cstdint>

#include "../bench_support.hpp"
#include "../fresh_process.hpp"
#include "floor_file.hpp"

// Times the work from reading the file to the third inflated grid; the checksum is taken after the
// clock stops. One cursor moves forward through the text: nextDataText sets it on a layer's first
// character, and the decode loop leaves it on the closing '<', where the next search begins. The
// byte buffer and the decompressor are made once and serve all three layers.
int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const double t0 = bench::cpuMs();
  const floors::File f = floors::readWhole(argv[1]);
  std::int8_t table[256];
  // -1 marks bytes outside the alphabet, so the loop skips line breaks, indentation and '='
  // padding.
  std::memset(table, -1, sizeof table);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  std::size_t cells = 0;
  const char* map = floors::mapRoot(f, cells);
  // Four characters give three bytes, so the file's size is enough for any layer.
  auto* bytes = new std::uint8_t[f.size];
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::uint32_t* grids[3];
  const char* p = map;
  for (auto& grid : grids) {
    grid = new std::uint32_t[cells];
    p = floors::nextDataText(p);
    std::uint8_t* o = bytes;
    std::uint32_t acc = 0;
    int n = 0;
    for (; *p != '<'; ++p) {
      const int v = table[static_cast<unsigned char>(*p)];
      if (v < 0) continue;
      acc = acc << 6 | static_cast<std::uint32_t>(v);
      if (++n == 4) {
        o[0] = static_cast<std::uint8_t>(acc >> 16);
        o[1] = static_cast<std::uint8_t>(acc >> 8);
        o[2] = static_cast<std::uint8_t>(acc);
        o += 3;
        n = 0;
      }
    }
    // Two leftover characters hold 12 bits: the low 4 are dropped and one byte remains. Three hold
    // 18 bits and give two bytes.
    if (n == 2) *o++ = static_cast<std::uint8_t>(acc >> 4);
    if (n == 3) {
      *o++ = static_cast<std::uint8_t>(acc >> 10);
      *o++ = static_cast<std::uint8_t>(acc >> 2);
    }
    // With null for the actual size, libdeflate reports success only when the output fills exactly
    // cells * 4 bytes.
    if (libdeflate_zlib_decompress(d, bytes, static_cast<std::size_t>(o - bytes), grid, cells * 4, nullptr) !=
        LIBDEFLATE_SUCCESS)
      return 1;
  }
  const double ms = bench::cpuMs() - t0;
  std::uint64_t sum = bench::kChecksumStart;
  for (auto* grid : grids) sum = bench::checksumCells(sum, grid, cells);
  bench::printSpan(ms, sum);
  return 0;
}
