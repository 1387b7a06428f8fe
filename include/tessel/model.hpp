// The map model: property values, tables and the records of a loaded map.
// Readers (JSON, TMX) fill these records; normalisation and the view work on them in place.
#pragma once
#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessel {

class PropertyTable;
using RecordPtr = std::shared_ptr<PropertyTable>;
using NumberList = std::vector<double>;

// Parses a whole text as a decimal number (surrounding blanks allowed); no hex, inf or nan.
std::optional<double> parseNumber(std::string_view text);

// One property value: text as files store it, or a form the loader or a caller put in its place.
// A JSON array that is not all numbers decodes to a record keyed "1", "2", ...
class PropValue {
 public:
  using Storage = std::variant<std::string, double, bool, NumberList, RecordPtr>;

  // Text by default; an int is held as a double.
  PropValue() = default;
  PropValue(std::string s) : v_(std::move(s)) {}
  PropValue(std::string_view s) : v_(std::string(s)) {}
  PropValue(const char* s) : v_(std::string(s)) {}
  PropValue(double d) : v_(d) {}
  PropValue(int i) : v_(static_cast<double>(i)) {}
  template <std::same_as<bool> B>
  PropValue(B b) : v_(b) {}
  PropValue(NumberList l) : v_(std::move(l)) {}
  PropValue(RecordPtr r) : v_(std::move(r)) {}

  // The value as held, for visiting every kind.
  const Storage& storage() const { return v_; }
  Storage& storage() { return v_; }

  bool isText() const { return std::holds_alternative<std::string>(v_); }  // text of any content
  // True only when the value is text equal to `s` ("compares with "true"").
  bool isText(std::string_view s) const {
    auto* t = std::get_if<std::string>(&v_);
    return t && *t == s;
  }
  // Each gives the value when it is of that kind, else nullptr.
  const std::string* text() const { return std::get_if<std::string>(&v_); }
  const double* numberValue() const { return std::get_if<double>(&v_); }
  const bool* boolValue() const { return std::get_if<bool>(&v_); }
  const NumberList* list() const { return std::get_if<NumberList>(&v_); }
  NumberList* list() { return std::get_if<NumberList>(&v_); }
  RecordPtr record() const {  // the record, or nullptr for any other kind
    auto* r = std::get_if<RecordPtr>(&v_);
    return r ? *r : nullptr;
  }
  // A number, or a text that parses whole as one.
  std::optional<double> number() const;

  bool operator==(const PropValue& o) const;  // same kind and value; records compare by content

 private:
  Storage v_{std::string()};
};

// Key to value, in insertion order; small tables, linear lookup.
class PropertyTable {
 public:
  using Entry = std::pair<std::string, PropValue>;

  // The value of a key, nullptr when absent; keys match exactly.
  const PropValue* find(std::string_view key) const;
  PropValue* find(std::string_view key);
  bool has(std::string_view key) const { return find(key) != nullptr; }
  // Replaces the value in place (keeping its position) or appends a new entry.
  PropValue& set(std::string_view key, PropValue value);
  bool erase(std::string_view key);  // false when the key was absent
  void clear() { entries_.clear(); }  // no entries left
  bool isText(std::string_view key, std::string_view s) const {  // the key's value is text equal to `s`
    auto* v = find(key);
    return v && v->isText(s);
  }
  // The key's value as a number (a text that parses whole counts); none when absent.
  std::optional<double> number(std::string_view key) const {
    auto* v = find(key);
    return v ? v->number() : std::nullopt;
  }

  // Entries in insertion order.
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool operator==(const PropertyTable& o) const;  // same entries in the same order

 private:
  std::vector<Entry> entries_;
};
using PropertyTablePtr = std::shared_ptr<PropertyTable>;

// A new empty property table.
inline PropertyTablePtr makeTable() { return std::make_shared<PropertyTable>(); }

// A grid over locs: columns 1..width, rows 1..height, stored flat row after row.
template <class T>
struct Grid {
  int width = 0;  // columns
  int height = 0;  // rows
  std::vector<T> cells;  // row after row

  void assign(int w, int h, const T& fill) {  // a size below 0 is 0; every cell becomes `fill`
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  }
  bool has(int x, int y) const { return x >= 1 && y >= 1 && x <= width && y <= height; }  // inside the grid
  std::size_t index(int x, int y) const {  // the flat index of a cell; the caller checks has() first
    return static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x - 1);
  }
  // 1-based; the caller checks has() first.
  T& at(int x, int y) { return cells[index(x, y)]; }
  const T& at(int x, int y) const { return cells[index(x, y)]; }
  bool empty() const { return cells.empty(); }  // no cells
};

// Tiled writes these four bits above a gid; the rest is the gid.
inline constexpr std::uint32_t kGidFlagBits = 0xF0000000u;
inline constexpr std::uint32_t kGidMask = 0x0FFFFFFFu;
// flipRotation code of a loc whose value carried no flip bits.
inline constexpr std::uint8_t kNoFlip = 0xFF;

// A vertex of an object's polygon or polyline, in map pixels from the object's position.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;  // same coordinates
};

// One object of an object layer, as written in the map (doubled on isometric maps by the first load).
struct MapObject {
  std::optional<int> id;
  std::string name;
  std::string type;  // `type`, or `class` where a file gives no type
  double x = 0, y = 0;  // map pixels
  double width = 0, height = 0;  // 0 when the map gives none
  double rotation = 0;  // degrees clockwise
  bool visible = true;
  std::optional<std::uint32_t> gid;  // tile objects: as written, flag bits included
  bool ellipse = false;  // drawn as an ellipse in its box
  bool point = false;  // a point object, with no size
  std::optional<std::vector<Point>> polygon;
  std::optional<std::vector<Point>> polyline;
  PropertyTablePtr properties = makeTable();  // text values
  std::optional<int> layer;                   // written by getObject
};
using MapObjectPtr = std::shared_ptr<MapObject>;

// The animation a tile plays, built from its animFrames/animDelay at every load.
struct SequenceData {
  std::string name = "null";
  std::vector<int> frames;  // sheet frame numbers
  double time = 0;          // whole cycle, ms
  int loopCount = 0;
};

// One tile's properties (the entry of `tileproperties` under its local id), shared with drawn tiles.
struct TilePropertySet {
  PropertyTable values;
  std::optional<SequenceData> sequenceData;
};
using TilePropsPtr = std::shared_ptr<TilePropertySet>;

// Named by a tileset's physicsSource; made by the view.
struct ShapeSource;

// One tileset of a map: its image sheet's geometry (map pixels) and its tiles' properties.
struct MapTileset {
  std::uint32_t firstgid = 1;  // gid of the tileset's first tile
  std::string name;
  std::string image;  // JSON: as the map names it; TMX/TSX: resolved against the file that names it
  double imagewidth = 0, imageheight = 0;  // map pixels
  double tilewidth = 0, tileheight = 0;  // map pixels
  double spacing = 0, margin = 0;  // map pixels between tiles, and around them
  std::optional<int> columns;    // as written, when the file gives it
  std::optional<int> tilecount;  // as written, when the file gives it
  std::string source;            // external tileset file as the map names it; empty when embedded
  PropertyTablePtr properties = makeTable();  // only physicsSource is read
  // Local tile id to its set; absent and empty differ.
  std::optional<std::map<int, TilePropsPtr>> tileproperties;
  std::shared_ptr<ShapeSource> physicsData;
  double physicsDataScale = 0;  // the x scale factor physicsData was made at
};
using MapTilesetPtr = std::shared_ptr<MapTileset>;

// A layer's light entries, kept by the lighting code.
class StampGrid;
struct StampGridFree {
  void operator()(StampGrid* grid) const noexcept;  // frees a map's stamp grid
};
class LightGrid;
struct LightGridFree {
  void operator()(LightGrid* grid) const noexcept;  // frees a layer's light grid
};

// Where the objects of an object layer lie, kept by the object queries.
struct ObjectCellIndex;
struct ObjectCellIndexFree {
  void operator()(ObjectCellIndex* index) const noexcept;  // frees an object layer's index
};

// One layer of a map: its tile grid, objects or image, properties and what the load derives.
struct MapLayer {
  std::string name;
  std::string type;  // "tilelayer", "objectgroup", "imagelayer" as written; may be empty
  int width = 0, height = 0;  // size in tiles; readers put the map's size when the file gives none
  std::optional<int> fileWidth, fileHeight;  // size before any crop, kept by the first load
  double opacity = 1;  // 0..1
  bool visible = true;
  double offsetx = 0, offsety = 0;  // map pixels
  std::optional<std::vector<std::uint32_t>> data;  // gids as written, row after row; tile layers only
  std::optional<std::string> image;                // image layers
  std::optional<std::vector<MapObjectPtr>> objects;  // object layers, in file order
  std::unique_ptr<ObjectCellIndex, ObjectCellIndexFree> objectIndex;  // of `objects`
  PropertyTablePtr properties = makeTable();
  double parallaxX = 1, parallaxY = 1;  // scroll factors: 1 moves with the map; divided by the layer's scale properties
  Grid<std::int32_t> world;                  // gid of each loc, 0 for none
  std::optional<Grid<std::uint8_t>> flipRotation;  // 0..7 or kNoFlip; only with flips enabled
  std::unique_ptr<LightGrid, LightGridFree> lighting;  // with lighting on
  double redLight = 255, greenLight = 255, blueLight = 255;  // base light, 0..255; lighting starts here
};
using MapLayerPtr = std::shared_ptr<MapLayer>;

// A loaded map: size (tiles), tile size (map pixels), tilesets, layers and what the load derives.
// The cached record is the live one: changes to the current map stay in the cache.
struct MapRecord : std::enable_shared_from_this<MapRecord> {
  int width = 0, height = 0;  // tiles
  double tilewidth = 0, tileheight = 0;  // map pixels
  std::string orientation;  // as read; after the first load `orientationCode` holds the code
  std::optional<int> orientationCode;  // 0 orthogonal, 1 isometric, 2 staggered; none for others
  std::string renderorder, staggeraxis, staggerindex;  // as written; not interpreted
  // Tiles from the grid's left and top edge to Tiled's tile 0: nonzero only for an infinite map,
  // whose grid starts at its smallest chunk origin (loc x is Tiled's column x - 1 - originX).
  int originX = 0, originY = 0;
  PropertyTablePtr properties;  // null for a file without properties
  std::vector<MapTilesetPtr> tilesets;  // file order; the load sorts them by firstgid (stable)
  std::vector<MapLayerPtr> layers;      // file order, bottom to top; layer i is layers[i - 1]
  // Layer elements the reader met, group layers included; the load refuses more than kMaxMapLayers.
  std::int64_t layerElements = 0;
  int numLevels = 1;  // 1 plus each change of level from one layer to the next, bottom up
  std::vector<int> numFrames;  // per tileset index - 1
  std::map<std::uint32_t, std::array<double, 3>> lightingData;  // gid to opacity
  // Per loc, the stamp of its latest lighting change (0 for none) and the stamp the refresh of its
  // tiles last caught up with; only a stamp above the second is refreshed.
  // Made at the first light cast on the map, of the size noted at its first load.
  std::unique_ptr<StampGrid, StampGridFree> lightToggle;
  std::unique_ptr<StampGrid, StampGridFree> lightToggle2;
  int lightToggleWidth = 0, lightToggleHeight = 0;
  double lastLightStamp = -1;  // the latest stamp written; stamps only grow
  bool modified = false;     // normalised by a first load
  bool gridsBuilt = false;   // world grids (and flip codes) made, by preloadMap or a first load

  // Orientation code as the engine treats it: unknown text counts as orthogonal.
  int orient() const { return orientationCode.value_or(0); }
  // Layer by 1-based index; null out of range.
  MapLayerPtr layer(int index) const {
    return index >= 1 && static_cast<std::size_t>(index) <= layers.size() ? layers[index - 1] : nullptr;
  }
};
using MapRecordPtr = std::shared_ptr<MapRecord>;

// Caps on sizes read from files, so no allocation follows an unchecked number.
inline constexpr int kMaxMapSide = 1 << 15;                  // tiles per axis
inline constexpr std::int64_t kMaxLayerCells = 1 << 24;      // cells per layer grid
inline constexpr std::int64_t kMaxMapCells = std::int64_t{1} << 26;  // cells over all layers
inline constexpr std::int64_t kMaxMapLayers = 1000;         // layer elements at every depth
inline constexpr std::int64_t kMaxDisplayGroups = std::int64_t{1} << 18;  // groups of one display tree
// Map pixels an object position or size may reach either way: the widest map of 1024-pixel tiles.
inline constexpr double kMaxObjectCoordinate = double{kMaxMapSide} * 1024;

}  // namespace tessel
