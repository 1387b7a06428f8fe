// The XML reader on any text, with and without gathering layer tiles.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessel/xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tessel::xml::ParseOptions gather;
  gather.gatherTiles = true;
  auto r = tessel::xml::ParseXmlText(text, gather);
  if (r.ok() && r.root->name.empty()) __builtin_trap();
  tessel::xml::ParseXmlText(text);
  tessel::xml::FromXmlString(text);
  return 0;
}
