// Public operations of the tile engine.
#pragma once
#include "tessel/state.hpp"
