// loadMap of a TMX map (with whatever its TSX files hold).
#include <cstddef>
#include <cstdint>

#include "map_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzmap::loadFrom(std::string_view(reinterpret_cast<const char*>(data), size), "maps/f.tmx");
  return 0;
}
