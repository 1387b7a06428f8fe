// Helpers shared by the engine's own source files; not part of the public operations.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.hpp"
#include "tessel/formats.hpp"
#include "tessel/loc_wrap.hpp"
#include "tessel/state.hpp"

namespace tessel {

// Shortest text of a number; whole numbers without a decimal point.
std::string numberText(double v);

// A whole number within int range, else none (so no cast of a file's number is undefined).
std::optional<int> asInt(double d);

// "0", "12" -> the id; "07", "-1", "x" -> none.
std::optional<int> canonicalTileId(std::string_view key);

// Builds a record from a JSON map in the legacy form. Null with `error` set when the document is
// not a map (no object, no whole width and height, no layer list, sizes out of range).
MapRecordPtr readLegacyJson(json::Document& doc, std::string& error);

// Decodes a JSON-valued property text (platform::decodeJson); none when it is not JSON. Arrays of
// numbers become number lists, other arrays records keyed "1", "2", ...; null is none.
std::optional<PropValue> decodeJsonText(std::string_view text);

// The file source in force: the one a test installed, else the platform's files.
const FileSource& fileSource();

// The sheet maker of the platform's images, used when no test installed one.
const SheetMaker& defaultSheetMaker();

// The cache key of a map path and how it is read: ".json" is added to a path without extension;
// a path with one is JSON when its file name contains ".json" or ends in ".tmj", else TMX (exact
// in case).
struct MapFileName {
  std::string key{};
  bool json = true;
};
MapFileName mapFileName(std::string_view src);

// Builds the sheet of the current map's tileset `index` (1-based), merging the tile properties of
// its registration.
void loadTileSetSheet(int index);

// The x and y scale of a tile picture of `native` map pixels drawn on `layer`.
double findScaleX(double native, int layer);
double findScaleY(double native, int layer);

// Frames of a tileset laid out as Tiled writes it (margin around the block, spacing between).
struct TileSheetLayout {
  int columns = 0, rows = 0;
  // 64-bit: each axis may count up to a million frames.
  std::int64_t frames() const { return std::int64_t{columns} * rows; }
};
TileSheetLayout tileSheetLayout(const MapTileset& ts);
// The tile count of a tileset as its image file gives it, as Tiled counts it; the declared count
// when the image is not there.
std::int64_t tileCountOfImage(const MapTileset& ts);
// Tilesets in firstgid order; of equal firstgids the file's order stays.
void sortTilesets(MapRecord& m);
// The one rule for which tileset holds a gid: its flag bits removed, the last tileset (in the
// sorted list) whose firstgid is at most the gid, so of equal firstgids the later. Index is
// 1-based; none for gid 0 or a gid below every firstgid.
struct GidTile {
  int tileset = 0;  // 1-based index
  int localId = 0;
  int frame() const { return localId + 1; }
};
std::optional<GidTile> tileOfGid(const MapRecord& m, std::uint32_t gid);
// Whether the gid is tile `localId` of tileset `tileset` (numbered from 1): no later tileset's
// range covers it.
bool gidIsTile(const MapRecord& m, std::uint32_t gid, int tileset, int localId);
// The tile property set of a gid, or null.
TilePropsPtr tilePropertiesOf(const MapRecord& m, std::uint32_t gid);
// Places a sprite on the screen from its level position (also done every frame).
void placeSprite(MapSprite& sprite);

// "Path to file = " text of a map path in a directory.
std::string fullPathText(std::string_view path, std::string_view dir);

// Steps of a load, in load order.
void normaliseMap(MapRecord& m);
// Builds the object layers' cell indexes of the current map (the object query keeps them after).
void indexObjects(MapRecord& m);

// Where the objects of an object layer lie, for the object query at a loc: each loc an object
// covers, with the object's position in the layer's list, sorted by loc; objects covering many
// locs are kept apart and tested on every query. Made at load for the tile size of the cover test,
// made again when that size or the list changes.
struct ObjectCellIndex {
  bool valid = false;
  double tileWidth = 0, tileHeight = 0;
  std::size_t count = 0;                                   // the list's size when made
  const void* front = nullptr;                             // the list's first and last object
  const void* back = nullptr;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;  // (loc key, position)
  std::vector<std::uint32_t> wide;                         // positions, ascending
};

// A layer's parallax per axis from its parallax and scale properties.
std::pair<double, double> layerParallax(const PropertyTable& t);
// Layer sizes from the file, the size properties and the crop; `report` prints refusals.
void deriveLayerSizes(MapRecord& m, bool report);
// An object layer: its properties carry "objectLayer" (the load marks every layer without tile
// data or image). Its object list may still be absent.
bool isObjectLayer(const MapLayer& l);
// A registered sprite's display scale on a layer: its level size at the scale factors and the
// layer's scale over its source size. On staggered maps, whose rows stand a quarter block apart,
// the height takes the x factor, as tile pictures do, so sprites keep their proportions.
void scaleSpriteDisplay(MapSprite& sp, int layer);
void buildDisplayTree(MapRecord& m);
void clearDisplayTree();
// The centre of the viewable content area: every group of the map's tree scales about it.
platform::Point viewCentre();
void pivotAtViewCentre(platform::Group& g);
// The master group, made (pivot at the view centre) when there is none.
const platform::GroupPtr& ensureMasterGroup();
void buildWorldGrids(MapRecord& m);
// The world grid of a layer, ready for a cell to be set. An object or image layer holds no cells
// until one is set (its cells read as 0 until then); this makes them, all empty, at the layer's size.
Grid<std::int32_t>& writableWorld(MapLayer& layer);
// Lends the world-grid storage of a map about to be destroyed (no one else holds it or its
// layers) to the next grid build, which takes what fits and drops the rest.
void recycleGrids(const MapRecordPtr& outgoing);
void dropSpareGrids();
// Makes a tile layer's world grid from its data right away when the load's grid build would give
// the same: no flips, the layer the map's size with no size or crop properties, data complete.
// The layer's data may then be emptied (not reset); the load checks its gids as usual.
bool buildGridEarly(const MapRecord& m, MapLayer& layer);
// The grid made by taking over `cells` (gids without their flip bits) when the same test passes
// for them, the layer's data then left empty.
bool adoptGridEarly(const MapRecord& m, MapLayer& layer, std::vector<std::int32_t>& cells);
// Room for a grid of `cells`, from the storage of the map being replaced when some fits.
std::vector<std::int32_t> takeCells(std::size_t cells);
// A grid filled as its layer's data is decoded, when the same test passes: the grid's cells for
// the layer's width x height gids as written, or null when its grid is made later from its data.
// finishEarlyGrid then keeps the grid the decoder filled (and empties the layer's data), or drops it.
std::uint32_t* startEarlyGrid(const MapRecord& m, MapLayer& layer);
void finishEarlyGrid(MapLayer& layer, bool filled);
void buildTileSetSheets();
void removeAllSprites();

// Load steps that the property setters and refresh run again (normalise.cpp).
void rederiveBaseColours(MapRecord& m);
void rederiveLayerPhysics(int index, const PropertyTable& t);
void rederiveTileProperties(MapRecord& m, int tilesetIndex);  // 0-based tileset
void wrapFromProperties(const PropertyTable& t, bool& wx, bool& wy);

// A JSON-valued light property as numbers: n of them (0: any count); one number stands for three.
std::optional<NumberList> lightList(const PropertyTable& t, std::string_view key, std::size_t n);
// A tile light for the tile at (x, y) of layer `index` whose property set is p, entered in
// `lights` (the counter advances); null with a warning when its colours are not three numbers.
LightPtr makeTileLight(MapRecord& m, const PropertyTable& p, int index, int x, int y, std::int64_t gid,
                       std::string_view who);
// makeTileLight in its parts: the light the property set gives a tile of layer `index`, placed
// nowhere (nothing when its colours are not three numbers); the warning for a tile without one;
// a copy of the light placed at (x, y) and entered in `lights`.
std::optional<Light> tileLightShape(const MapRecord& m, const PropertyTable& p, int index);
void warnBadTileLight(std::string_view who, std::int64_t gid);
LightPtr placeTileLight(MapRecord& m, const Light& shape, int x, int y);

}  // namespace tessel
