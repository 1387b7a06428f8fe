// Any text decodes to a value or an error; a value survives encoding and decoding unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto r = platform::decodeJson(text);
  if (!r.ok()) return 0;
  auto again = platform::decodeJson(platform::encodeJson(r.value));
  if (!again.ok() || !(again.value == r.value)) {
    // NaN never decodes, so only a real mismatch gets here.
    std::abort();
  }
  return 0;
}
