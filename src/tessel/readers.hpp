// Helpers shared by the TMX and current-Tiled JSON readers (internal to the engine).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/formats.hpp"
#include "tessel/model.hpp"
#include "tessel/xml.hpp"

namespace tessel::readers {

// The folder part of a path, up to and including its last "/"; empty when there is none.
std::string folderOf(std::string_view path);
// `rel` joined to `folder`, with "." and "name/.." taken out; an escape stays visible as a leading
// "..", which the file layer refuses. An absolute `rel` is kept as written (and refused there).
std::string joinPath(std::string_view folder, std::string_view rel);

// An image layer's image, named relative to the map file; empty stays empty.
std::string imagePath(std::string_view mapFolder, std::string_view source);

std::optional<int> toInt(std::string_view text);
std::optional<std::uint32_t> toGid(std::string_view text);

// Prints an "ERROR: " line (the reason may already carry the prefix).
void printError(std::string_view reason);

// Reads a file named by a map, relative to the map's directory; prints the reason when it fails.
std::optional<std::string> readNamedFile(const MapSource& src, const std::string& path);

// One piece of an infinite map's layer.
struct Chunk {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint32_t> gids;
};
// The chunked layers of an infinite map, gathered while reading.
struct ChunkedLayer {
  MapLayer* layer = nullptr;
  int index = 0;
  std::vector<Chunk> chunks;
};
// An infinite map becomes a finite one as large as its chunks reach (tiles at negative places are
// dropped with a warning); chunked layers and layers that gave no size take that size.
void finishInfinite(MapRecord& map, std::vector<ChunkedLayer>& chunked,
                    const std::vector<MapLayer*>& unsized);

// The map's size in tiles lies within the caps; else false with the reason.
bool mapSizeOk(const MapRecord& map, std::string& error);

// Width x height as a cell count when both lie within the caps; nullopt otherwise.
std::optional<std::size_t> cellCount(int width, int height);

// Decodes one layer's (or chunk's) data, printing the reason and leaving `out` empty on failure.
void decodeInto(std::vector<std::uint32_t>& out, std::string_view text, std::string_view encoding,
                std::string_view compression, std::optional<std::size_t> cells, int index,
                const std::string& layerName);

// A tileset element (embedded in a TMX map or the root of a TSX file) into `t`; its image is
// resolved against `imageFolder`. `firstgid` and `source` are left to the caller.
void fillTilesetFromXml(MapTileset& t, const xml::Element& e, std::string_view imageFolder);
// The <property> children of a <properties> element into `table`, values as text.
void fillPropertiesFromXml(PropertyTable& table, const xml::Element* properties);

// An <object> element's fields onto `o`: only those the element gives, so a template's stay.
void applyXmlObject(MapObject& o, const xml::Element& e, int objectIndex, int layerIndex);

// Object templates (.tx files), read once per map.
class Templates {
 public:
  explicit Templates(const MapSource& src) : src_(&src) {}
  // Puts the fields of the template `name` (as the map at `mapFolder` writes it) onto `o`, its tile
  // renumbered into the map's tileset of the same name.
  void apply(MapObject& o, const MapRecord& map, const std::string& mapFolder, const std::string& name,
             int objectIndex, int layerIndex);

 private:
  struct Entry {
    bool ok = false;
    xml::Element object;
    std::string tilesetName;
    std::uint32_t firstgid = 1;
  };
  const Entry& load(const std::string& path);
  const MapSource* src_;
  std::vector<std::pair<std::string, Entry>> cache_;
};

}  // namespace tessel::readers
