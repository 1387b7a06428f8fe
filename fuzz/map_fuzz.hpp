// Shared by the map-loading fuzzers: loadMap over an in-memory file source.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/display.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"

namespace fuzzmap {

// The input is the map file; after a line "--file--" comes the text every other file read gives
// (external tilesets and the like).
inline void loadFrom(std::string_view input, const std::string& path) {
  static bool quiet = [] { return std::freopen("/dev/null", "w", stdout) != nullptr; }();
  (void)quiet;
  std::string_view map = input, other;
  if (auto cut = input.find("\n--file--\n"); cut != std::string_view::npos) {
    map = input.substr(0, cut);
    other = input.substr(cut + 10);
  }
  tessel::resetState();
  tessel::setFileSource([&](std::string_view, std::string_view p, std::string& error) -> std::optional<std::string> {
    if (p == path) return std::string(map);
    if (other.empty()) {
      error = "cannot open " + std::string(p);
      return std::nullopt;
    }
    return std::string(other);
  });
  tessel::setSheetMaker([](const std::string&, const tessel::MapTileset&,
                           std::shared_ptr<platform::ImageSheet>& out) {
    out.reset();
    return false;
  });
  tessel::loadMap(path);
  tessel::loadMap(path);  // and once more from the cache
  tessel::setFileSource(nullptr);
  tessel::resetState();
  platform::resetStage();
}

}  // namespace fuzzmap
