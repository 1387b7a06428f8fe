// Module-wide state of the tile engine: one instance, every field with its starting value. The
// view's, motion's and lighting's parts are members, so one call resets the whole engine.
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
#include "tessel/motion_state.hpp"
#include "tessel/types.hpp"
#include "tessel/view_state.hpp"
#include "tessel/window_ring.hpp"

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

// The drawn window of one layer; a cell without a drawn tile holds null. The cells form a ring, so
// a row or column shift touches only the edges (CellRing: at, has, width, height).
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
  // What the bounds have held back of the running move's steps, carried into its next step.
  double heldBackX = 0, heldBackY = 0;
};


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

  // ---- the view, motion and lighting parts ----
  ViewState view;
  MotionState motion;
  LightingHooks lighting = engineLighting();
};

// The one instance.
State& state();

// Empties the values a load rebuilds (tileSets, map, world size, layer sizes, display groups and
// their data, sprite layers, sync groups, animated tiles, reference layer).
void resetPerMapValues();

// Puts every value back to its starting value: the drawn tiles and their pools go, the debug
// overlay leaves the screen, the lighting hooks are the engine's own again (tests call it between
// cases).
void resetState();

}  // namespace tessel
