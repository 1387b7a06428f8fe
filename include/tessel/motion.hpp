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

// The per-frame step; the caller runs it once per frame while a map is shown.
void update();

// ---- sprite moves ----
struct SpriteMove {
  MapSpritePtr sprite;
  std::optional<double> locX, locY;            // a tile (wins over a level position)
  std::optional<double> levelPosX, levelPosY;  // map pixels (scaled units in the *Scaled forms)
  std::optional<double> time;                  // ms; absent or below 1 is one frame
  std::string easing;                          // empty: "linear"
  std::function<void()> onComplete;
  std::shared_ptr<std::array<bool, 4>> constrainToMap;  // left, top, right, bottom
};
void moveSpriteTo(SpriteMove request);
struct SpritePlacement {
  MapSpritePtr sprite;
  std::optional<double> locX, locY;
  std::optional<double> levelPosX, levelPosY;
};
void sendSpriteTo(SpritePlacement request);
void moveSprite(const MapSpritePtr& sprite, double velX, double velY);
void cancelSpriteMove(const MapSpritePtr& sprite);

// ---- camera moves ----
struct CameraMove {
  std::optional<int> layer;                    // absent: every layer together
  std::optional<double> levelPosX, levelPosY;  // map pixels (scaled units in moveCameraTo2)
  MapSpritePtr sprite;
  std::optional<double> locX, locY;
  std::optional<double> time;
  std::string easing;
  bool disableParallax = false;
};
void moveCameraTo(CameraMove request);
void moveCamera(double velX, double velY, std::optional<int> layer = std::nullopt);
void cancelCameraMove(std::optional<int> layer = std::nullopt);

// ---- camera constraints ----
struct Edges4 {
  std::optional<double> left, top, right, bottom;
};
struct ConstrainOptions {
  std::optional<Edges4> loc, levelPos;    // tiles, or map pixels
  std::optional<std::array<bool, 4>> edges;  // constrainCameraToScreen: left, top, right, bottom
  std::optional<int> layer;               // absent: every layer
  std::optional<std::string> xAlign, yAlign;
  std::optional<double> time;
  std::string easing;
  MapSpritePtr holdSprite;
};
// Per side (top, left, bottom, right), layer number to bound.
using BoundTables = std::array<std::vector<std::pair<int, double>>, 4>;
BoundTables constrainCamera(const ConstrainOptions& options);
BoundTables constrainCameraToScreen(const ConstrainOptions& options);
void removeCameraConstraints(std::optional<int> layer = std::nullopt);
void alignParallaxLayer(int layer, std::optional<std::string> xAlign, std::optional<std::string> yAlign);
struct CameraView {
  double levelPosX = 0, levelPosY = 0;
  double locX = 0, locY = 0;
};
std::optional<CameraView> getCamera(std::optional<int> layer = std::nullopt);

// ---- debug overlay, listeners, noise fill ----
void debug(std::optional<double> fps = std::nullopt);
void addPropertyListener(const std::string& name, platform::Listener listener);
void addObjectDrawListener(const std::string& name, platform::Listener listener);
// Fills layer 1's tile grid with terrain from six octaves of value noise over a random lattice.
void perlinToLayer();

}  // namespace tessel
