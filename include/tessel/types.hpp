// Records the engine hands to its callers: registered sprites and what they are made from, lights,
// drawn tiles and the easing step lists that move them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "tessel/model.hpp"

namespace tessel {

// A precomputed easing list of a move, fade, tint or zoom; the frame update takes one per frame.
struct StepList {
  std::vector<double> steps;  // the per-frame changes, in order
  std::size_t next = 0;  // index of the step the next update takes
  // The exact end value of a fade, tint or zoom: the update that takes the last step sets it, so
  // float residue never leaves a value a hair off its target.
  std::optional<double> target;
  bool done() const { return next >= steps.size(); }  // every step taken
};

// A light carried by a tile, a sprite or a map object (cast by the lighting code).
struct Light : std::enable_shared_from_this<Light> {
  std::optional<int> id;  // key of the lights table; set by the load, or by registration when unset
  std::optional<int> locX, locY;  // the cell of a tile light
  std::optional<double> levelPosX, levelPosY;  // its centre; unset: registration takes the sprite's
  NumberList source;            // colour: three numbers
  NumberList falloff;           // loss per channel per tile of distance
  NumberList range;             // three numbers, tiles
  double maxRange = 0;  // the largest of range, tiles: no ray goes farther
  // Optional shape and losses: arc from..to in degrees (a full turn without one), rays as single
  // angles in degrees cast instead of a sweep, loss per channel per layer and per level away.
  std::optional<NumberList> arc, rays, layerFalloff, levelFalloff;
  std::optional<int> layerRelative;  // added to the carrier's layer, clamped to the map's layers
  int layer = 0;  // light layer; 0 until a load or registerLight gives one
  std::optional<int> baseLayer;  // the layer of the tile that carries it
  double level = 1;  // the level of its layer
  std::vector<std::pair<int, int>> area;  // footprint, in writing order
  int areaIndex = 1;  // 1-based place in `area` where the next ray writes
  bool created = false;  // registered; a sprite's light that is not is registered at the next frame
  bool dynamic = false;  // a sprite's light, not a tile's
  std::optional<double> lightToggle;  // stamp of its last cast
  std::weak_ptr<const MapRecord> map;  // the map a tile light belongs to
};
using LightPtr = std::shared_ptr<Light>;

using GroupPtr = std::shared_ptr<platform::Group>;

// What addSprite is given.
struct SpriteSetup {
  std::string kind{};  // "sprite", "imageRect" or "line"
  std::optional<int> layer{};  // map layer, numbered from 1
  std::optional<double> level{};  // n-th sprite layer
  std::optional<double> locX{}, locY{};  // cell, 1-based tiles
  std::optional<double> levelPosX{}, levelPosY{};  // map pixels; replaced by the scaled values
  double levelWidth = 0, levelHeight = 0;      // map pixels
  std::optional<double> sourceWidth{}, sourceHeight{};  // unset: the display's size; not above 0: no scaling
  double offsetX = 0, offsetY = 0;  // map pixels added to the placed position, scaled as the map is
  std::optional<std::string> name{};
  bool park = false;  // off screen its display is not moved
  std::optional<bool> lighting{};  // lit by the map's lights; unset: on; a line never
  bool sortSprite = false;  // drawn in depth order by its level position's row
  std::shared_ptr<std::array<bool, 4>> constrainToMap{};  // left, top, right, bottom
};

// A registered sprite: a display object standing on the map.
struct MapSprite {
  std::shared_ptr<platform::DisplayObject> display;
  std::string kind;  // "sprite", "imageRect" or "line"
  std::optional<std::string> name;
  int layer = 1;  // 1-based
  double level = 1;  // the level of its layer
  std::optional<double> locX, locY;  // tiles, numbered from 1
  std::optional<double> levelPosX, levelPosY;  // scaled units
  double offsetX = 0, offsetY = 0;  // map pixels added to the placed position, scaled as the map is
  double levelWidth = 0, levelHeight = 0;  // map pixels the display covers
  double sourceWidth = 0, sourceHeight = 0;  // the display object's own size; scaled to the level size
  double sX = 0, sY = 0;  // last placement on screen, before the layer's scroll (content pixels)
  bool park = false, lighting = true, sortSprite = false;  // as SpriteSetup gave them; lighting is off for lines
  std::shared_ptr<std::array<bool, 4>> constrainToMap;  // left, top, right, bottom: moves stay in the map there
  StepList deltaX, deltaY;  // the current move's per-frame steps, in level-position units
  bool isMoving = false;  // a move is under way
  std::function<void()> onComplete;  // called once when the move ends; not when it is cancelled
  std::optional<std::vector<int>> litBy;  // ids of the lights that reach it
  LightPtr light;  // cast at the next frame while not yet registered
  bool toggleRemoveLight = false;  // the light goes at the next light refresh
  bool removed = false;  // unregistered; the display object is gone

  // The level position in map pixels; 0 without one or before a placement.
  double getLevelPosX() const;
  double getLevelPosY() const;
  // The screen position of its last placement, before its layer's scroll (content pixels).
  double getX() const { return sX; }
  double getY() const { return sY; }
  // Gives the sprite a light and casts it; null does nothing.
  void addLight(const LightPtr& light);
  // Clears the light's entries from the grids and drops it; without a light, nothing.
  void removeLight();
};
using MapSpritePtr = std::shared_ptr<MapSprite>;

// A drawn tile in a window cell.
struct TileObj {
  platform::DisplayObjectPtr node;  // an Image, or a Sprite for animated tiles
  platform::ImagePtr image;         // the node when it is an Image (pooled)
  platform::SpritePtr sprite;       // the node when it is a Sprite
  double sX = 0, sY = 0;  // the cell's screen position before the layer's scroll, content pixels
  double offsetX = 0, offsetY = 0;  // where a tile larger than its cell sits against it, content pixels
  double w = 0, h = 0;  // drawn size, content pixels
  int layer = 0;  // 1-based map layer
  double level = 1;  // the level of its layer
  int locX = 0, locY = 0;  // wrapped
  int index = 0;           // 1-based sheet frame
  int tileSet = 0;         // 1-based tileset
  int localId = 0;         // `tile` is this in decimal
  TilePropsPtr properties;
  std::optional<int> sync;  // animated tiles: animSync, those of one value animate in step (default 1)
  // Lighting on: the lit colour given at the draw (the refresh moves it) and the lights met.
  std::optional<std::array<double, 3>> color;
  std::vector<int> litBy;
  bool physics = false;  // the tile has a physics body
  platform::BodyPtr body;  // the static body of a tile that keeps its cell
  std::string bodyType;    // the type of that body
  platform::BodyPart bodyPart;  // its parameters (for copies made by makeSprite)
  bool isAwake = false, isBodyActive = false;  // the flags that body was made with
  double width = 0, height = 0;  // the body's size: w, h when it was made

  // Fade and tint of the single tile.
  StepList deltaFade;
  double tempAlpha = 1;  // alpha of the tile's fade, 0..1
  std::array<StepList, 3> deltaTint;
  std::optional<std::array<double, 3>> currentColor;  // tint as it stands, 0..255 per channel

  // The local tile id as text.
  std::string tile() const { return std::to_string(localId); }
  // The display object's position on the content (content pixels); 0 without one.
  double getX() const;
  double getY() const;
};
using TileObjPtr = std::shared_ptr<TileObj>;

}  // namespace tessel
