// The split overlay, scene "splitUnitScene": a stepper moves soldiers of a stack into a new
// stack of the same kind, which "Ok" puts into the empty slot the player touched. Moving every
// soldier moves the whole stack.
#pragma once
#include "platform/scenes.hpp"

namespace splitUnitScene {

inline constexpr double OFFSET = 40;

void load(platform::Scene& scene);

}  // namespace splitUnitScene
