// The layer-data decoder: the first byte picks the encoding, the next two the cell count.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessel/layerdata.hpp"

// Runs the decoder on arbitrary text and traps when a result breaks its size rules; a reported
// decode error is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const char* const kinds[][2] = {{"csv", ""},       {"base64", ""},     {"base64", "zlib"},
                                         {"base64", "gzip"}, {"base64", "zstd"}, {"csv", "zlib"}};
  const auto& kind = kinds[data[0] % 6];
  // High byte first: bytes 1 and 2 ask for 258 cells, and the most is 65535.
  std::size_t cells = std::size_t{data[1]} << 8 | data[2];
  std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  auto r = tessel::layerdata::decode(text, kind[0], kind[1], cells);
  if (r.ok() && kind[1][0] && r.gids.size() != cells) __builtin_trap();
  // A failed decode must not hand back partial gids.
  if (!r.ok() && !r.gids.empty()) __builtin_trap();
  return 0;
}
