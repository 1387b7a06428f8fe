// The tile engine's public operations: loading and the cache, tilesets, coordinates, sprites,
// queries and switches. It includes the other public headers (the map model, the records it hands
// out, the view and the motion), so a caller includes this one alone.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/display.hpp"
#include "tessel/model.hpp"
#include "tessel/motion.hpp"
#include "tessel/types.hpp"
#include "tessel/view.hpp"

namespace tessel {

// ---- loading and the cache ----

// Makes a map current; dir is "Resource" (or empty), "Documents" or "Temporary". Returns the
// master group. A missing or malformed file prints an "ERROR: " line and leaves no map current.
std::shared_ptr<platform::Group> loadMap(std::string_view src, std::string_view dir = "",
                                         bool unload = false);
// Reads a JSON map into the cache and builds its grids, without making it current. A TMX path, an
// unknown directory, a missing or malformed file or a map over the size caps prints an "ERROR: "
// line and caches nothing; a path already cached prints "<path> already preloaded".
void preloadMap(std::string_view src, std::string_view dir = "");

// The cache keys of every map read so far (paths as given, ".json" added where the load added it).
std::vector<std::string> getLoadedMaps();
// Drops a map from the cache by its key; an unknown key does nothing. The current map stays current.
void unloadMap(std::string_view path);

// ---- normalisation ----
// The layers (numbered from 1) whose "spriteLayer" is "true", also added to the sprite layers.
// With none, prints a warning and makes every layer a sprite layer.
std::vector<int> detectSpriteLayers();
// The object layers (numbered from 1); prints a warning when there is none.
std::vector<int> detectObjectLayers();

// ---- tilesets ----
// Registers the image `source` (and an optional tile-property file) for the tileset `name`, read
// by every later load; a current map's tileset of that name gets its sheet again at once. An image
// that cannot be read prints an "ERROR: " line when the sheet is made.
void loadTileSet(std::string_view name, std::string_view source,
                 std::optional<std::string> dataSource = std::nullopt);
// The names of the current map's tilesets, in firstgid order; empty with no map.
std::vector<std::string> getTileSetNames();

// ---- coordinates ----
// The two components of a conversion; a component is absent when it was not asked for or cannot
// be computed.
struct XY {
  std::optional<double> x{}, y{};
  bool operator==(const XY&) const = default;  // component by component; absent equals absent
};
// Converts between locs (tiles from 1), level positions (map pixels), grid cells of the drawn
// window (from 1) and screen positions (content pixels) by one of twelve named operations such as
// "locToLevelPos" or "screenPosToLoc"; locs come back wrapped. `layer` defaults to the reference
// layer. An unknown operation, no coordinate, no placed view or a layer that does not exist gives
// an empty XY, with no console line.
XY convert(std::string_view op, std::optional<double> x, std::optional<double> y,
           std::optional<int> layer = std::nullopt);
// The engine's form of convert: level positions in scaled units (one tile = the block size), and
// per axis a flag that leaves a loc or grid result unwrapped. Bad input gives an empty XY, as
// convert does.
XY IntCon(std::string_view op, std::optional<double> x, std::optional<double> y,
          std::optional<int> layer = std::nullopt, bool noWrapX = false, bool noWrapY = false);
// The isometric projection of a scaled level position about the map centre (a turn by -45
// degrees, the height halved), and its exact inverse.
std::array<double, 2> isoTransform(double x, double y);
std::array<double, 2> isoUntransform(double x, double y);
// isoTransform less the reference layer's isometric camera offset.
std::array<double, 2> isoTransform2(double x, double y);
// isoUntransform of a position plus the reference layer's isometric camera offset.
std::array<double, 2> isoUntransform2(double x, double y);
// The locs at the screen's edges: the loc under its top-left and under its bottom-right corner.
struct ScreenExtent {
  double top = 0, left = 0, bottom = 0, right = 0;
};
// The locs a layer (default the reference layer) shows at the screen's edges; none before a
// placement or for a layer that does not exist.
std::optional<ScreenExtent> getScreenExtent(std::optional<int> layer = std::nullopt);
// One side ("top", "left", "bottom" or "right") of getScreenExtent; another name gives none.
std::optional<double> getScreenExtent(std::optional<int> layer, std::string_view side);
// A loc column (row) wrapped once towards 1..the world's width (height): one width added below 1,
// one taken off above the width; a value further out stays outside. With no map it is unchanged.
double wuX(double x);
double wuY(double y);
// The window column (row) of a loc for a window starting at loc `firstLoc`: loc - firstLoc + 1,
// wrapped once by the world's width (height).
double blockToRectX(double loc, double firstLoc);
double blockToRectY(double loc, double firstLoc);
// The same wrapped by a layer's width (height); a layer that does not exist wraps by 0.
double blockToRectX2(double loc, double firstLoc, int layer);
double blockToRectY2(double loc, double firstLoc, int layer);

// ---- sprites ----
// Registers a display object on the map (again, when it is registered already) and places it at
// the setup's level position or loc. A level or layer that does not exist, or neither given,
// prints an "ERROR: " line and takes the reference layer. Null when the kind is none of the
// three, the display object is null or the map has no such layer. Writes the scaled position back
// into the setup.
MapSpritePtr addSprite(const std::shared_ptr<platform::DisplayObject>& sprite, SpriteSetup& setup);
// Unregisters a sprite and takes its display object off the screen; the record is marked removed.
// A null or unregistered sprite: nothing.
void removeSprite(const MapSpritePtr& sprite);
// Which sprites getSprites gives: each field given must match (positions in map pixels).
struct SpriteFilter {
  std::optional<std::string> name{};
  std::optional<double> locX{}, locY{};  // tiles
  std::optional<double> levelPosX{}, levelPosY{};  // map pixels
  std::optional<int> layer{};  // numbered from 1
  std::optional<double> level{};  // the layers' "level" property
};
// The registered sprites that match the filter, in registration order.
std::vector<MapSpritePtr> getSprites(const SpriteFilter& filter = {});
// The registered sprite of a display object, or null.
MapSpritePtr spriteOf(const platform::DisplayObject* display);

// ---- queries ----
// Where a tile query looks: a gid, or a loc (tiles) or a level position (map pixels), and a layer
// (numbered from 1) or a level.
struct TileQuery {
  std::optional<double> tile{};  // a gid
  std::optional<double> locX{}, locY{};  // tiles
  std::optional<double> levelPosX{}, levelPosY{};  // map pixels
  std::optional<int> layer{};  // numbered from 1
  std::optional<double> level{};  // the layers' "level" property
};
// With a layer: the gid there; without: one gid per layer, layer i at [i] ([0] unused).
using TileAtResult = std::variant<std::monostate, int, std::vector<int>>;
// The gid at the query's loc or level position, the loc wrapped into the layer; 0 off its grid.
// Nothing without a position or with a layer that does not exist.
TileAtResult getTileAt(const TileQuery& q);

// A tile's properties as getTileProperties gives them by level or by layer, with its layer's
// level and scale properties.
struct TilePropEntry {
  int tile = 0;  // the gid there, 0 for none
  std::optional<int> layer{};  // set in the level form only
  TilePropsPtr properties;  // null: none
  PropValue level, scaleX, scaleY;  // the layer's properties as stored; empty text when absent
};
// A set (tile, or loc and layer), a list by level, a list by layer index ([0] unused), or nothing.
using TilePropResult =
    std::variant<std::monostate, TilePropsPtr, std::vector<TilePropEntry>, std::vector<std::optional<TilePropEntry>>>;
// The property set of a tile: of a gid (q.tile), or of the tile at a loc on a layer, on each layer
// of a level, or on every layer. A level position is converted and written back into q as locX
// and locY. A gid out of range, a tile without properties, no position or a layer that does not
// exist gives nothing, with no console line.
TilePropResult getTileProperties(TileQuery& q);
// The level form (q.level with locX and locY) into a caller's list, emptied first; no allocation
// once the list has room. Other forms leave the list empty.
void getTileProperties(const TileQuery& q, std::vector<TilePropEntry>& entries);

// A layer's live property table. No layer prints an "ERROR: " line and takes the reference layer;
// a layer above the top or below 1 prints one and takes the top layer or layer 1. Null (with a
// warning) when the layer has no table.
PropertyTablePtr getLayerProperties(std::optional<int> layer = std::nullopt);
// The map's live property table; null, with a warning, when the map has none.
PropertyTablePtr getMapProperties();

// Which map objects getObject gives: on one object layer (numbered from 1) or the layers of a
// level, those covering a loc (tiles), at a level position (map pixels), or of a name or type;
// with none of these, every object.
struct ObjectQuery {
  std::optional<int> layer{};  // numbered from 1
  std::optional<double> level{};  // the layers' "level" property
  std::optional<double> locX{}, locY{};  // tiles
  std::optional<double> levelPosX{}, levelPosY{};  // map pixels
  std::optional<std::string> name{}, type{};  // exact matches
};
// The live objects the query matches, in layer and list order; each gets its layer written. None
// when nothing matches (with a warning when neither layer nor level was given), and none with an
// "ERROR: " line for a layer that is not an object layer. A query at a whole loc reads the object
// layers' cell indexes, made at load and again after addObject or removeObject: an object whose
// position a caller changes in place is found at its new loc once its layer's list changes.
std::optional<std::vector<MapObjectPtr>> getObject(const ObjectQuery& q);
// The same query into a caller's list (emptied first); true when it holds an object. With a list
// that has room, a query at a loc makes no allocation.
bool getObject(const ObjectQuery& q, std::vector<MapObjectPtr>& found);
// Appends an object to an object layer (numbered from 1). A layer that is not an object layer, or
// a null object, prints "ERROR: Not an Object Layer." and changes nothing.
void addObject(int layer, MapObjectPtr object);
// Removes the first object of a name from a layer, or from the first object layer that has one.
// Prints an "ERROR: " line when the layer is no object layer or no object has the name.
void removeObject(std::string_view name, std::optional<int> layer = std::nullopt);
// The first sprite layer (object layer) of a level, counted from layer 1; none when it has none.
std::optional<int> getSpriteLayer(double level);
std::optional<int> getObjectLayer(double level);

// Which layers getLayers and getLayerObj give: one layer (numbered from 1) or those of a level.
struct LayerQuery {
  std::optional<int> layer{};  // numbered from 1
  std::optional<double> level{};  // the layers' "level" property
};
using LayersResult = std::variant<std::monostate, MapLayerPtr, std::vector<MapLayerPtr>>;
// The live layer records: every layer with no query, one layer, or those of a level. Nothing for
// a layer that does not exist or a query with neither field.
LayersResult getLayers(std::optional<LayerQuery> q = std::nullopt);
using LayerObjResult =
    std::variant<std::monostate, GroupPtr, std::vector<GroupPtr>, std::vector<std::vector<GroupPtr>>>;
// The display groups of the layers getLayers would give; on isometric maps sorted by diagonals, a
// layer's group in every diagonal group. Nothing for a layer that does not exist.
LayerObjResult getLayerObj(std::optional<LayerQuery> q = std::nullopt);
// The master group that holds the whole map; null before a load and after cleanup.
GroupPtr getMapObj();
// The current map's live record; an empty record with no map.
MapRecordPtr getMap();
// The tile drawn at a loc of a layer (default the reference layer), the loc as the window counts
// it (not wrapped); null outside the window or for an empty cell.
std::shared_ptr<TileObj> getTileObj(double locX, double locY, std::optional<int> layer = std::nullopt);

// A drawn tile whose properties hold a key, with its loc.
struct TileWithProperty {
  int locX = 0, locY = 0;  // wrapped into the layer
  std::shared_ptr<TileObj> object{};
  TilePropsPtr properties;
};
// The drawn tiles of a layer, of a level or of every layer whose properties hold `key` (with the
// text `value` when given); only the tiles in the windows are searched.
std::vector<TileWithProperty> getTilesWithProperty(std::string_view key,
                                                   std::optional<std::string> value = std::nullopt,
                                                   std::optional<double> level = std::nullopt,
                                                   std::optional<int> layer = std::nullopt);

// ---- switches and cache control ----
// Turns bodies on for the next load: "all" or "map" (or none) for every layer, "by layer" for the
// layers whose "physics" is "true". Another mode changes nothing.
void enableBox2DPhysics(std::optional<std::string_view> mode = std::nullopt);
// Sets whether the bodies of a layer (numbered from 1) are active (awake): true or false sets it,
// none clears it, and every body the layer has follows. A layer without body settings: nothing.
void toggleLayerPhysicsActive(int layer, std::optional<bool> command = std::nullopt);
void toggleLayerPhysicsAwake(int layer, std::optional<bool> command = std::nullopt);
// A command of true or false sets the flag; none flips it. Layers whose properties name their own
// wrap keep it.
void toggleWorldWrapX(std::optional<bool> command = std::nullopt);
void toggleWorldWrapY(std::optional<bool> command = std::nullopt);
// Makes `group` the map's master group, moving the old one's members into it; null does nothing.
void setParentGroup(const GroupPtr& group);
// Makes loads read the flip and turn bits of tiles, until cleanup turns it off.
void enableTileFlipAndRotation();
// A layer's "level" property (numbered from 1); none for a layer that does not exist or has none.
std::optional<double> getLevel(int layer);

}  // namespace tessel
