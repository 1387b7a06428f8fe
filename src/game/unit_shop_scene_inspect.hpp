// The unit shop's objects while it is shown, for tests.
#pragma once
#include <string>
#include <vector>

#include "game/unit.hpp"
#include "game/unit_shop_scene.hpp"
#include "platform/display.hpp"
#include "platform/time.hpp"
#include "platform/widgets.hpp"

namespace unitShopScene {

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
