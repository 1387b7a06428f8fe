// Built as a game source: a header on the game's side that itself opens an internal header.
#include "reaches_internal.hpp"

int contractHeaderReachingInternal() { return 0; }
