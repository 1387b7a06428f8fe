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

// Extra room around the screen that the drawn window covers, per side, in screen pixels; a side
// not given is 0.
struct PartialMargins {
  std::optional<double> left, top, right, bottom;
};

// Options of goto. Taken by value: the caller's record is never rewritten, so passing the same
// options twice places the view at the same spot twice.
struct GotoOptions {
  // Target: a sprite's loc wins over a loc, a loc over a native level position.
  MapSpritePtr sprite;
  std::optional<double> locX, locY;            // tiles
  std::optional<double> levelPosX, levelPosY;  // map pixels
  // Screen pixels of a drawn tile at layer scale 1; none keeps the last size, or the map's tile size.
  std::optional<double> blockScale, blockScaleX, blockScaleY;
  std::optional<PartialMargins> cullingMargin;  // none keeps the last goto's
  bool rotationMargin = false;  // widens the window to the circle the view sweeps when turned
  std::optional<double> overDraw;  // screen pixels each tile is drawn larger, against seams
  platform::GroupPtr parentGroup;  // the caller's group to hold the map, instead of the engine's
  bool disableParallax = false;  // every layer's camera at the target as it is, no parallax factor
};

// `goto`: fixes the block size and places every layer's camera and window at the target. With no
// map loaded it prints a warning and does nothing; with no block size it takes the map's tile
// size, and with no target the map's centre, each with a warning. Refused with a warning while a
// listener runs inside a window change.
void gotoView(GotoOptions options);

// Changes or redraws one tile.
struct UpdateTileInput {
  std::optional<long> locX, locY;  // tiles; wrapped into the layer
  std::optional<std::int64_t> tile;  // the new gid (0 clears); none redraws the map's tile
  std::optional<int> layer;          // numbered from 1; none: the reference layer
  std::optional<double> posX, posY;  // screen position of the cell; none: the cell's own
  std::optional<int> gridX, gridY;   // window cell (from 1); none: the loc's cell
  std::optional<int> isShifting;     // the edge a window shift is drawing, 0 for none
  bool keepObject = false;           // a cleared tile's display object stays on the screen
};
// Writes the gid into the map (when given) and redraws the loc's cell when it lies in the window.
// Returns the detached display object when `keepObject` cleared a tile, else null. No placed map
// or no loc prints a warning and does nothing; a layer out of range prints one and takes the top
// layer or layer 1; a negative gid is written but draws nothing.
platform::DisplayObjectPtr updateTile(const UpdateTileInput& input);

// A registered sprite copy of a drawn tile, which stays in its cell. Null for a tile without a
// display object or sheet, or before a placement.
MapSpritePtr makeSprite(const TileObj& tile);

// ---- camera focus and sprite layers ----
// The sprite whose steps carry every layer's camera; null or an unregistered sprite clears the
// focus (prevPos stays).
void setCameraFocus(const MapSpritePtr& sprite);
// The focus sprite; null when there is none or it was unregistered.
MapSpritePtr cameraFocus();
// Moves a registered sprite to another layer of the map (numbered from 1). An unregistered sprite,
// or a layer that does not exist, prints a warning and changes nothing.
void changeSpriteLayer(const MapSpritePtr& sprite, std::optional<int> layer);

// ---- fades, tints and zoom: queue a change, or ask whether one runs ----
// Each call with a target queues the change over `time` ms (one frame when absent) along the
// easing curve (empty: "linear"; an unknown name warns and takes "linear") and returns false.
// A call with neither target nor time returns whether such a change is running. A target that is
// missing or not finite prints a warning and queues nothing.
using Rgb = std::array<double, 3>;  // colour channels, 0..255
// Fades the drawn tile at a loc (tiles, as the window counts them) to an alpha (0..1). Without
// loc or layer it prints an "ERROR: " line; with no drawn tile there, a warning.
bool fadeTile(std::optional<long> locX, std::optional<long> locY, std::optional<int> layer,
              std::optional<double> alpha = {}, std::optional<double> time = {},
              std::string_view easing = {});
// Fades a layer (numbered from 1) to an alpha. No layer prints an "ERROR: " line and takes the
// reference layer; a layer that does not exist prints a warning and returns false.
bool fadeLayer(std::optional<int> layer, std::optional<double> alpha = {},
               std::optional<double> time = {}, std::string_view easing = {});
// Fades every layer of a level; no level prints an "ERROR: " line and takes level 1.
bool fadeLevel(std::optional<double> level, std::optional<double> alpha = {},
               std::optional<double> time = {}, std::string_view easing = {});
// Fades every layer.
bool fadeMap(std::optional<double> alpha = {}, std::optional<double> time = {},
             std::string_view easing = {});
// Tints the drawn tile at a loc towards a colour, from its current tint (the layer's colour at
// first). Bad input as for fadeTile.
bool tintTile(std::optional<long> locX, std::optional<long> locY, std::optional<int> layer,
              std::optional<Rgb> color = {}, std::optional<double> time = {},
              std::string_view easing = {});
// Tints a layer from its base colour towards a colour; bad input as for fadeLayer.
bool tintLayer(std::optional<int> layer, std::optional<Rgb> color = {},
               std::optional<double> time = {}, std::string_view easing = {});
// Tints every layer of a level; no level prints an "ERROR: " line and takes level 1.
bool tintLevel(std::optional<double> level, std::optional<Rgb> color = {},
               std::optional<double> time = {}, std::string_view easing = {});
// Tints every layer.
bool tintMap(std::optional<Rgb> color = {}, std::optional<double> time = {},
             std::string_view easing = {});
// Scales the master group from its present scale to `scale` (1 is unzoomed).
bool zoom(std::optional<double> scale = {}, std::optional<double> time = {},
          std::string_view easing = {});

// ---- teardown ----
// Takes the current map off the screen: drawn tiles, sprites, the focus, groups and settings of
// the view go; the map stays cached unless `unload`. With no map loaded it prints a warning;
// refused with a warning while a listener runs inside a window change.
void cleanup(bool unload = false);

// ---- property setters and refresh ----
// Gives a gid a new property set of the table's values, stored as given. Tiled's flip bits above
// a gid are dropped, so the set goes to the tile under them; a gid of no tileset, or not above 0
// and within 32 bits, does nothing.
void setTileProperties(std::int64_t gid, const PropertyTable& table);
// Replaces a layer's properties (numbered from 1) and derives its level, scale, parallax, wrap,
// bodies and colour again. A null table gives the layer default properties. No layer prints an
// "ERROR: " line and changes nothing; a layer out of range prints one and takes the top layer or
// layer 1.
void setLayerProperties(std::optional<int> layer, PropertyTablePtr table);
// Replaces the map's properties (null removes them) and derives the layers' colours again.
void setMapProperties(PropertyTablePtr table);
// Puts `table` in the place of the objects of a name: the first one found, or every one on the
// given layer. A layer that is no object layer, or no object of the name, prints an "ERROR: " line.
void setObjectProperties(std::string_view name, MapObjectPtr table, std::optional<int> layer = {});
// Re-applies every property and redraws every layer where its camera stands. With no placed map
// it prints a warning and does nothing.
void refresh();
// The top layer (numbered from 1) that shows a tile at a loc: not an object layer, visible and
// not faded out. The top layer when there is none.
int getVisibleLayer(long locX, long locY);
// The level of getVisibleLayer's layer.
double getVisibleLevel(long locX, long locY);

}  // namespace tessel
