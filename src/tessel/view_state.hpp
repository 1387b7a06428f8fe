// The view's part of the module state: drawn tiles, their pool and the sets of running animations,
// fades and tints, the camera focus and the objects made outside the grid.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "tessel/model.hpp"
#include "tessel/types.hpp"

namespace tessel {


// Body shapes named by a tileset's or tile's "physicsSource": made in code, never loaded from data.
struct ShapeSource {
  virtual ~ShapeSource() = default;
  // The body parts of a shape id; none when the source has no such shape.
  virtual std::optional<std::vector<platform::BodyPart>> get(std::string_view shapeID) const = 0;
};
// Makes a source's shapes at a scale factor (scaled units per map pixel).
using ShapeSourceFactory = std::function<std::shared_ptr<ShapeSource>(double scale)>;
// Registers a source under a name ("physicsSource" without a script extension such as ".lua").
void registerShapeSource(std::string name, ShapeSourceFactory factory);
// The source of a property value at a scale, or null (with a warning naming `fn`).
std::shared_ptr<ShapeSource> findShapeSource(std::string_view value, double scale, std::string_view fn);

// A drawn tile as the view makes it: the public record and the view's bookkeeping. Every tile the
// view draws is one, so the view's own code casts a TileObj it drew back with cellOf.
struct TileCell : TileObj {
  // Set membership (position in the set's vector, -1 outside).
  int animSlot = -1, fadeSlot = -1, tintSlot = -1;
  bool handedOut = false;  // given to a caller (listener target, keepObject): never pooled
};
inline TileCell& cellOf(TileObj& t) { return static_cast<TileCell&>(t); }
inline const TileCell& cellOf(const TileObj& t) { return static_cast<const TileCell&>(t); }

// A set of drawn tiles with O(1) insert and removal; each tile keeps its slot.
class TileSet {
 public:
  explicit TileSet(int TileCell::*slot) : slot_(slot) {}
  void add(TileObj* t);
  void remove(TileObj* t);
  bool has(const TileObj* t) const { return t && cellOf(*t).*slot_ >= 0; }
  void clear();
  void reserve(std::size_t n);
  std::size_t size() const { return items_.size(); }
  const std::vector<TileObj*>& items() const { return items_; }

 private:
  int TileCell::*slot_;
  std::vector<TileObj*> items_;
};

// What a layer's grid asks of its pools, read from the grid once per layer record: whether it
// holds any tile, and how many tiles of each animated kind. Cells set later do not change it; it
// only sizes the pools.
struct PoolNeeds {
  struct AnimatedKind {
    TilePropsPtr props;
    int tileset = 0;
    std::size_t tiles = 0;
  };
  std::weak_ptr<const MapLayer> of;  // the layer record read
  bool anyTile = false;
  std::vector<AnimatedKind> kinds;
};

// One layer's window cells and its drawn-tile pool.
struct LayerView {
  platform::GroupPtr group;  // the layer's display group when the map has none
  platform::GroupPtr tiles;  // the group its tiles are drawn into
  std::vector<TileObjPtr> pool;  // tiles free for reuse
  // Animated tiles free for reuse, with their sprites, by the tile properties they were made from.
  std::vector<std::pair<const TilePropertySet*, TileObjPtr>> animatedPool;
  PoolNeeds needs;
};

struct ViewState {
  bool masterSupplied = false;  // given by the caller through goto's parentGroup
  std::vector<std::string> propertyListeners;   // tile property keys that raise events
  std::vector<LayerView> layers;  // index 0 unused
  TileSet animatedTiles{&TileCell::animSlot};
  TileSet fadingTiles{&TileCell::fadeSlot};
  TileSet tintingTiles{&TileCell::tintSlot};
  std::vector<std::weak_ptr<platform::DisplayObject>> tempObjects;
  bool firstGotoDone = false;
  // Shape sources named by tiles' "physicsSource", by name: the scale they were made at and the
  // source (null when none was found), so a shape file is read once, not at every draw.
  std::map<std::string, std::pair<double, std::shared_ptr<ShapeSource>>, std::less<>> tileShapeSources;
  double rotOffX = 0, rotOffY = 0;
  // Window-changing work in progress: a fill, a shift or a teardown.
  int busy = 0;
  // The sprite whose moves carry every layer's camera, and its display position when it was set.
  std::weak_ptr<MapSprite> cameraFocus;
  platform::Point prevPos;
  // World cells emptied by tiles that left the grid as bodies, put back at teardown so that the
  // cached map keeps its tiles: (layer record, x, y, gid).
  struct Emptied {
    std::weak_ptr<MapLayer> layer;
    int x, y;
    std::int32_t gid;
  };
  std::vector<Emptied> emptiedCells;
  // Gids whose missing tileset was reported, so each is reported once.
  std::set<std::int64_t> warnedGids;
};


}  // namespace tessel
