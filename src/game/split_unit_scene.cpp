/*
 * Moves soldiers between an existing stack and a newly made one of the same kind while the overlay
 * is open. create() fills one shared View from the event's parameters, onStepper() shifts soldiers
 * as the player presses, and onOk() settles the result and hides the overlay. The soldiers leave
 * the source at the press, not at "Ok", so between presses the two stacks together hold the
 * starting count. Closing has to settle them: onOk() places or returns them and clears both
 * pointers, and destroy() returns them when the pointers are still set.
 */
#include "game/split_unit_scene.hpp"
#include "game/split_unit_scene_inspect.hpp"

#include <algorithm>
#include <limits>

#include "game/font.hpp"
#include "game/player.hpp"
#include "game/ui.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"

namespace splitUnitScene {
namespace {

// The module's state is its view; never destroyed: it may hold display objects at exit.
View& state() {
  static View& v = *new View();
  return v;
}

// One press moves one soldier: with 30 in the source, the first increment leaves 29 and 1. Other
// phases give d = 0 and change nothing.
bool onStepper(platform::Event& e) {
  View& v = state();
  if (!v.source || !v.newUnit) return true;
  const int d = e.phase == "increment" ? 1 : e.phase == "decrement" ? -1 : 0;
  v.source->setArmySize(v.source->getArmySize() - d);
  v.newUnit->setArmySize(v.newUnit->getArmySize() + d);
  return true;
}

void place(const UnitPtr& u) {
  View& v = state();
  if (v.reserveSlot) player()->addReserveUnit(u);
  else player()->addBattlePartyUnit(v.slot, u);
}

bool onOk(platform::Event&) {
  View& v = state();
  platform::print("slot :" + std::to_string(v.slot));
  if (v.source && v.newUnit && player()) {
    const std::int64_t moved = v.newUnit->getArmySize();
    auto giveBack = [&v] {
      v.source->setArmySize(v.source->getArmySize() + v.newUnit->getArmySize());
      v.newUnit->setArmySize(0);
    };
    // The refusal covers one case: the source is emptied, sits in the party as its only stack and
    // would go to the reserves. Moving it to another party slot is still allowed.
    if (v.source->getArmySize() == 0 && !v.reserveUnit && v.reserveSlot && player()->isOnlyPartyStack(v.source)) {
      platform::print("splitUnitScene: the battle party needs a stack; " + v.source->getName() + " stays");
      giveBack();
    } else if (v.source->getArmySize() == 0) {
      platform::print("moving the whole stack");
      // The stack itself moves, with its hit points, charge and status; the emptied source leaves
      // first, so the sweep of emptied stacks never meets it in its new place.
      if (v.reserveUnit) player()->removeReserveUnit(v.source);
      else player()->removeBattlePartyUnit(v.source);
      giveBack();
      place(v.source);
    } else if (moved == 0) {
      platform::print("nothing to split off");
    } else {
      platform::print("splitting " + std::to_string(moved) + " off");
      place(v.newUnit);
      v.newUnit->cleanup();
    }
  }
  // With both pointers cleared, destroy() has no soldiers left to give back, so they are not
  // counted twice.
  v.source.reset();
  v.newUnit.reset();
  v.slot = 0;
  platform::hideOverlay();
  return true;
}

void create(platform::Event& e) {
  View& v = state();
  const double H = platform::screenMetrics().contentHeight;
  platform::print("inside the inside of the inside split");
  v = View{};
  v.group = platform::newGroup(nullptr);

  const auto [panelW, panelH] = ui::overlayPanel(v.group, OFFSET);

  v.source = std::dynamic_pointer_cast<Unit>(e.object("unit"));
  v.slot = static_cast<int>(e.number("slot"));
  v.reserveSlot = e.flag("reserveSlot");
  v.reserveUnit = e.flag("reserveUnit");
  if (!v.source || !player()) {
    platform::print("ERROR: splitUnitScene: no stack to split");
    // Without a source the panel and "Ok" still appear, and "Ok" then just closes the overlay.
    v.source.reset();
  } else {
    v.maximum = v.source->getArmySize() > 0 ? v.source->getArmySize() : 0;
    v.newUnit = Unit::create(v.source->getName(), 0);
    v.newUnit->setPos(OFFSET * 4, H * 0.4);

    platform::StepperOptions so;
    so.left = OFFSET * 3;
    so.top = H / 2 + OFFSET;
    so.initialValue = 0;
    so.minimumValue = 0;
    // The stepper's limit is an int, so a stack of 3 billion is capped at 2147483647 instead of
    // wrapping to a wrong limit.
    so.maximumValue = static_cast<int>(std::min<std::int64_t>(v.maximum, std::numeric_limits<int>::max()));
    so.onPress = onStepper;
    v.stepper = platform::newStepper(so, v.group);
    v.stepper->setAnchor(0.5, 0.5);
    v.newUnit->menuDisplay(v.group);
  }

  v.okButton = ui::button(ui::kBlueButton, "Ok", 96, panelW - 48, panelH - 16 - OFFSET * 0.25, onOk);
  v.group->insert(v.okButton);
  v.question = platform::newTextBox(v.group, "How many soldiers would you like to put into this new unit?", 120,
                                    OFFSET, panelW - 3 * OFFSET, panelH, font::getFont(), font::getMenuSize());
  v.question->fill = platform::kWhite;
}

void destroy() {
  View& v = state();
  // Closed without "Ok": the soldiers on the stepper go back to their stack.
  if (v.source && v.newUnit) v.source->setArmySize(v.source->getArmySize() + v.newUnit->getArmySize());
  if (v.newUnit) v.newUnit->cleanup();
  if (v.stepper) v.stepper->removeSelf();
  if (v.okButton) v.okButton->removeSelf();
  if (v.group) v.group->removeSelf();
  v = View{};
}

}  // namespace

const View& view() { return state(); }

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("destroy", destroy);
}

}  // namespace splitUnitScene
