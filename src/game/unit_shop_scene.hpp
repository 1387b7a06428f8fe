// The unit shop, scene "unitShopScene": one row per unlocked kind; pressing a row buys one
// soldier of that kind for one heart.
#pragma once
#include "platform/scenes.hpp"

namespace unitShopScene {

inline constexpr double ROW_HEIGHT = 48;
inline constexpr const char* kHelpWording =
    "Tap on a recruit to purchase it for your army. New recruits can be moved to your battle army "
    "from the menu.";

void load(platform::Scene& scene);

}  // namespace unitShopScene
