#pragma once
// The game's tests look into the engine's own state (cameras, display groups, the view window) to
// check what a frame cannot show. This header is their one way in: the build lets a game test open
// the engine's internal headers through it alone.
#include "tessel/state.hpp"
#include "tessel/view_internal.hpp"
