// Decoding of Tiled tile-layer data: csv text, base64, and base64 with zlib, gzip or zstd.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::layerdata {

// No layer may hold more cells than this (64 MiB of gids); larger sizes are refused, not allocated.
inline constexpr std::size_t kMaxCells = std::size_t{1} << 24;

struct Result {
  std::vector<std::uint32_t> gids;
  std::string error;  // why the layer's data cannot be used; empty on success
  std::string note;   // what is amiss in data that decodes (characters skipped); empty when none
  bool ok() const { return error.empty(); }
};

// `encoding` is "csv" or "base64"; `compression` is "", "zlib", "gzip" or "zstd".
// `cells` is the layer's width x height: compressed data must inflate to exactly cells x 4 bytes.
// Uncompressed data keeps its own length (an incomplete last base64 group is dropped).
Result decode(std::string_view text, std::string_view encoding, std::string_view compression,
              std::size_t cells);
// The same into `out`, whose storage is reused; false with `error` set (and `out` empty) on failure.
// `note`, when given, is set as Result::note is.
bool decodeTo(std::string_view text, std::string_view encoding, std::string_view compression,
              std::size_t cells, std::vector<std::uint32_t>& out, std::string& error,
              std::string* note = nullptr);

// Decodes csv, or base64 with zlib, gzip or zstd, straight into `grid`, which holds `cells`
// values: true when the data gives exactly that many (gids as written, flag bits kept). False for
// anything else (characters skipped among them), leaving `grid` in any state: decodeTo then gives
// the data's own result and why.
bool decodeExact(std::string_view text, std::string_view encoding, std::string_view compression,
                 std::uint32_t* grid, std::size_t cells);

// Pieces, also used by the fuzzers and the benchmark.
std::vector<std::uint8_t> decodeBase64(std::string_view text);
bool parseCsv(std::string_view text, std::vector<std::uint32_t>& out, std::string& error);
bool inflate(const std::uint8_t* data, std::size_t size, std::string_view compression,
             std::size_t cells, std::vector<std::uint32_t>& out, std::string& error);

}  // namespace tessel::layerdata
