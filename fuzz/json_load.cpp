// loadMap of a JSON map, legacy or current Tiled (with whatever its tileset files hold).
#include <cstddef>
#include <cstdint>

#include "map_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzmap::loadFrom(std::string_view(reinterpret_cast<const char*>(data), size), "maps/f.json");
  return 0;
}
