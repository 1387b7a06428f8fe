// Module-wide state of the tile engine: one instance, every field with its starting value.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/model.hpp"
#include "tessel/window_ring.hpp"

namespace platform {
class Group;
class ImageSheet;
class DisplayObject;
}  // namespace platform

namespace tessel {

// Collision filter of a layer's or tile's bodies; absent fields are none.
struct BodyFilter {
  std::optional<double> categoryBits, maskBits, groupIndex;
  bool operator==(const BodyFilter&) const = default;
};

// One layer's body defaults: the module defaults copied, then the layer's own properties.
struct LayerPhysics {
  double defaultDensity = 1;
  double defaultFriction = 0.1;
  double defaultBounce = 0;
  std::string defaultBodyType = "static";
  std::optional<NumberList> defaultShape;  // x, y alternating, map pixels until goto scales it
  std::optional<double> defaultRadius;
  std::optional<BodyFilter> defaultFilter;
  bool isActive = true;
  bool isAwake = true;
};

struct PhysicsDefaults {
  double defaultDensity = 1;
  double defaultFriction = 0.1;
  double defaultBounce = 0;
  std::string defaultBodyType = "static";
  std::optional<NumberList> defaultShape;
  std::optional<double> defaultRadius;
  std::optional<BodyFilter> defaultFilter;
  std::map<int, LayerPhysics> layer;  // by layer index; kept across maps
};

struct LightingSettings {
  double fadeIn = 255;
  double fadeOut = 255;
  int refreshStyle = 2;
  int refreshAlternator = 4;
  int refreshCounter = 1;
  double resolution = 1;
};

// Animation sync group, keyed by the tile property animSync.
struct SyncGroup {
  double time = 0;     // display frames per animation frame
  double counter = 0;  // frames left before the next animation frame
  int currentFrame = 1;
  std::vector<int> frames;
};

// A tileset registration made by loadTileSet.
struct TilesetRegistration {
  std::string image;
  std::optional<std::string> dataSource;  // tile-property file
  bool fileNotFound = false;              // the image could not be made into a sheet
};

// A precomputed easing list of a move, fade, tint or zoom; the frame update takes one per frame.
struct StepList {
  std::vector<double> steps;
  std::size_t next = 0;
  // The exact end value of a fade, tint or zoom: the update that takes the last step sets it, so
  // float residue never leaves a value a hair off its target.
  std::optional<double> target;
  bool done() const { return next >= steps.size(); }
};

// Per-layer record of scroll offset, alpha, visibility and running fade or tint.
struct DisplayGroupData {
  double sX = 0, sY = 0;
  double alpha = 1;
  bool isVisible = true;
  std::optional<StepList> deltaFade;
  std::optional<double> tempAlpha;
  std::optional<std::array<StepList, 3>> deltaTint;
  std::optional<std::array<double, 3>> tempTint;
};

// A light carried by a tile, a sprite or a map object (cast by the lighting code).
struct Light : std::enable_shared_from_this<Light> {
  std::optional<int> id;
  std::optional<int> locX, locY;
  std::optional<double> levelPosX, levelPosY;
  NumberList source;            // colour: three numbers
  NumberList falloff;           // loss per channel per tile of distance
  NumberList range;             // three numbers, tiles
  double maxRange = 0;
  std::optional<NumberList> arc, rays, layerFalloff, levelFalloff;
  std::optional<int> layerRelative;
  int layer = 0;  // light layer; 0 until a load or registerLight gives one
  std::optional<int> baseLayer;
  double level = 1;
  std::vector<std::pair<int, int>> area;  // footprint, in writing order
  int areaIndex = 1;
  bool created = false;
  bool dynamic = false;
  std::optional<double> lightToggle;
  std::weak_ptr<const MapRecord> map;  // the map a tile light belongs to
};
using LightPtr = std::shared_ptr<Light>;

using GroupPtr = std::shared_ptr<platform::Group>;

// Display group of one layer. Lists indexed by a 1-based number keep slot 0 empty.
struct LayerGroup {
  GroupPtr group;
  std::vector<GroupPtr> row;          // isometric, isoSort 1: row d holds diagonal d = locX + locY - 1
  std::vector<GroupPtr> depthBuffer;  // sprite sorting: worldSizeY x spriteSortResolution rows
};
// Isometric, isoSort 2: diagonal d, one sub-group per layer.
struct DiagonalGroup {
  GroupPtr group;
  std::vector<GroupPtr> layers;  // layer i at [i]
};

// A drawn tile of a layer's window; made by the view.
struct TileObj;
// Marker number of a window cell that holds no drawn tile.
inline constexpr int kEmptyCell = 9999;

// The drawn window of one layer; cells hold null where `rects` holds emptyCell. The cells form a
// ring, so a row or column shift touches only the edges (CellRing: at, has, width, height).
struct TileWindow {
  int rectsWidth = 0, rectsHeight = 0;
  int rectsOffsetX = 0, rectsOffsetY = 0;
  int rect1LocX = 0, rect1LocY = 0;
  double anchorX = 0, anchorY = 0;
  int totalRects = 0;
  CellRing<std::shared_ptr<TileObj>> rects;
};

struct Margins {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The camera of one layer.
struct LayerCamera {
  std::optional<double> cameraX, cameraY;
  std::optional<int> cameraLocX, cameraLocY;
  std::optional<int> prevLocX, prevLocY;
  std::optional<int> tempLocX, tempLocY;
  double cameraXoffset = 0, cameraYoffset = 0;
  bool parallaxToggle = false;
  bool isCameraMoving = false;
  StepList deltaX, deltaY;
  std::optional<double> constrainLeft, constrainTop, constrainRight, constrainBottom;
  bool override = false;
};

// What addSprite is given.
struct SpriteSetup {
  std::string kind{};  // "sprite", "imageRect" or "line"
  std::optional<int> layer{};
  std::optional<double> level{};  // n-th sprite layer
  std::optional<double> locX{}, locY{};
  std::optional<double> levelPosX{}, levelPosY{};  // map pixels; replaced by the scaled values
  double levelWidth = 0, levelHeight = 0;      // map pixels
  std::optional<double> sourceWidth{}, sourceHeight{};
  double offsetX = 0, offsetY = 0;
  std::optional<std::string> name{};
  bool park = false;
  std::optional<bool> lighting{};
  bool sortSprite = false;
  std::shared_ptr<std::array<bool, 4>> constrainToMap{};  // left, top, right, bottom
};

// A registered sprite: a display object standing on the map.
struct MapSprite {
  std::shared_ptr<platform::DisplayObject> display;
  std::string kind;
  std::optional<std::string> name;
  int layer = 1;
  double level = 1;
  std::optional<double> locX, locY;
  std::optional<double> levelPosX, levelPosY;  // scaled units
  double offsetX = 0, offsetY = 0;
  double levelWidth = 0, levelHeight = 0;
  double sourceWidth = 0, sourceHeight = 0;
  double sX = 0, sY = 0;
  bool park = false, lighting = true, sortSprite = false;
  std::shared_ptr<std::array<bool, 4>> constrainToMap;
  StepList deltaX, deltaY;
  bool isMoving = false;
  std::function<void()> onComplete;
  std::optional<std::vector<int>> litBy;
  LightPtr light;
  bool toggleRemoveLight = false;
  bool removed = false;  // unregistered; the display object is gone

  double getLevelPosX() const;
  double getLevelPosY() const;
  double getX() const { return sX; }
  double getY() const { return sY; }
  void addLight(const LightPtr& light);
  void removeLight();
};
using MapSpritePtr = std::shared_ptr<MapSprite>;

struct State {
  // ---- settings (callers assign them) ----
  bool enableLighting = false;
  bool mapLightsPending = false;  // a load happened; its first placement casts its tile lights
  bool enableSpriteSorting = false;
  int spriteSortResolution = 1;
  int isoSort = 1;
  double overDraw = 0;
  double isoScaleMod = 0.7071067811865476;
  LightingSettings lightingData;
  PhysicsDefaults physicsData;
  bool spritesFrozen = false, cameraFrozen = false, tileAnimsFrozen = false;

  // ---- published by a load ----
  MapRecordPtr map = std::make_shared<MapRecord>();  // empty record before any load
  std::optional<int> worldSizeX, worldSizeY;
  std::optional<double> worldScaleX, worldScaleY;
  std::string mapPath;
  std::map<int, LightPtr> lights;  // never emptied
  std::shared_ptr<platform::Group> masterGroup;
  // The display tree: per layer (isometric isoSort 2: empty) or per diagonal (isoSort 2 only).
  std::vector<LayerGroup> displayGroups;      // layer i at [i]
  std::vector<DiagonalGroup> diagonalGroups;  // diagonal d at [d]

  // ---- map cache and per-map values ----
  std::unordered_map<std::string, MapRecordPtr> mapStorage;
  std::optional<std::string> source;
  std::vector<int> layerWidth, layerHeight;  // index 0 unused; layer i at [i]
  std::optional<int> refLayer;
  bool worldWrapX = false, worldWrapY = false;
  std::vector<char> layerWrapX, layerWrapY;  // index 0 unused
  std::vector<int> spriteLayers;
  std::map<int, SyncGroup> syncData;
  std::vector<std::shared_ptr<platform::ImageSheet>> tileSets;  // per tileset, 0-based like tilesets
  std::map<std::string, TilesetRegistration> loadedTileSets;
  bool enableFlipRotation = false;
  int enablePhysicsByLayer = 0;
  std::map<int, bool> enablePhysics;  // by layer index; kept across maps
  std::vector<DisplayGroupData> displayGroupData;  // index 0 unused
  double frameTime = 1000.0 / 30.0;
  int lightIDs = 0;
  std::string debugText;
  std::vector<MapSpritePtr> objects;        // the sprite registry, in registration order
  std::vector<MapSpritePtr> movingSprites;  // sprites with a queued move

  // ---- window and camera ----
  std::optional<double> blockScaleX, blockScaleY;
  std::optional<double> scaleFactorX, scaleFactorY;
  std::optional<double> prevScaleFactorX, prevScaleFactorY;
  std::optional<Margins> cullingMargin;
  Margins screen;
  double displayWidth = 480, displayHeight = 320;
  std::vector<TileWindow> windows;  // per layer index; index 0 unused
  std::vector<LayerCamera> cameras;  // per layer index; index 0 unused
  bool refMove = false;
  std::optional<double> currentScale;
  std::optional<StepList> deltaZoom;
};

// The one instance.
State& state();

// Empties the values a load rebuilds (tileSets, map, world size, layer sizes, display groups and
// their data, sprite layers, sync groups, animated tiles, reference layer).
void resetPerMapValues();

// Puts every value back to its starting value (tests call it between cases).
void resetState();

}  // namespace tessel
