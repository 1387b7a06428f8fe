// The title module's catalogue state, for tests.
#pragma once
#include "game/menu.hpp"

namespace menu {

// The catalogue was copied, opened and holds both tables.
bool catalogueReady();

}  // namespace menu
