// Public operations of the tile view: placing the view, drawing cells, fades, tints, zoom,
// teardown and the property setters.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.hpp"
#include "tessel/types.hpp"

namespace tessel {

struct PartialMargins {
  std::optional<double> left, top, right, bottom;
};

// Options of goto. Taken by value: the caller's record is never rewritten, so passing the same
// options twice places the view at the same spot twice.
struct GotoOptions {
  // Target: a sprite's loc wins over a loc, a loc over a native level position.
  MapSpritePtr sprite;
  std::optional<double> locX, locY;
  std::optional<double> levelPosX, levelPosY;
  std::optional<double> blockScale, blockScaleX, blockScaleY;
  std::optional<PartialMargins> cullingMargin;
  bool rotationMargin = false;
  std::optional<double> overDraw;
  platform::GroupPtr parentGroup;
  bool disableParallax = false;
};

// `goto`: fixes the block size and places every layer's camera and window.
void gotoView(GotoOptions options);

// Changes or redraws one tile.
struct UpdateTileInput {
  std::optional<long> locX, locY;
  std::optional<std::int64_t> tile;
  std::optional<int> layer;
  std::optional<double> posX, posY;
  std::optional<int> gridX, gridY;
  std::optional<int> isShifting;
  bool keepObject = false;
};
// Returns the detached display object when `keepObject` cleared a tile.
platform::DisplayObjectPtr updateTile(const UpdateTileInput& input);

// A registered sprite copy of a drawn tile, which stays in its cell.
MapSpritePtr makeSprite(const TileObj& tile);

// ---- camera focus, sprite layers and the sprite sub-step ----
// The sprite whose steps carry every layer's camera; null clears the focus (prevPos stays).
void setCameraFocus(const MapSpritePtr& sprite);
MapSpritePtr cameraFocus();
platform::Point focusPrevPos();
// Moves a registered sprite to another layer of the map.
void changeSpriteLayer(const MapSpritePtr& sprite, std::optional<int> layer);

// ---- fades, tints and zoom: queue a change, or ask whether one runs ----
using Rgb = std::array<double, 3>;
bool fadeTile(std::optional<long> locX, std::optional<long> locY, std::optional<int> layer,
              std::optional<double> alpha = {}, std::optional<double> time = {},
              std::string_view easing = {});
bool fadeLayer(std::optional<int> layer, std::optional<double> alpha = {},
               std::optional<double> time = {}, std::string_view easing = {});
bool fadeLevel(std::optional<double> level, std::optional<double> alpha = {},
               std::optional<double> time = {}, std::string_view easing = {});
bool fadeMap(std::optional<double> alpha = {}, std::optional<double> time = {},
             std::string_view easing = {});
bool tintTile(std::optional<long> locX, std::optional<long> locY, std::optional<int> layer,
              std::optional<Rgb> color = {}, std::optional<double> time = {},
              std::string_view easing = {});
bool tintLayer(std::optional<int> layer, std::optional<Rgb> color = {},
               std::optional<double> time = {}, std::string_view easing = {});
bool tintLevel(std::optional<double> level, std::optional<Rgb> color = {},
               std::optional<double> time = {}, std::string_view easing = {});
bool tintMap(std::optional<Rgb> color = {}, std::optional<double> time = {},
             std::string_view easing = {});
bool zoom(std::optional<double> scale = {}, std::optional<double> time = {},
          std::string_view easing = {});

// ---- teardown ----
void cleanup(bool unload = false);

// ---- property setters and refresh ----
void setTileProperties(std::int64_t gid, const PropertyTable& table);
// A null table gives the layer default properties.
void setLayerProperties(std::optional<int> layer, PropertyTablePtr table);
void setMapProperties(PropertyTablePtr table);
void setObjectProperties(std::string_view name, MapObjectPtr table, std::optional<int> layer = {});
// Re-applies every property and redraws every layer where its camera stands.
void refresh();
int getVisibleLayer(long locX, long locY);
double getVisibleLevel(long locX, long locY);

}  // namespace tessel
