// The split overlay, scene "splitUnitScene": a stepper moves soldiers of a stack into a new
// stack of the same kind, which "Ok" puts into the empty slot the player touched. Moving every
// soldier moves the whole stack.
#pragma once
#include "platform/display.hpp"
#include "platform/scenes.hpp"
#include "platform/widgets.hpp"
#include "game/unit.hpp"

namespace splitUnitScene {

inline constexpr double OFFSET = 40;

void load(platform::Scene& scene);

// The overlay's objects while it is shown (tests look at them).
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
