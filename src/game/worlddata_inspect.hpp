// Resetting the world state record, for tests.
#pragma once
#include "game/worlddata.hpp"

// Back to the empty record.
void resetWorldData();
