/*
 * Lays out a panel with a stack's picture, its statistics and a button that closes it. The opening
 * event carries the stack; its numbers are read from that stack itself, while the picture belongs
 * to a separate copy, so the stack's own display objects are left alone. Everything lives in one
 * shared view, which create fills and destroy empties, so one overlay exists at a time.
 */
#include "game/unit_info_scene.hpp"
#include "game/unit_info_scene_inspect.hpp"

#include "game/font.hpp"
#include "game/ui.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"

namespace unitInfoScene {
namespace {

// The module's state is its view; never destroyed: it may hold display objects at exit.
View& state() {
  static View& v = *new View();
  return v;
}

using platform::fmtNum;

std::string num(std::int64_t v) { return std::to_string(v); }

bool onOk(platform::Event&) {
  View& v = state();
  // There is no copy when the event brought no stack. The copy stays in the view after this, so
  // destroy cleans it up again.
  if (v.copy) {
    v.copy->setArmySize(0);
    v.copy->cleanup();
  }
  platform::hideOverlay();
  return true;
}

void create(platform::Event& e) {
  View& v = state();
  const double W = platform::screenMetrics().contentWidth, H = platform::screenMetrics().contentHeight;
  platform::print("inside the inside of the inside status");
  v = View{};
  v.group = platform::newGroup(nullptr);

  const auto [panelW, panelH] = ui::overlayPanel(v.group, OFFSET);

  // Null when the event carries no object of that name or one of another type. The panel and
  // button are still built, so the overlay can be closed.
  v.shown = std::dynamic_pointer_cast<Unit>(e.object("unit"));
  if (v.shown) {
    v.copy = Unit::create(v.shown->getName(), 0);
    v.copy->setArmySize(v.shown->getArmySize());
    v.copy->setPos(W * 0.6, H * 0.25);
    v.copy->statusDisplay(v.group);
  } else {
    platform::print("ERROR: unitInfoScene: no stack to show");
  }

  v.okButton = ui::button(ui::kBlueButton, "Ok", 96, panelW - 48, panelH - 16 - OFFSET * 0.25, onOk, v.group);

  // Taken from the stack shown and not the copy, which has hit points of its own.
  v.statistics = platform::newTextBox(v.group, v.shown ? statisticsText(*v.shown) : std::string(), 120, OFFSET,
                                      panelW - 3 * OFFSET, panelH, font::getFont(), font::getMenuSize());
  v.statistics->fill = platform::kWhite;
}

void destroy() {
  View& v = state();
  if (v.copy) v.copy->cleanup();
  if (v.okButton) v.okButton->removeSelf();
  if (v.group) v.group->removeSelf();
  v = View{};
}

}  // namespace

std::string statisticsText(const Unit& u) {
  return u.getName() + "\n" + "Army Size:" + num(u.getArmySize()) + "\n" + "HP:" + num(u.getCurHP()) + "/" +
         num(u.getMaxHP()) + "\n" + "Attack: " + num(u.getAtk()) + "\n" + "Defense:" + num(u.getDef()) + "\n" +
         "Agility: " + num(u.getAgi()) + "\n" + "Block % : " + fmtNum(u.getBlock()) + "\n" +
         "Magic Block % : " + fmtNum(u.getMagicBlock());
}

const View& view() { return state(); }

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("destroy", destroy);
}

}  // namespace unitInfoScene
