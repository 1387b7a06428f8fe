// Writing Tiled layer data: gids as little-endian bytes, zlib, gzip or zstd streams, base64 text.
// Header-only, so the benchmarks can use it too.
#pragma once
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace layer_data {

// Four bytes a gid, least significant first.
inline std::string gidBytes(const std::vector<std::uint32_t>& gids) {
  std::string s;
  s.reserve(gids.size() * 4);
  for (auto v : gids)
    for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  return s;
}

inline std::string base64(const std::string& in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(in.size() / 3 * 4 + 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
  }
  std::size_t rest = in.size() - i;
  if (rest) {
    unsigned v = (unsigned char)in[i] << 16 | (rest == 2 ? (unsigned char)in[i + 1] << 8 : 0);
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += rest == 2 ? a[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// how: "zlib", "gzip" or "zstd"; level is zlib's (zstd always uses 3).
inline std::string compress(const std::string& in, std::string_view how, int level = 9) {
  if (how == "zstd") {
    std::string out(ZSTD_compressBound(in.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
    return out;
  }
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, how == "gzip" ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, static_cast<uLong>(in.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The base64 text of the gids in a zlib stream, as current Tiled writes by default.
inline std::string zlibBase64(const std::vector<std::uint32_t>& gids) {
  return base64(compress(gidBytes(gids), "zlib"));
}

}  // namespace layer_data
