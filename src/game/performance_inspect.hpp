// The performance meter's state, for tests.
#pragma once
#include "game/performance.hpp"
#include "platform/display.hpp"

namespace performance {

bool updating();
const platform::TextPtr& meter();
// Back to the state at load: updating, no previous update, no text.
void reset();

}  // namespace performance
