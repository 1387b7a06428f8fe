// The unit shop, scene "unitShopScene": one row per unlocked kind; pressing a row buys one
// soldier of that kind for one heart.
#pragma once
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/scenes.hpp"
#include "platform/time.hpp"
#include "platform/widgets.hpp"
#include "game/unit.hpp"

namespace unitShopScene {

inline constexpr double ROW_HEIGHT = 48;
inline constexpr const char* kHelpWording =
    "Tap on a recruit to purchase it for your army. New recruits can be moved to your battle army "
    "from the menu.";

void load(platform::Scene& scene);

struct View {
  platform::TextPtr title, helpText, counter;
  platform::TableViewPtr list;
  platform::ButtonPtr exitButton;
  platform::ImagePtr heart;
  std::vector<std::string> buyableUnits;
  std::vector<UnitPtr> rowUnits;  // the stack each drawn row shows, by row index - 1
  std::vector<platform::TimerId> helpResets;  // one per refusal, each 800 ms after it
};
const View& view();

}  // namespace unitShopScene
