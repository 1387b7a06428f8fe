#include "tessel/motion_state.hpp"

#include "tessel/lighting.hpp"
#include "tessel/motion.hpp"
#include "tessel/view.hpp"

namespace tessel {

namespace {
LightingHooks engineLighting() {
  LightingHooks h;
  h.registerLight = [](MapSprite& sp, Light& l) { registerLight(sp, l); };
  h.clearLightArea = [](Light& l) { clearLightArea(l); };
  h.castLight = [](Light& l) { castLight(l); };
  h.litColor = [](int layer, int x, int y, std::vector<int>& litBy) { return litColor(layer, x, y, litBy); };
  h.tileLitColour = [](TileObj& t) { return t.color ? &*t.color : nullptr; };
  return h;
}

MotionState g_motion;
LightingHooks g_hooks = engineLighting();
}  // namespace

MotionState& motionState() { return g_motion; }

void resetMotionState() {
  for (auto& t : g_motion.overlay.texts)
    if (t) t->removeSelf();
  g_motion = MotionState{};
}

LightingHooks& lightingHooks() { return g_hooks; }
void resetLightingHooks() { g_hooks = engineLighting(); }

MapSpritePtr holdSpriteOf() {
  auto sp = g_motion.holdSprite.lock();
  return sp && !sp->removed ? sp : nullptr;
}

MapSpritePtr heldSprite() { return holdSpriteOf(); }

void clearHoldSprite() {
  g_motion.holdSprite.reset();
  g_motion.holdPos.reset();
}

}  // namespace tessel
