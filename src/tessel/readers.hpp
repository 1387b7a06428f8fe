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
  bool refused = false;  // its data was refused with a line when it was read
};
// The chunked layers of an infinite map, gathered while reading.
struct ChunkedLayer {
  MapLayer* layer = nullptr;
  int index = 0;
  std::vector<Chunk> chunks;
};
// An infinite map becomes a finite one that holds every chunk: its grid starts at the smallest
// chunk origin, objects move by the same offset and `originX`/`originY` say where Tiled's tile 0
// lies; chunked layers and layers that gave no size take the map's size. A chunk whose data holds
// fewer tiles than its size is refused with a line and left empty.
void finishInfinite(MapRecord& map, std::vector<ChunkedLayer>& chunked,
                    const std::vector<MapLayer*>& unsized);

// The map's size in tiles lies within the caps; else false with the reason.
bool mapSizeOk(const MapRecord& map, std::string& error);
// A tile width and height of at least 1, checked as soon as they are read: every window and
// drawn size divides by them.
bool tileSizeOk(const MapRecord& map, std::string& error);

// Width x height as a cell count when both lie within the caps; nullopt otherwise.
std::optional<std::size_t> cellCount(int width, int height);

// Decodes one layer's (or chunk's) data, printing the reason and leaving `out` empty on failure
// (then false); what is amiss in data that decodes gets a warning.
bool decodeInto(std::vector<std::uint32_t>& out, std::string_view text, std::string_view encoding,
                std::string_view compression, std::optional<std::size_t> cells, int index,
                const std::string& layerName);

// A tileset element (embedded in a TMX map or the root of a TSX file) into `t`; its image is
// resolved against `imageFolder`. `firstgid` and `source` are left to the caller.
void fillTilesetFromXml(MapTileset& t, const xml::Element& e, std::string_view imageFolder);
// One item of a list property (Tiled 1.11): its number when it is one, and its text.
struct ListItem {
  std::optional<double> number;
  std::string text;
};
// A list of numbers becomes a number list, any other list a record of its texts keyed "1", "2", ...
PropValue listProperty(const std::vector<ListItem>& items);

// The <property> children of a <properties> element into `table`, values as text (lists as above).
void fillPropertiesFromXml(PropertyTable& table, const xml::Element* properties);

// An <object> element's fields onto `o`: only those the element gives, so a template's stay.
void applyXmlObject(MapObject& o, const xml::Element& e, int objectIndex, int layerIndex);

// An external tileset file (.tsx, .tsj or .json) named `path` (relative to the map's directory)
// into `t`, its image resolved beside the file; a failure prints its line and leaves `t` as it was.
void loadExternalTileset(MapTileset& t, const MapSource& src, const std::string& path);

// A JSON object template (.tj or .json): its object's fields onto `o`, and the firstgid and source of the
// tileset its tile is numbered in (both left alone when it names none). False with the reason.
bool readJsonTemplate(std::string_view text, MapObject& o, std::uint32_t& firstgid, std::string& tilesetSource,
                      std::string& error);

// Object templates (.tx, .tj and .json files), read once per map.
class Templates {
 public:
  explicit Templates(const MapSource& src) : src_(&src) {}
  // Puts the fields of the template `name` (as the map at `mapFolder` writes it) onto the fresh
  // object `o`, its tile renumbered into the map's tileset of the same name. A tileset the map
  // lacks is taken into the map after its own, as Tiled draws such a tile from it.
  void apply(MapObject& o, MapRecord& map, const std::string& mapFolder, const std::string& name,
             int objectIndex, int layerIndex);

 private:
  struct Entry {
    bool ok = false;
    MapObject object;
    std::string tilesetName;
    std::uint32_t firstgid = 1;
    MapTilesetPtr tileset;  // read from the template's tileset file, when it names one
    bool warned = false;
  };
  Entry& load(const std::string& path, int objectIndex, int layerIndex);
  const MapSource* src_;
  std::vector<std::pair<std::string, Entry>> cache_;
};

// What a map reader keeps while it reads one map: where it came from, the record it fills, the
// infinite map's chunked layers and the layers that gave no size, and the map's templates.
struct MapReading {
  MapReading(const MapSource& source, MapRecord& record)
      : src(source), map(record), mapFolder(folderOf(source.path)), templates(source) {}
  const MapSource& src;
  MapRecord& map;
  std::string mapFolder;
  int layerIndex = 0;
  std::vector<ChunkedLayer> chunked;
  std::vector<MapLayer*> unsized;
  Templates templates;
};

}  // namespace tessel::readers
