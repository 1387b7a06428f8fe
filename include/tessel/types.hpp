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
  std::vector<double> steps;
  std::size_t next = 0;
  // The exact end value of a fade, tint or zoom: the update that takes the last step sets it, so
  // float residue never leaves a value a hair off its target.
  std::optional<double> target;
  bool done() const { return next >= steps.size(); }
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

  // The local tile id as text.
  std::string tile() const { return std::to_string(localId); }
  // The display object's position on the content (content pixels); 0 without one.
  double getX() const;
  double getY() const;
};
using TileObjPtr = std::shared_ptr<TileObj>;

}  // namespace tessel
