// A dialog line of any bytes opens the box, is replaced by another and is drawn in a frame. The
// input holds both lines, cut at its first zero byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/dialog.hpp"
#include "map_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzmap::startPlatform(GALE_BUILD_DIR "/assets");
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto cut = text.find('\0');
  auto box = Dialog::create(text.substr(0, cut));
  platform::advanceFrames(1);
  box->setText(cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1));
  platform::advanceFrames(1);
  box->remove();
  platform::resetStage();
  return 0;
}
