// The unit information overlay's objects while it is shown, for tests.
#pragma once
#include "game/unit.hpp"
#include "game/unit_info_scene.hpp"
#include "platform/display.hpp"
#include "platform/widgets.hpp"

namespace unitInfoScene {

struct View {
  platform::GroupPtr group;
  platform::ButtonPtr okButton;
  platform::TextPtr statistics;
  UnitPtr shown, copy;
};
const View& view();

}  // namespace unitInfoScene
