// A font faces list of any text registers what it can, and every face it names resolves to a font
// that measures and draws a line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "map_fuzz.hpp"
#include "platform/system.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzmap::startPlatform();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto dir = fuzzmap::scratchDir() / "fonts";
  std::filesystem::create_directories(dir);
  const auto list = dir / "faces.txt";
  std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
  platform::loadFontFaces(list);
  for (std::size_t at = 0, n = 0; at < text.size() && n < 4; ++n) {
    const auto eol = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, eol - at);
    const std::string face(line.substr(0, line.find('\t')));
    platform::measureText("Gale", face, 12);
    auto t = platform::newText(nullptr, "Gale", 10, 10, face, 12);
    platform::advanceFrames(1);
    t->removeSelf();
    at = eol + 1;
  }
  platform::resetStage();
  return 0;
}
