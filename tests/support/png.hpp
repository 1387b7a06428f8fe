// PNG files written from raw rows (each row its filter byte and pixels), for tests and fuzzers that
// need real image files of a chosen size without an image library.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pngfile {

inline void putBE32(std::string& s, std::uint32_t v) {
  for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
}

inline void chunk(std::string& png, const char* type, const std::string& data) {
  putBE32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  putBE32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// colourType 0 is greyscale, 6 RGBA; `raw` holds h rows of a filter byte and the row's pixels.
inline std::string encode(std::uint32_t w, std::uint32_t h, int bitDepth, int colourType, std::string_view raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  std::string ihdr;
  putBE32(ihdr, w);
  putBE32(ihdr, h);
  ihdr += static_cast<char>(bitDepth);
  ihdr += static_cast<char>(colourType);
  ihdr += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

}  // namespace pngfile
