#include "tessel/layerdata.hpp"

#include <libdeflate.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tessel::layerdata {
namespace {

// Built at compile time: characters of the alphabet map to 0 to 63, the rest to -1. The padding
// sign "=" is also -1, which makes decodeBase64's fast loop stop there.
constexpr std::array<std::int8_t, 256> kBase64 = [] {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(a[i])] = static_cast<std::int8_t>(i);
  return t;
}();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `bytes` must hold at least 4 x count bytes. Joining them by shifts gives the same gids on any
// host byte order and needs no alignment: 01 02 00 00 gives 513.
void bytesToGids(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint32_t>& out) {
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* b = bytes + 4 * i;
    out[i] = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
             std::uint32_t{b[3]} << 24;
  }
}

// Gids are little-endian in the file; the inflated buffer is turned round on big-endian hosts.
void fixByteOrder(std::uint32_t* gids, std::size_t count) {
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t i = 0; i < count; ++i) gids[i] = __builtin_bswap32(gids[i]);
}

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};

// Inflates a whole zlib or gzip stream in one call into exactly `want` bytes; false on anything
// else (the zlib path then tells why).
bool inflateWhole(const std::uint8_t* data, std::size_t size, bool gzip, void* out, std::size_t want) {
  thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
  if (!d) return false;
  const libdeflate_result r = gzip ? libdeflate_gzip_decompress(d.get(), data, size, out, want, nullptr)
                                   : libdeflate_zlib_decompress(d.get(), data, size, out, want, nullptr);
  return r == LIBDEFLATE_SUCCESS;
}

enum class CsvStop { End, Full, Bad };

// How many of the eight bytes of `w` (the first in its low byte) are decimal digits before the
// first that is not.
int leadingDigits(std::uint64_t w) {
  constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Full, kHigh = 0xF0F0F0F0F0F0F0F0ull;
  // Nonzero bytes: high nibble not 3, or low nibble above 9.
  const std::uint64_t other = ((w & kHigh) ^ 0x3030303030303030ull) | (((w & kLow) + 0x0606060606060606ull) & kHigh);
  const std::uint64_t seen = (((other & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | other) & 0x8080808080808080ull;
  return seen ? std::countr_zero(seen) / 8 : 8;
}

// The number written by eight digit values 0-9, the most significant in the low byte.
std::uint32_t eightDigits(std::uint64_t v) {
  v = (v * 10) + (v >> 8);
  v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
      (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)));
  return static_cast<std::uint32_t>(v >> 32);
}

// Reads csv values from `p` into out[count..capacity). Stops at the end of the text, before a
// value that finds `out` full (`p` then stands at it, so the read can go on into more room), or
// at a fault, with `error` set.
CsvStop readCsv(const char*& p, const char* end, std::uint32_t* out, std::size_t capacity, std::size_t& count,
                std::string& error) {
  while (p < end && isBlank(*p)) ++p;
  while (p < end) {
    if (count == capacity) return CsvStop::Full;
    // The common value, 1 to 7 digits and a comma, is read from eight bytes at once.
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      const int len = leadingDigits(w);
      if (len >= 1 && len <= 7 && p[len] == ',') {
        out[count++] = eightDigits((w - 0x3030303030303030ull) << (8 * (8 - len)));
        p += len + 1;
        while (p < end && isBlank(*p)) ++p;
        continue;
      }
    }
    const char* start = p;
    std::uint64_t v = 0;
    for (unsigned d; p < end && (d = static_cast<unsigned char>(*p) - '0') < 10; ++p) {
      v = v * 10 + d;
      if (v > UINT32_MAX) break;
    }
    if (p == start || v > UINT32_MAX) {
      const char* stop = start;
      while (stop < end && *stop != ',' && !isBlank(*stop) && stop - start < 20) ++stop;
      error = stop == start ? "csv data has an empty entry"
                            : "csv value \"" + std::string(start, stop) + "\" is not a tile number";
      return CsvStop::Bad;
    }
    out[count++] = static_cast<std::uint32_t>(v);
    while (p < end && isBlank(*p)) ++p;
    if (p < end) {
      if (*p != ',') {
        error = "csv data has \"" + std::string(1, *p) + "\" where a comma belongs";
        return CsvStop::Bad;
      }
      ++p;
      while (p < end && isBlank(*p)) ++p;
    }
  }
  return CsvStop::End;
}

std::string sizeText(std::size_t cells) {
  return std::to_string(cells) + " x 4 = " + std::to_string(cells * 4) + " bytes";
}

}  // namespace

namespace {

// The bytes decodeBase64Into may write for a text.
std::size_t base64Room(std::string_view text) { return text.size() / 4 * 3 + 3; }

// Characters skipped that are neither base64 nor blanks: how many, and the first.
struct Stray {
  std::size_t count = 0;
  char first = 0;
};

// Decodes into `o`, which has base64Room(text) bytes; the end of what was written.
std::uint8_t* decodeBase64Into(std::string_view text, std::uint8_t* o, Stray& stray) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  std::uint32_t acc = 0;
  int n = 0;  // sextets held in acc
  while (p < end) {
    // Whole groups of four alphabet characters, the common case, go four at a time.
    if (n == 0) {
      while (end - p >= 4) {
        int a = kBase64[p[0]], b = kBase64[p[1]], c = kBase64[p[2]], d = kBase64[p[3]];
        if ((a | b | c | d) < 0) break;
        std::uint32_t v = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
        o += 3;
        p += 4;
      }
      if (p >= end) break;
    }
    unsigned char ch = *p++;
    if (ch == '=') break;
    int v = kBase64[ch];
    if (v < 0) {  // line breaks and blanks; stray characters are skipped too, and counted
      if (!isBlank(static_cast<char>(ch)) && stray.count++ == 0) stray.first = static_cast<char>(ch);
      continue;
    }
    acc = acc << 6 | static_cast<std::uint32_t>(v);
    if (++n == 4) {
      o[0] = static_cast<std::uint8_t>(acc >> 16);
      o[1] = static_cast<std::uint8_t>(acc >> 8);
      o[2] = static_cast<std::uint8_t>(acc);
      o += 3;
      acc = 0;
      n = 0;
    }
  }
  if (n == 2) {
    *o++ = static_cast<std::uint8_t>(acc >> 4);
  } else if (n == 3) {
    *o++ = static_cast<std::uint8_t>(acc >> 10);
    *o++ = static_cast<std::uint8_t>(acc >> 2);
  }
  return o;
}

std::vector<std::uint8_t> decodeBase64(std::string_view text, Stray& stray) {
  std::vector<std::uint8_t> out(base64Room(text));
  out.resize(static_cast<std::size_t>(decodeBase64Into(text, out.data(), stray) - out.data()));
  return out;
}

std::string strayNote(const Stray& stray) {
  const auto c = static_cast<unsigned char>(stray.first);
  char shown[8];
  if (c >= 0x20 && c < 0x7F) std::snprintf(shown, sizeof shown, "\"%c\"", c);
  else std::snprintf(shown, sizeof shown, "0x%02X", c);
  return stray.count == 1 ? std::string("base64 data holds ") + shown + ", which is neither base64 nor a blank; it is skipped"
                          : "base64 data holds " + std::to_string(stray.count) +
                                " characters that are neither base64 nor blanks (the first " + shown + "); they are skipped";
}

}  // namespace

std::vector<std::uint8_t> decodeBase64(std::string_view text) {
  Stray stray;
  return decodeBase64(text, stray);
}

bool parseCsv(std::string_view s, std::vector<std::uint32_t>& out, std::string& error) {
  const char* p = s.data();
  const char* end = p + s.size();
  // Room grows by doubling up to the cap; a value past the cap is refused.
  out.resize(std::min(kMaxCells, s.size() / 4 + 16));
  std::size_t count = 0;
  while (true) {
    switch (readCsv(p, end, out.data(), out.size(), count, error)) {
      case CsvStop::End:
        out.resize(count);
        return true;
      case CsvStop::Bad:
        out.resize(count);
        return false;
      case CsvStop::Full:
        if (out.size() >= kMaxCells) {
          out.resize(count);
          error = "csv data holds more than " + std::to_string(kMaxCells) + " values";
          return false;
        }
        out.resize(std::min(kMaxCells, out.size() * 2));
        break;
    }
  }
}

bool inflate(const std::uint8_t* data, std::size_t size, std::string_view compression,
             std::size_t cells, std::vector<std::uint32_t>& out, std::string& error) {
  out.assign(cells, 0);
  const std::size_t want = cells * 4;
  if (compression == "zstd") {
    std::size_t got = ZSTD_decompress(out.data(), want, data, size);
    if (ZSTD_isError(got)) {
      if (ZSTD_getErrorCode(got) == ZSTD_error_dstSize_tooSmall)
        error = "zstd data decodes to more than " + sizeText(cells);
      else
        error = std::string("zstd data is corrupt (") + ZSTD_getErrorName(got) + ")";
      return false;
    }
    if (got != want) {
      error = "zstd data decodes to " + std::to_string(got) + " bytes, not " + sizeText(cells);
      return false;
    }
    fixByteOrder(out.data(), cells);
    return true;
  }
  if (inflateWhole(data, size, compression == "gzip", out.data(), want)) {
    fixByteOrder(out.data(), cells);
    return true;
  }
  // The stream is not whole and exact: zlib tells how.
  z_stream zs{};
  int windowBits = compression == "gzip" ? 15 + 16 : 15;
  if (inflateInit2(&zs, windowBits) != Z_OK) {
    error = "zlib cannot start";
    return false;
  }
  std::string name(compression);
  // Sizes beyond uInt are fed in pieces.
  const std::uint8_t* in = data;
  std::size_t inLeft = size;
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  std::size_t outDone = 0;
  int rc = Z_OK;
  while (true) {
    if (zs.avail_in == 0 && inLeft > 0) {
      std::size_t chunk = inLeft < UINT_MAX ? inLeft : UINT_MAX;
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(chunk);
      in += chunk;
      inLeft -= chunk;
    }
    std::size_t outChunk = want - outDone < UINT_MAX ? want - outDone : UINT_MAX;
    unsigned char spare = 0;
    // With the buffer full, offer one spare byte so that too-long data shows itself.
    zs.next_out = outChunk ? outBytes + outDone : &spare;
    zs.avail_out = outChunk ? static_cast<uInt>(outChunk) : 1;
    uInt before = zs.avail_out;
    rc = ::inflate(&zs, Z_NO_FLUSH);
    std::size_t produced = before - zs.avail_out;
    if (!outChunk && produced) {
      inflateEnd(&zs);
      error = name + " data decodes to more than " + sizeText(cells);
      return false;
    }
    outDone += produced;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) {
      inflateEnd(&zs);
      error = name + " data ends early: " + std::to_string(outDone) + " bytes, not " + sizeText(cells);
      return false;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      inflateEnd(&zs);
      error = name + " data is corrupt" + (zs.msg ? std::string(" (") + zs.msg + ")" : std::string());
      return false;
    }
  }
  inflateEnd(&zs);
  if (outDone != want) {
    error = name + " data decodes to " + std::to_string(outDone) + " bytes, not " + sizeText(cells);
    return false;
  }
  fixByteOrder(out.data(), cells);
  return true;
}

bool decodeTo(std::string_view text, std::string_view encoding, std::string_view compression,
              std::size_t cells, std::vector<std::uint32_t>& out, std::string& error, std::string* note) {
  out.clear();
  auto refuse = [&](std::string why) {
    error = std::move(why);
    out.clear();
    return false;
  };
  if (cells > kMaxCells) {
    return refuse("layer of " + std::to_string(cells) + " cells is above the limit of " +
                  std::to_string(kMaxCells));
  }
  if (encoding == "csv") {
    if (!compression.empty()) {
      return refuse("csv data cannot be compressed");
    }
    std::string why;
    return parseCsv(text, out, why) || refuse(std::move(why));
  }
  if (encoding != "base64") {
    return refuse("unknown data encoding \"" + std::string(encoding) + "\"");
  }
  if (!compression.empty() && compression != "zlib" && compression != "gzip" &&
      compression != "zstd") {
    return refuse("unknown data compression \"" + std::string(compression) + "\"");
  }
  Stray stray;
  std::vector<std::uint8_t> bytes = decodeBase64(text, stray);
  if (stray.count && note) *note = strayNote(stray);
  if (compression.empty()) {
    std::size_t count = bytes.size() / 4;
    if (count > kMaxCells) {
      return refuse("base64 data holds more than " + std::to_string(kMaxCells) + " values");
    }
    bytesToGids(bytes.data(), count, out);
    return true;
  }
  std::string why;
  return inflate(bytes.data(), bytes.size(), compression, cells, out, why) || refuse(std::move(why));
}

bool decodeExact(std::string_view text, std::string_view encoding, std::string_view compression,
                 std::uint32_t* grid, std::size_t cells) {
  if (cells > kMaxCells) return false;
  if (encoding == "csv") {
    if (!compression.empty()) return false;
    const char* p = text.data();
    std::size_t count = 0;
    std::string unused;
    return readCsv(p, p + text.size(), grid, cells, count, unused) == CsvStop::End && count == cells;
  }
  if (encoding != "base64") return false;
  const bool zstd = compression == "zstd";
  if (!zstd && compression != "zlib" && compression != "gzip") return false;
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[base64Room(text)]);
  Stray stray;
  const std::size_t size = static_cast<std::size_t>(decodeBase64Into(text, bytes.get(), stray) - bytes.get());
  if (stray.count) return false;  // the usual reading tells of them
  const std::size_t want = cells * 4;
  if (zstd) {
    if (ZSTD_decompress(grid, want, bytes.get(), size) != want) return false;
  } else if (!inflateWhole(bytes.get(), size, compression == "gzip", grid, want)) {
    return false;
  }
  fixByteOrder(grid, cells);
  return true;
}

Result decode(std::string_view text, std::string_view encoding, std::string_view compression,
              std::size_t cells) {
  Result r;
  decodeTo(text, encoding, compression, cells, r.gids, r.error, &r.note);
  return r;
}

}  // namespace tessel::layerdata
