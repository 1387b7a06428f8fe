// Internal operations of the tile view shared by window.cpp, cells.cpp, camera.cpp and the rest.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/display.hpp"
#include "tessel/state.hpp"
#include "tessel/view_state.hpp"

namespace tessel {

// A view coordinate as a whole number, truncated and held within +-1e9 (none finite: 0), so that
// no cast of a far or broken position is undefined.
template <class Int>
Int clampToWhole(double v) {
  if (!std::isfinite(v)) return 0;
  constexpr double lim = 1e9;
  if (v > lim) return static_cast<Int>(lim);
  if (v < -lim) return static_cast<Int>(-lim);
  return static_cast<Int>(v);
}

// ---- the model as the view reads it (view_model.cpp) ----
int layerCount();
bool validLayer(int layer);
double layerScaleX(int layer);  // a positive number, 1 when unusable
double layerScaleY(int layer);
double layerParallaxX(int layer);
double layerParallaxY(int layer);
double layerLevel(int layer);
int layerW(int layer);  // tiles; 0 when the layer has no size
int layerH(int layer);
bool layerWrapsX(int layer);
bool layerWrapsY(int layer);
int orientation();  // 0 orthogonal, 1 isometric, 2 staggered
int referenceLayer();
// The group a drawn tile goes into: its depth group on isometric maps (clamped to the groups that
// exist), else a group of the layer's tiles below its sprites.
platform::GroupPtr tileGroup(int layer, long locX = 1, long locY = 1, double offsetZ = 0);
// The layer's display group (null on isometric maps sorted by diagonals); the master group.
platform::GroupPtr layerGroup(int layer);
platform::GroupPtr masterGroup();
// Scrolls a layer by a translation of its group (or of its sub-group in every diagonal group).
void scrollLayer(int layer, double tx, double ty);
DisplayGroupData& groupData(int layer);
// The image sheet of a tileset (1-based), made once; null when its image cannot be read.
platform::ImageSheetPtr tilesetSheet(int tilesetIndex);
TileWindow& windowOf(int layer);
LayerCamera& cameraOf(int layer);
// Makes the per-layer window, camera and view records exist for every layer of the map.
void ensureLayerRecords();
// The content area as the view covers it.
struct ViewMetrics {
  double originX = 0, originY = 0, width = 480, height = 320;
};
ViewMetrics viewMetrics();
double isoMod();
// isoTransform of a scaled level position about the map centre.
platform::Point isoProject(double x, double y);
// The step of a layer's camera that ends on a bound; a zero scale or parallax leaves the step as it is.
void stepToBound(double bound, double camera, double scale, double parallax, double& step);
// The bound rule of a camera step of one layer: a step that would carry the camera past a bound
// ends on it. With `sprite` (a focus sprite's centre in level units), so does any step while the
// sprite is beyond the bound. The walking focus, the camera moves and the physics follow all hold
// their steps by it.
void holdByBounds(int layer, double& vx, double& vy, std::optional<platform::Point> sprite = std::nullopt);
// The camera offsets of one layer for the isometric view of its camera position.
void renewIsoOffsets(int layer);

// ---- cells (cells.cpp) ----
// The tile drawn in a cell of a layer's window, or null.
TileObj* cellTile(int layer, int gx, int gy);
// Draws one cell; `block` absent takes the layer's world grid.
void updateBlock(long locX, long locY, std::optional<std::int64_t> block, double posX, double posY,
                 int gx, int gy, int edge, int layer);
// Empties a cell (its tile leaves every set and goes back to the pool).
void destroyCell(int layer, int gx, int gy);
// The body of a drawn tile on a layer with physics; true when the tile left its cell as a sprite.
bool tilePhysics(int layer, TileObj& t, const MapTileset& ts, int gx, int gy);
// Takes a tile out of the animation, fade and tint sets.
void leaveSets(TileObj* t);
// Tops the layer's pool up to a whole window of plain tiles and makes room in the pools and the
// animation sets for a window's worth, so the cells a walk brings in are made from what is at hand.
// Sized by the window; a layer without a tile gets none.
void stockTiles(int layer);
// Every drawn tile of every layer goes; the pools are kept unless `dropPools`.
void clearAllWindows(bool dropPools);

// ---- camera (camera.cpp) ----
// The focus sprite's display position (content pixels) when it was made the focus, renewed each
// frame while a physics body carries it.
platform::Point focusPrevPos();
// One sub-step of a sprite move (scaled units); the camera follows the focus sprite within its
// layer's bounds.
void moveSpriteStep(MapSprite& sprite, double dx, double dy);
int moveCameraProc(int layer, double velX, double velY, bool toggle1 = false);
void moveCameraLayer(int layer, double velX, double velY);
// One sub-step of a layer's pending camera move (scaled units, before parallax).
void moveCameraLayerStep(int layer, double velX, double velY);

// ---- window (window.cpp) ----
// Placement of every layer (or one) at a camera coordinate or a loc; sprite and camera jumps.
struct PlaceOptions {
  std::optional<double> locX, locY;            // a loc
  std::optional<double> levelPosX, levelPosY;  // a camera coordinate (scaled units)
  bool disableParallax = false;
};
void gotoAll(const PlaceOptions& options);
void gotoLayer(const PlaceOptions& options, int layer);
struct CoreParams {
  int layer = 1;
  std::optional<double> levelPosX, levelPosY;  // a camera coordinate
  std::optional<double> locX, locY;
  std::optional<Margins> cullingMargin;
  bool rotationMargin = false;
};
void gotoLayerCore(const CoreParams& p);
// Cell i (0-based) of a window of w x h cells in the order the fill draws them: column by column,
// row by row on staggered maps, whose rows overlap.
struct Cell {
  int x = 0, y = 0;
};
Cell fillCell(int w, int h, int i);
// Moves the tile just drawn into a cell to its place among its group's children in that order:
// after the nearest drawn cell of the same group that the fill draws before it, else before the
// nearest one it draws after. The cells of one group are the window on orthogonal and staggered
// maps and one diagonal of it (x + y fixed) on isometric ones. So rows and columns entering on a
// shift, and redrawn cells, overlap their neighbours as after a fresh fill.
void keepFillOrder(int layer, int gx, int gy, const platform::DisplayObjectPtr& node);

// Guard against listeners that change the window while it is being changed.
class BusyScope {
 public:
  BusyScope() { ++state().view.busy; }
  ~BusyScope() { --state().view.busy; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};
// True (with a warning naming `fn`) when a window change is already running.
bool refuseWhileBusy(std::string_view fn);

}  // namespace tessel
