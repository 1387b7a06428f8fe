// Built as a game source: an internal header of the engine reached by a relative path.
#include "../../src/tessel/seams.hpp"

int contractInternalByRelativePath() { return 0; }
