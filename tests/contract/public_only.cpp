// Built as a game source: the engine and the platform through their public headers.
#include "game/ui.hpp"
#include "platform/display.hpp"
#include "tessel/tessel.hpp"

int contractPublicOnly() { return tessel::getMap() ? 1 : 0; }
