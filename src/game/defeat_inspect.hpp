// The defeat scene's button, for tests.
#pragma once
#include "game/defeat.hpp"
#include "platform/widgets.hpp"

namespace defeat {

// The "Exit" button while the scene is shown, or nullptr.
const platform::ButtonPtr& exitButton();

}  // namespace defeat
