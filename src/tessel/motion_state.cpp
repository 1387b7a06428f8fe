#include "tessel/motion_state.hpp"

#include "tessel/motion.hpp"
#include "tessel/view.hpp"

namespace tessel {

namespace {
MotionState g_motion;
LightingHooks g_hooks;
}  // namespace

MotionState& motionState() { return g_motion; }

void resetMotionState() {
  for (auto& t : g_motion.overlay.texts)
    if (t) t->removeSelf();
  g_motion = MotionState{};
}

LightingHooks& lightingHooks() { return g_hooks; }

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
