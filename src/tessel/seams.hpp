// Seams for tests, fuzzers and tools: where the engine reads map files and makes tileset sheets,
// and reading map text into a record without the cache. The game never calls these.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tessel/model.hpp"

namespace platform {
class ImageSheet;
}

namespace tessel {

// Reads a whole file named relative to the root directory word ("Resource", "Documents",
// "Temporary"). Returns nullopt when the file is missing or the path is refused; `error` then holds
// the reason as it should be printed. Tests and fuzzers install an in-memory one (setFileSource).
using FileSource = std::function<std::optional<std::string>(std::string_view dir, std::string_view path,
                                                            std::string& error)>;

// Where a map came from: its directory word and its path (the cache key, e.g. "maps/kingdom.tmx").
// Files the map names (TSX, external JSON tilesets) are read through `read` relative to the folder
// of the file that names them.
struct MapSource {
  std::string dir;
  std::string path;
  const FileSource* read = nullptr;
};

// Where loadMap reads files from; an empty function restores the platform's files.
void setFileSource(FileSource source);

// Builds a record from map text (JSON when `json`, else TMX) without touching the cache.
MapRecordPtr readMapText(std::string_view text, const MapSource& src, bool json, std::string& error);

// Makes a tileset's sheet from an image path (relative to the resource directory); false when no
// sheet can be made. Tests install their own (setSheetMaker).
using SheetMaker = std::function<bool(const std::string& path, const MapTileset& ts,
                                      std::shared_ptr<platform::ImageSheet>& out)>;
void setSheetMaker(SheetMaker maker);

}  // namespace tessel
