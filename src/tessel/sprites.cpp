// The sprite registry.
#include "tessel/internal.hpp"

namespace tessel {

void removeAllSprites() {}

}  // namespace tessel
