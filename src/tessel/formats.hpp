// The seam between loadMap and the map file readers other than the legacy JSON one.
// load.cpp owns the cache and the order of a load; the readers only build records.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>


#include "tessel/json_doc.hpp"
#include "tessel/model.hpp"
#include "tessel/seams.hpp"

namespace tessel {

// Builds a map record from TMX text. Returns null on failure and sets `error` to the reader's
// message (e.g. "XmlParser: unclosed map"), which loadMap prints after "ERROR: ".
// With `earlyGrids` (a load), layers that take the map's size as they stand get their world grid
// while they are read and keep empty data (see buildGridEarly).
MapRecordPtr readTmx(std::string_view text, const MapSource& src, std::string& error, bool earlyGrids = false);

// True when a parsed JSON map was written by Tiled 1.x or uses what only the current form has:
// `tiledversion`, a `version` other than the number 1, a top-level `type`, `class` anywhere,
// property arrays anywhere (objects included), a tileset `tiles` array or `source`, object
// templates, string layer data, chunks, group layers.
bool isModernJson(const json::Node& root);

// Builds a map record from a JSON map in the current Tiled form. Same contract as readTmx; in a
// load (a document read into grids) the layers that take the map's size get their world grids.
MapRecordPtr readModernJson(json::Document& doc, const MapSource& src, std::string& error);

// Decodes one layer's data ("csv" or "base64"; compression "", "zlib", "gzip" or "zstd") into
// exactly `count` gids. False with `error` set on bad input or a decoded size other than count x 4.
bool decodeLayerData(std::string_view text, std::string_view encoding, std::string_view compression,
                     std::size_t count, std::vector<std::uint32_t>& out, std::string& error);

}  // namespace tessel
