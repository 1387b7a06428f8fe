// Internal operations of the motion code shared by update.cpp, moves.cpp and sprite_pass.cpp.
#pragma once
#include "platform/display.hpp"
#include "tessel/state.hpp"

namespace tessel {

// The sprite pass of the frame update: every registered sprite is placed or read back.
void spritePass();
// The isometric depth group of a sprite at a loc, clamped to the groups that exist; null when
// the map has none.
platform::GroupPtr spriteDepthGroup(const MapSprite& sprite, double locX, double locY);
// Every layer's camera follows a focus sprite that was placed by (mx, my).
void cameraFollowsJump(const MapSprite& sprite, double mx, double my);

}  // namespace tessel
