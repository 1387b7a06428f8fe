#include "game/split_unit_scene.hpp"

#include <algorithm>
#include <limits>

#include "game/font.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "game/player.hpp"
#include "game/ui.hpp"

namespace splitUnitScene {
namespace {

View& g = *new View();  // never destroyed: it may hold display objects at exit

bool onStepper(platform::Event& e) {
  if (!g.source || !g.newUnit) return true;
  const int d = e.phase == "increment" ? 1 : e.phase == "decrement" ? -1 : 0;
  g.source->setArmySize(g.source->getArmySize() - d);
  g.newUnit->setArmySize(g.newUnit->getArmySize() + d);
  return true;
}

void place(const UnitPtr& u) {
  if (g.reserveSlot) player->addReserveUnit(u);
  else player->addBattlePartyUnit(g.slot, u);
}

bool onOk(platform::Event&) {
  platform::print("slot :" + std::to_string(g.slot));
  if (g.source && g.newUnit && player) {
    const std::int64_t moved = g.newUnit->getArmySize();
    auto giveBack = [] {
      g.source->setArmySize(g.source->getArmySize() + g.newUnit->getArmySize());
      g.newUnit->setArmySize(0);
    };
    if (g.source->getArmySize() == 0 && !g.reserveUnit && g.reserveSlot && player->isOnlyPartyStack(g.source)) {
      platform::print("splitUnitScene: the battle party needs a stack; " + g.source->getName() + " stays");
      giveBack();
    } else if (g.source->getArmySize() == 0) {
      platform::print("moving the whole stack");
      // The stack itself moves, with its hit points, charge and status; the emptied source leaves
      // first, so the sweep of emptied stacks never meets it in its new place.
      if (g.reserveUnit) player->removeReserveUnit(g.source);
      else player->removeBattlePartyUnit(g.source);
      giveBack();
      place(g.source);
    } else if (moved == 0) {
      platform::print("nothing to split off");
    } else {
      platform::print("splitting " + std::to_string(moved) + " off");
      place(g.newUnit);
      g.newUnit->cleanup();
    }
  }
  g.source.reset();
  g.newUnit.reset();
  g.slot = 0;
  platform::hideOverlay();
  return true;
}

void create(platform::Event& e) {
  const double H = platform::screenMetrics().contentHeight;
  platform::print("inside the inside of the inside split");
  g = View{};
  g.group = platform::newGroup(nullptr);

  const auto [panelW, panelH] = ui::overlayPanel(g.group, OFFSET);

  g.source = std::dynamic_pointer_cast<Unit>(e.object("unit"));
  g.slot = static_cast<int>(e.number("slot"));
  g.reserveSlot = e.flag("reserveSlot");
  g.reserveUnit = e.flag("reserveUnit");
  if (!g.source || !player) {
    platform::print("ERROR: splitUnitScene: no stack to split");
    g.source.reset();
  } else {
    g.maximum = g.source->getArmySize() > 0 ? g.source->getArmySize() : 0;
    g.newUnit = Unit::create(g.source->getName(), 0);
    g.newUnit->setPos(OFFSET * 4, H * 0.4);
    g.newUnit->menuDisplay();

    platform::StepperOptions so;
    so.left = OFFSET * 3;
    so.top = H / 2 + OFFSET;
    so.initialValue = 0;
    so.minimumValue = 0;
    so.maximumValue = static_cast<int>(std::min<std::int64_t>(g.maximum, std::numeric_limits<int>::max()));
    so.onPress = onStepper;
    g.stepper = platform::newStepper(so, g.group);
    g.stepper->setAnchor(0.5, 0.5);
    g.group->insert(g.newUnit);
  }

  g.okButton = ui::button(ui::kBlueButton, "Ok", 96, panelW - 48, panelH - 16 - OFFSET * 0.25, onOk);
  g.group->insert(g.okButton);
  g.question = platform::newTextBox(g.group, "How many soldiers would you like to put into this new unit?", 120,
                                    OFFSET, panelW - 3 * OFFSET, panelH, font::getFont(), font::getMenuSize());
  g.question->fill = platform::kWhite;
}

void destroy() {
  // Closed without "Ok": the soldiers on the stepper go back to their stack.
  if (g.source && g.newUnit) g.source->setArmySize(g.source->getArmySize() + g.newUnit->getArmySize());
  if (g.newUnit) g.newUnit->cleanup();
  if (g.stepper) g.stepper->removeSelf();
  if (g.okButton) g.okButton->removeSelf();
  if (g.group) g.group->removeSelf();
  g = View{};
}

}  // namespace

const View& view() { return g; }

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("destroy", destroy);
}

}  // namespace splitUnitScene
