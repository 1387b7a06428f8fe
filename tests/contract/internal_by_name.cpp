// Built as a game source: an internal header of the engine named through the include path.
#include "tessel/seams.hpp"

int contractInternalByName() { return 0; }
