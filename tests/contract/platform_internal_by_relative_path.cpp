// Built as a game source: the platform's internal header reached by a relative path.
#include "../../src/platform/internal.hpp"

int contractPlatformInternal() { return 0; }
