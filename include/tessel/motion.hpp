// Public operations of the tile engine's motion: the frame update, sprite and camera moves, camera
// constraints, the debug overlay, draw listeners and the noise fill.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.hpp"
#include "tessel/types.hpp"

namespace tessel {

// The per-frame step: sprite and camera moves, animations, fades, tints, zoom and lighting. The
// caller runs it once per frame while a map is shown; with no placed map it does nothing, and a
// call from a listener inside a window change is refused with a warning.
void update();

// ---- sprite moves ----
// A move of a registered sprite to a target over a time.
struct SpriteMove {
  MapSpritePtr sprite;
  std::optional<double> locX, locY;            // a tile (wins over a level position)
  std::optional<double> levelPosX, levelPosY;  // map pixels
  std::optional<double> time;                  // ms; absent or below 1 is one frame
  std::string easing;                          // empty: "linear"
  std::function<void()> onComplete;  // called once the sprite arrives; a cancelled move never calls it
  std::shared_ptr<std::array<bool, 4>> constrainToMap;  // left, top, right, bottom
};
// Queues a move of the sprite, one step per frame; the target is held inside the map on the sides
// `constrainToMap` names when the world does not wrap. A sprite already moving, or held by a
// constraint move, keeps its place. An unregistered sprite or a missing target prints a warning;
// before a placement nothing happens.
void moveSpriteTo(SpriteMove request);
// Where sendSpriteTo puts a sprite: a loc (tiles; wins) or a level position (map pixels).
struct SpritePlacement {
  MapSpritePtr sprite;
  std::optional<double> locX, locY;  // tiles; win over a level position
  std::optional<double> levelPosX, levelPosY;  // map pixels
};
// Puts a sprite at once at a loc or level position. An unregistered sprite or no finite target
// prints a warning; before a placement nothing happens.
void sendSpriteTo(SpritePlacement request);
// Moves a sprite by a velocity (map pixels per frame) over one frame. An unregistered sprite or a
// velocity that is not finite prints a warning.
void moveSprite(const MapSpritePtr& sprite, double velX, double velY);
// Stops a sprite's move where it stands; its loc follows its position. A sprite not moving: nothing.
void cancelSpriteMove(const MapSpritePtr& sprite);

// ---- camera moves ----
// A move of the camera to a sprite, a loc or a level position over a time.
struct CameraMove {
  std::optional<int> layer;                    // numbered from 1; absent: every layer together
  std::optional<double> levelPosX, levelPosY;  // map pixels
  MapSpritePtr sprite;                         // its position wins over a loc
  std::optional<double> locX, locY;            // tiles; win over a level position
  std::optional<double> time;                  // ms; absent is one frame
  std::string easing;                          // empty: "linear"
  bool disableParallax = false;                // every layer moves by the same distance
};
// Queues a camera move, one step per frame. With no placed map or no target it prints a warning;
// a layer that does not exist prints one and takes the reference layer. A layer whose camera is
// moving (for every layer: any layer's) ignores the new move.
void moveCameraTo(CameraMove request);
// Moves a layer's camera (default the reference layer) by a velocity (map pixels per frame) over
// one frame. A velocity that is not finite prints a warning; with no placed map nothing happens.
void moveCamera(double velX, double velY, std::optional<int> layer = std::nullopt);
// Stops the camera moves of a layer, or of every layer (layer absent, or while a move of every
// layer runs).
void cancelCameraMove(std::optional<int> layer = std::nullopt);

// ---- camera constraints ----
// Four sides; a side not given stays free.
struct Edges4 {
  std::optional<double> left, top, right, bottom;
};
// The bounds a camera is held within, the alignment of parallax layers and the move into bounds.
struct ConstrainOptions {
  std::optional<Edges4> loc, levelPos;    // tiles, or map pixels
  std::optional<std::array<bool, 4>> edges;  // constrainCameraToScreen: left, top, right, bottom
  std::optional<int> layer;               // absent: every layer
  std::optional<std::string> xAlign, yAlign;  // parallax layers: "left", "center", "right" / "top", ...
  std::optional<double> time;                 // ms of the move into bounds
  std::string easing;  // empty: "linear"
  MapSpritePtr holdSprite;                    // kept in place on the screen while the camera moves
};
// Per side (top, left, bottom, right), layer number to bound.
using BoundTables = std::array<std::vector<std::pair<int, double>>, 4>;
// Holds the cameras of a layer or every layer within edges given in tiles or map pixels, moves
// them inside, and returns the bounds now in force. With no placed map it prints a warning and
// returns empty tables; a layer that does not exist prints one and changes nothing.
BoundTables constrainCamera(const ConstrainOptions& options);
// The same with the map's own edges, on the sides `edges` names, so no view shows past the map.
BoundTables constrainCameraToScreen(const ConstrainOptions& options);
// Frees the cameras of a layer, or of every layer, from their bounds.
void removeCameraConstraints(std::optional<int> layer = std::nullopt);
// Moves a parallax layer's camera in one frame to the alignment named (as in ConstrainOptions);
// an alignment not given or unknown keeps that axis. No placed map or a layer that does not
// exist prints a warning; a layer without parallax on both axes is left alone.
void alignParallaxLayer(int layer, std::optional<std::string> xAlign, std::optional<std::string> yAlign);
// Where a camera looks: its level position (map pixels) and loc (tiles).
struct CameraView {
  double levelPosX = 0, levelPosY = 0;  // map pixels
  double locX = 0, locY = 0;  // tiles
};
// The camera of a layer (default the reference layer). None, with a warning, with no placed map
// or for a layer that does not exist.
std::optional<CameraView> getCamera(std::optional<int> layer = std::nullopt);

// ---- debug overlay, listeners, noise fill ----
// Shows and renews the overlay of camera position, drawn tiles, memory and frame rate; the caller
// runs it once per frame. `fps` is the rate it is called at (default the configured rate). With
// no map loaded it prints a warning.
void debug(std::optional<double> fps = std::nullopt);
// Calls the listener, through the master group, for every drawn tile whose properties hold the key
// `name`. With no map loaded it prints a warning and registers nothing.
void addPropertyListener(const std::string& name, platform::Listener listener);
// Calls the listener for every drawn map object of that name; no map: as addPropertyListener.
void addObjectDrawListener(const std::string& name, platform::Listener listener);
// Fills layer 1's tile grid with terrain from six octaves of value noise over a random lattice.
// With no map loaded it prints a warning.
void perlinToLayer();

}  // namespace tessel
