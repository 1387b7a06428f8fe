// The motion's part of the module state: the held sprite, the alignment of parallax layers, the
// debug overlay and reused buffers of the frame update; and the hooks through which the frame
// update reaches lighting.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "tessel/types.hpp"

namespace tessel {

struct DebugOverlay {
  std::vector<platform::TextPtr> texts;  // made at the first call
  double m = 1;
  int counter = 1;
  std::string memory = "0";
  double prevClock = 0;
  std::vector<double> samples;
  double average = 1;
  double lastRate = 0;
};

struct MotionState {
  std::weak_ptr<MapSprite> holdSprite;
  std::optional<platform::Point> holdPos;  // where a held sprite other than the focus stays
  std::optional<std::string> xAlign, yAlign;
  std::vector<std::string> objectDrawListeners;
  DebugOverlay overlay;
  int jumpDepth = 0;  // nested jumps through completion listeners
  // Reused every frame, so the update allocates nothing in steady state.
  std::vector<MapSpritePtr> snapshot;
  std::vector<TileObj*> tileSnapshot;
  std::vector<int> litBy;
};

// The frame update reaches lighting through these; they start on the engine's own lighting and
// tests may replace them. An unset hook is skipped.
struct LightingHooks {
  std::function<void(MapSprite&, Light&)> registerLight;
  std::function<void(Light&)> clearLightArea;
  std::function<void(Light&)> castLight;
  // Lit colour (0..255 per channel) of a layer's loc; the ids of the lights that reach it go to litBy.
  std::function<std::array<double, 3>(int layer, int locX, int locY, std::vector<int>& litBy)> litColor;
};
LightingHooks engineLighting();

// The held sprite, when it is still registered.
MapSpritePtr holdSpriteOf();
void clearHoldSprite();

}  // namespace tessel
