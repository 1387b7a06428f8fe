// Any map text reads as enemy-group tokens: kind names of letters only, counts within the cap.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/battle_scene.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& t : battleScene::parseGroup(text)) {
    if (t.kind.empty() || t.count < 0 || t.count > battleScene::maxGroupSoldiers) std::abort();
    for (char c : t.kind)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) std::abort();
    if (text.find(t.kind + ":") == std::string_view::npos) std::abort();
  }
  return 0;
}
