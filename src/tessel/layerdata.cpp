/*
 * Turns the text of a tile layer into 32-bit gids. decodeTo chooses the path: csv is parsed number
 * by number, while base64 becomes bytes that are either joined into gids directly or inflated
 * straight into the output vector. The helpers may leave partial output when they fail; decodeTo
 * clears it and passes on the reason. The cell limit has to be checked before inflating, because
 * the output is allocated at full size up front. Apart from a constant lookup table the functions
 * share no state.
 */
#include "tessel/layerdata.hpp"

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstring>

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
void fixByteOrder(std::vector<std::uint32_t>& gids) {
  if constexpr (std::endian::native == std::endian::big)
    for (auto& g : gids) g = __builtin_bswap32(g);
}

std::string sizeText(std::size_t cells) {
  return std::to_string(cells) + " x 4 = " + std::to_string(cells * 4) + " bytes";
}

}  // namespace

std::vector<std::uint8_t> decodeBase64(std::string_view text) {
  // An upper bound, cut to the real length at the end. Seven characters reserve 7 / 4 * 3 + 3 = 6
  // bytes and yield at most 5.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::uint8_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  std::uint32_t acc = 0;
  int n = 0;  // sextets held in acc
  while (p < end) {
    // Whole groups of four alphabet characters, the common case, go four at a time.
    if (n == 0) {
      while (end - p >= 4) {
        int a = kBase64[p[0]], b = kBase64[p[1]], c = kBase64[p[2]], d = kBase64[p[3]];
        // A single -1 makes the OR negative. The group is then left unread for the careful path
        // below, and this test must precede the shifts.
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
    // Skipping leaves acc and n alone, so a group may span a line break: "QU", a newline and "JD"
    // still give the bytes of "ABC". Once n is back to 0 the fast loop resumes.
    if (v < 0) continue;  // line breaks, blanks and stray characters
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
  // Two left-over sextets hold 12 bits, one byte and 4 spare bits; three hold 18, two bytes and 2
  // spare. "QQ==" gives 1040 >> 4 = 65, the letter A. A lone sextet is too short for a byte and is
  // dropped.
  if (n == 2) {
    *o++ = static_cast<std::uint8_t>(acc >> 4);
  } else if (n == 3) {
    *o++ = static_cast<std::uint8_t>(acc >> 10);
    *o++ = static_cast<std::uint8_t>(acc >> 2);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

// Blank text succeeds with no values, and a comma after the last value is accepted. An empty
// entry, a minus sign or a number above 32 bits is refused.
bool parseCsv(std::string_view s, std::vector<std::uint32_t>& out, std::string& error) {
  out.clear();
  std::size_t i = 0, n = s.size();
  auto skipBlanks = [&] {
    while (i < n && isBlank(s[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    if (out.size() >= kMaxCells) {
      error = "csv data holds more than " + std::to_string(kMaxCells) + " values";
      return false;
    }
    std::uint32_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + n, v);
    if (ec != std::errc() || ptr == s.data() + i) {
      // Finds the offending word for the message, cut to 20 characters so that a long run of junk
      // stays readable.
      std::size_t end = i;
      while (end < n && s[end] != ',' && !isBlank(s[end]) && end - i < 20) ++end;
      error = end == i ? "csv data has an empty entry"
                       : "csv value \"" + std::string(s.substr(i, end - i)) + "\" is not a tile number";
      return false;
    }
    out.push_back(v);
    i = static_cast<std::size_t>(ptr - s.data());
    skipBlanks();
    if (i < n) {
      // Also catches a number with a tail: "12abc" parses as 12 and then fails at the a.
      if (s[i] != ',') {
        error = "csv data has \"" + std::string(1, s[i]) + "\" where a comma belongs";
        return false;
      }
      ++i;
      skipBlanks();
    }
  }
  return true;
}

// Succeeds only when the data decodes to exactly cells x 4 bytes. Decompression writes into the
// vector's own storage, so `out` takes its final size first.
bool inflate(const std::uint8_t* data, std::size_t size, std::string_view compression,
             std::size_t cells, std::vector<std::uint32_t>& out, std::string& error) {
  out.assign(cells, 0);
  const std::size_t want = cells * 4;
  if (compression == "zstd") {
    std::size_t got = ZSTD_decompress(out.data(), want, data, size);
    // zstd returns sizes and error codes through the same integer, so this test must come before
    // comparing with `want`.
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
    fixByteOrder(out);
    return true;
  }
  // The zeroed struct selects zlib's default allocators and tells inflateInit2 that there is no
  // input yet.
  z_stream zs{};
  // 15 is the largest window, 32 KB; adding 16 makes zlib expect a gzip header and trailer.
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
    // Zero once the buffer is full. The loop still goes on then, because zlib may have the
    // checksum left to read before it reports the end of the stream.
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
    // Z_BUF_ERROR means no progress was possible and is not fatal in itself; with all input used
    // up, it means the stream was cut short.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) {
      inflateEnd(&zs);
      error = name + " data ends early: " + std::to_string(outDone) + " bytes, not " + sizeText(cells);
      return false;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      inflateEnd(&zs);
      // zlib's messages are static strings, so msg can still be read after inflateEnd.
      error = name + " data is corrupt" + (zs.msg ? std::string(" (") + zs.msg + ")" : std::string());
      return false;
    }
  }
  inflateEnd(&zs);
  if (outDone != want) {
    error = name + " data decodes to " + std::to_string(outDone) + " bytes, not " + sizeText(cells);
    return false;
  }
  fixByteOrder(out);
  return true;
}

bool decodeTo(std::string_view text, std::string_view encoding, std::string_view compression,
              std::size_t cells, std::vector<std::uint32_t>& out, std::string& error) {
  out.clear();
  // Returns false so that it can follow || below: it runs only when the helper failed, and `error`
  // is untouched on success.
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
  std::vector<std::uint8_t> bytes = decodeBase64(text);
  if (compression.empty()) {
    // The number of gids comes from the data here, not from `cells`: 400 bytes give 100 gids. The
    // csv path works the same way.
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

// Drops the bool, so callers tell failure by r.error; an empty gid list alone may also come from
// blank csv text.
Result decode(std::string_view text, std::string_view encoding, std::string_view compression,
              std::size_t cells) {
  Result r;
  decodeTo(text, encoding, compression, cells, r.gids, r.error);
  return r;
}

}  // namespace tessel::layerdata
