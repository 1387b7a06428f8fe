// The split overlay's objects while it is shown, for tests.
#pragma once
#include <cstdint>

#include "game/split_unit_scene.hpp"
#include "game/unit.hpp"
#include "platform/display.hpp"
#include "platform/widgets.hpp"

namespace splitUnitScene {

struct View {
  platform::GroupPtr group;
  platform::StepperPtr stepper;
  platform::ButtonPtr okButton;
  platform::TextPtr question;
  UnitPtr source, newUnit;
  int slot = 0;
  bool reserveSlot = false, reserveUnit = false;
  std::int64_t maximum = 0;
};
const View& view();

}  // namespace splitUnitScene
