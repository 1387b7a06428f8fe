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
// Reads a JSON map into the cache and builds its grids, without making it current.
void preloadMap(std::string_view src, std::string_view dir = "");

std::vector<std::string> getLoadedMaps();
void unloadMap(std::string_view path);

// ---- normalisation ----
std::vector<int> detectSpriteLayers();
std::vector<int> detectObjectLayers();

// ---- tilesets ----
void loadTileSet(std::string_view name, std::string_view source,
                 std::optional<std::string> dataSource = std::nullopt);
std::vector<std::string> getTileSetNames();

// ---- coordinates ----
struct XY {
  std::optional<double> x{}, y{};
  bool operator==(const XY&) const = default;
};
// Public conversion: level positions in map pixels, locs wrapped.
XY convert(std::string_view op, std::optional<double> x, std::optional<double> y,
           std::optional<int> layer = std::nullopt);
// The engine's conversion: level positions in scaled units; no-wrap flags per axis.
XY IntCon(std::string_view op, std::optional<double> x, std::optional<double> y,
          std::optional<int> layer = std::nullopt, bool noWrapX = false, bool noWrapY = false);
std::array<double, 2> isoTransform(double x, double y);
std::array<double, 2> isoTransform2(double x, double y);
std::array<double, 2> isoUntransform(double x, double y);
std::array<double, 2> isoUntransform2(double x, double y);
struct ScreenExtent {
  double top = 0, left = 0, bottom = 0, right = 0;
};
std::optional<ScreenExtent> getScreenExtent(std::optional<int> layer = std::nullopt);
std::optional<double> getScreenExtent(std::optional<int> layer, std::string_view side);
double wuX(double x);
double wuY(double y);
double blockToRectX(double loc, double firstLoc);
double blockToRectY(double loc, double firstLoc);
double blockToRectX2(double loc, double firstLoc, int layer);
double blockToRectY2(double loc, double firstLoc, int layer);

// ---- sprites ----
// Registers a display object on the map; null when the kind is none of the three.
MapSpritePtr addSprite(const std::shared_ptr<platform::DisplayObject>& sprite, SpriteSetup& setup);
void removeSprite(const MapSpritePtr& sprite);
struct SpriteFilter {
  std::optional<std::string> name{};
  std::optional<double> locX{}, locY{};
  std::optional<double> levelPosX{}, levelPosY{};  // map pixels
  std::optional<int> layer{};
  std::optional<double> level{};
};
std::vector<MapSpritePtr> getSprites(const SpriteFilter& filter = {});
// The registered sprite of a display object, or null.
MapSpritePtr spriteOf(const platform::DisplayObject* display);

// ---- queries ----
struct TileQuery {
  std::optional<double> tile{};  // a gid
  std::optional<double> locX{}, locY{};
  std::optional<double> levelPosX{}, levelPosY{};  // map pixels
  std::optional<int> layer{};
  std::optional<double> level{};
};
// With a layer: the gid there; without: one gid per layer, layer i at [i] ([0] unused).
using TileAtResult = std::variant<std::monostate, int, std::vector<int>>;
TileAtResult getTileAt(const TileQuery& q);

struct TilePropEntry {
  int tile = 0;
  std::optional<int> layer{};
  TilePropsPtr properties;  // null: none
  PropValue level, scaleX, scaleY;
};
// A set (tile, or loc and layer), a list by level, a list by layer index ([0] unused), or nothing.
using TilePropResult =
    std::variant<std::monostate, TilePropsPtr, std::vector<TilePropEntry>, std::vector<std::optional<TilePropEntry>>>;
// A level position is converted and written back into q as locX and locY.
TilePropResult getTileProperties(TileQuery& q);
// The level form (q.level with locX and locY) into a caller's list, emptied first; no allocation
// once the list has room. Other forms leave the list empty.
void getTileProperties(const TileQuery& q, std::vector<TilePropEntry>& entries);

PropertyTablePtr getLayerProperties(std::optional<int> layer = std::nullopt);
PropertyTablePtr getMapProperties();

struct ObjectQuery {
  std::optional<int> layer{};
  std::optional<double> level{};
  std::optional<double> locX{}, locY{};
  std::optional<double> levelPosX{}, levelPosY{};
  std::optional<std::string> name{}, type{};
};
// A query at a whole loc reads the object layers' cell indexes, made at load and again after
// addObject or removeObject: an object whose position a caller changes in place is found at its
// new loc once its layer's list changes.
std::optional<std::vector<MapObjectPtr>> getObject(const ObjectQuery& q);
// The same query into a caller's list (emptied first); true when it holds an object. With a list
// that has room, a query at a loc makes no allocation.
bool getObject(const ObjectQuery& q, std::vector<MapObjectPtr>& found);
void addObject(int layer, MapObjectPtr object);
void removeObject(std::string_view name, std::optional<int> layer = std::nullopt);
std::optional<int> getSpriteLayer(double level);
std::optional<int> getObjectLayer(double level);

struct LayerQuery {
  std::optional<int> layer{};
  std::optional<double> level{};
};
using LayersResult = std::variant<std::monostate, MapLayerPtr, std::vector<MapLayerPtr>>;
LayersResult getLayers(std::optional<LayerQuery> q = std::nullopt);
using LayerObjResult =
    std::variant<std::monostate, GroupPtr, std::vector<GroupPtr>, std::vector<std::vector<GroupPtr>>>;
LayerObjResult getLayerObj(std::optional<LayerQuery> q = std::nullopt);
GroupPtr getMapObj();
MapRecordPtr getMap();
std::shared_ptr<TileObj> getTileObj(double locX, double locY, std::optional<int> layer = std::nullopt);

struct TileWithProperty {
  int locX = 0, locY = 0;
  std::shared_ptr<TileObj> object{};
  TilePropsPtr properties;
};
std::vector<TileWithProperty> getTilesWithProperty(std::string_view key,
                                                   std::optional<std::string> value = std::nullopt,
                                                   std::optional<double> level = std::nullopt,
                                                   std::optional<int> layer = std::nullopt);

// ---- switches and cache control ----
void enableBox2DPhysics(std::optional<std::string_view> mode = std::nullopt);
void toggleLayerPhysicsActive(int layer, std::optional<bool> command = std::nullopt);
void toggleLayerPhysicsAwake(int layer, std::optional<bool> command = std::nullopt);
// A command of true or false sets the flag; none (or any other value) flips it.
void toggleWorldWrapX(std::optional<bool> command = std::nullopt);
void toggleWorldWrapY(std::optional<bool> command = std::nullopt);
// Makes `group` the map's master group, moving the old one's members into it.
void setParentGroup(const GroupPtr& group);
void enableTileFlipAndRotation();
std::optional<double> getLevel(int layer);

}  // namespace tessel
