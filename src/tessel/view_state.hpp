// State of the tile view kept beside the module state: drawn tiles, their pool and the sets of
// running animations, fades and tints, the camera focus and the objects made outside the grid.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "tessel/model.hpp"
#include "tessel/state.hpp"

namespace tessel {

// A drawn tile in a window cell.
struct TileObj {
  platform::DisplayObjectPtr node;  // an Image, or a Sprite for animated tiles
  platform::ImagePtr image;         // the node when it is an Image (pooled)
  platform::SpritePtr sprite;       // the node when it is a Sprite
  double sX = 0, sY = 0;
  double offsetX = 0, offsetY = 0;
  double w = 0, h = 0;
  int layer = 0;
  double level = 1;
  int locX = 0, locY = 0;  // wrapped
  int index = 0;           // 1-based sheet frame
  int tileSet = 0;         // 1-based tileset
  int localId = 0;         // `tile` is this in decimal
  TilePropsPtr properties;
  std::optional<int> sync;
  // Lighting on: the lit colour given at the draw (the refresh moves it) and the lights met.
  std::optional<std::array<double, 3>> color;
  std::vector<int> litBy;
  bool physics = false;
  platform::BodyPtr body;  // the static body of a tile that keeps its cell
  std::string bodyType;    // the type of that body
  platform::BodyPart bodyPart;  // its parameters (for copies made by makeSprite)
  bool isAwake = false, isBodyActive = false;
  double width = 0, height = 0;

  // Fade and tint of the single tile.
  StepList deltaFade;
  double tempAlpha = 1;
  std::array<StepList, 3> deltaTint;
  std::optional<std::array<double, 3>> currentColor;

  // Set membership (position in the set's vector, -1 outside).
  int animSlot = -1, fadeSlot = -1, tintSlot = -1;
  bool inCell = false;   // held by a window cell
  bool handedOut = false;  // given to a caller (listener target, keepObject): never pooled

  std::string tile() const { return std::to_string(localId); }
  double getX() const;
  double getY() const;
};
using TileObjPtr = std::shared_ptr<TileObj>;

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

// A set of tiles with O(1) insert and removal; each tile keeps its slot.
class TileSet {
 public:
  explicit TileSet(int TileObj::*slot) : slot_(slot) {}
  void add(TileObj* t);
  void remove(TileObj* t);
  bool has(const TileObj* t) const { return t && t->*slot_ >= 0; }
  void clear();
  std::size_t size() const { return items_.size(); }
  const std::vector<TileObj*>& items() const { return items_; }

 private:
  int TileObj::*slot_;
  std::vector<TileObj*> items_;
};

// One layer's window cells and its drawn-tile pool.
struct LayerView {
  platform::GroupPtr group;  // the layer's display group when the map has none
  platform::GroupPtr tiles;  // the group its tiles are drawn into
  std::vector<TileObjPtr> pool;  // tiles free for reuse
  // Animated tiles free for reuse, with their sprites, by the tile properties they were made from.
  std::vector<std::pair<const TilePropertySet*, TileObjPtr>> animatedPool;
};

struct ViewState {
  bool masterSupplied = false;  // given by the caller through goto's parentGroup
  std::vector<std::string> propertyListeners;   // tile property keys that raise events
  std::vector<LayerView> layers;  // index 0 unused
  TileSet animatedTiles{&TileObj::animSlot};
  TileSet fadingTiles{&TileObj::fadeSlot};
  TileSet tintingTiles{&TileObj::tintSlot};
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
};

ViewState& viewState();
void resetViewState();

}  // namespace tessel
