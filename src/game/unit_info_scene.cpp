#include "game/unit_info_scene.hpp"

#include "game/font.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "game/ui.hpp"

namespace unitInfoScene {
namespace {

View& g = *new View();  // never destroyed: it may hold display objects at exit

using platform::fmtNum;

std::string num(std::int64_t v) { return std::to_string(v); }

bool onOk(platform::Event&) {
  if (g.copy) {
    g.copy->setArmySize(0);
    g.copy->cleanup();
  }
  platform::hideOverlay();
  return true;
}

void create(platform::Event& e) {
  const double W = platform::screenMetrics().contentWidth, H = platform::screenMetrics().contentHeight;
  platform::print("inside the inside of the inside status");
  g = View{};
  g.group = platform::newGroup(nullptr);

  const auto [panelW, panelH] = ui::overlayPanel(g.group, OFFSET);

  g.shown = std::dynamic_pointer_cast<Unit>(e.object("unit"));
  if (g.shown) {
    g.copy = Unit::create(g.shown->getName(), 0);
    g.copy->setArmySize(g.shown->getArmySize());
    g.copy->setPos(W * 0.6, H * 0.25);
    g.copy->statusDisplay();
    g.group->insert(g.copy);
  } else {
    platform::print("ERROR: unitInfoScene: no stack to show");
  }

  g.okButton = ui::button(ui::kBlueButton, "Ok", 96, panelW - 48, panelH - 16 - OFFSET * 0.25, onOk, g.group);

  g.statistics = platform::newTextBox(g.group, g.shown ? statisticsText(*g.shown) : std::string(), 120, OFFSET,
                                      panelW - 3 * OFFSET, panelH, font::getFont(), font::getMenuSize());
  g.statistics->fill = platform::kWhite;
}

void destroy() {
  if (g.copy) g.copy->cleanup();
  if (g.okButton) g.okButton->removeSelf();
  if (g.group) g.group->removeSelf();
  g = View{};
}

}  // namespace

std::string statisticsText(const Unit& u) {
  return u.getName() + "\n" + "Army Size:" + num(u.getArmySize()) + "\n" + "HP:" + num(u.getCurHP()) + "/" +
         num(u.getMaxHP()) + "\n" + "Attack: " + num(u.getAtk()) + "\n" + "Defense:" + num(u.getDef()) + "\n" +
         "Agility: " + num(u.getAgi()) + "\n" + "Block % : " + fmtNum(u.getBlock()) + "\n" +
         "Magic Block % : " + fmtNum(u.getMagicBlock());
}

const View& view() { return g; }

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("destroy", destroy);
}

}  // namespace unitInfoScene
