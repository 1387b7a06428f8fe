// The seam between loadMap and the map file readers other than the legacy JSON one.
// load.cpp owns the cache and the order of a load; the readers only build records.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "tessel/model.hpp"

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

// Builds a map record from TMX text. Returns null on failure and sets `error` to the reader's
// message (e.g. "XmlParser: unclosed map"), which loadMap prints after "ERROR: ".
// With `earlyGrids` (a load), layers that take the map's size as they stand get their world grid
// while they are read and keep empty data (see buildGridEarly).
MapRecordPtr readTmx(std::string_view text, const MapSource& src, std::string& error, bool earlyGrids = false);

// True when a parsed JSON map was written by Tiled 1.x or uses what only the current form has:
// `tiledversion`, a `version` other than the number 1, a top-level `type`, `class` anywhere,
// property arrays anywhere (objects included), a tileset `tiles` array or `source`, object
// templates, string layer data, chunks, group layers.
bool isModernJson(simdjson::dom::element root);

// Builds a map record from a JSON map in the current Tiled form. Same contract as readTmx.
MapRecordPtr readModernJson(simdjson::dom::element root, const MapSource& src, std::string& error);

// Decodes one layer's data ("csv" or "base64"; compression "", "zlib", "gzip" or "zstd") into
// exactly `count` gids. False with `error` set on bad input or a decoded size other than count x 4.
bool decodeLayerData(std::string_view text, std::string_view encoding, std::string_view compression,
                     std::size_t count, std::vector<std::uint32_t>& out, std::string& error);

}  // namespace tessel
