/*
 * Supplies the default hooks that forward to the engine's lighting, and guards access to the held
 * sprite, which is kept by weak pointer so that holding it never keeps it alive.
 */
#include "tessel/motion_state.hpp"

#include "tessel/lighting.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/state.hpp"

namespace tessel {

LightingHooks engineLighting() {
  LightingHooks h;
  h.registerLight = [](MapSprite& sp, Light& l) { registerLight(sp, l); };
  h.clearLightArea = [](Light& l) { clearLightArea(l); };
  h.castLight = [](Light& l) { castLight(l); };
  h.litColor = [](int layer, int x, int y, std::vector<int>& litBy) { return litColor(layer, x, y, litBy); };
  return h;
}

// A sprite marked removed counts as not held, even while something else still owns it.
MapSpritePtr holdSpriteOf() {
  auto sp = state().motion.holdSprite.lock();
  return sp && !sp->removed ? sp : nullptr;
}


void clearHoldSprite() {
  auto& m = state().motion;
  m.holdSprite.reset();
  m.holdPos.reset();
}

}  // namespace tessel
