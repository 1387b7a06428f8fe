// What the army menu shows, for tests.
#pragma once
#include <vector>

#include "game/menu_scene.hpp"
#include "platform/display.hpp"
#include "platform/widgets.hpp"

namespace menuScene {

struct View {
  platform::GroupPtr armyDisplay, playerDisplay, inventoryDisplay, settingsDisplay;
  platform::ScrollViewPtr scrollView;
  platform::TabBarPtr tabBar;
  platform::ButtonPtr exitButton;
  std::vector<PartySlotPtr> battleSlots;   // positions 1 to 5 at indices 0 to 4
  std::vector<PartySlotPtr> reserveSlots;  // one more than the reserve stacks
  PartySlotPtr selectedSlot;
};
const View& view();

}  // namespace menuScene
