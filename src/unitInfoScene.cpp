/*
 * Shows an overlay with the statistics of one stack beside a copy of it. load hooks create and
 * destroy to the scene's events; create takes the stack from the event and builds the display, and
 * the Ok button hides the overlay. All of them share the single View g, which create fills and
 * destroy empties.
 */
#include "unitInfoScene.hpp"

#include "font.hpp"
#include "main.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"

namespace unitInfoScene {
namespace {

View& g = *new View();  // never destroyed: it may hold display objects at exit

using platform::fmtNum;

std::string num(std::int64_t v) { return std::to_string(v); }

// g.copy stays set after this, so a later destroy calls cleanup on it again; cleanup has to bear a
// second call.
bool onOk(platform::Event&) {
  if (g.copy) {
    g.copy->setArmySize(0);
    g.copy->cleanup();
  }
  platform::hideOverlay();
  return true;
}

void create(platform::Event& e) {
  const game::Metrics& m = game::metrics();
  const double W = platform::screenMetrics().contentWidth, H = platform::screenMetrics().contentHeight;
  platform::print("inside the inside of the inside status");
  // Starts from an empty View, so no handle from an earlier showing is carried over.
  g = View{};
  g.group = platform::newGroup(nullptr);

  auto cover = platform::newRect(g.group, m.originX, m.originY, m.maximumX, m.maximumY);
  cover->anchorX = cover->anchorY = 0;
  cover->x = m.originX;
  cover->y = m.originY;
  cover->fill = platform::kBlack;
  cover->alpha = 0.5;

  const double panelW = W - 2 * OFFSET, panelH = H - 2 * OFFSET;
  auto panel = platform::newRoundedRect(g.group, OFFSET, OFFSET * 0.5, panelW, panelH, 16);
  panel->anchorX = panel->anchorY = 0;
  panel->x = OFFSET;
  panel->y = OFFSET * 0.5;
  panel->fill = platform::kBlack;
  panel->strokeWidth = 2;

  // Gives null when the event has no such object or it is not a Unit. The panel is then still
  // built, with empty text and a working button.
  g.shown = std::dynamic_pointer_cast<Unit>(e.object("unit"));
  if (g.shown) {
    // A separate Unit is placed and inserted, so the stack being shown keeps its own position and
    // group.
    g.copy = Unit::fromKind(g.shown->kind(), 0);
    g.copy->setArmySize(g.shown->getArmySize());
    g.copy->setPos(W * 0.6, H * 0.25);
    g.copy->statusDisplay();
    g.group->insert(g.copy);
  } else {
    platform::print("ERROR: unitInfoScene: no stack to show");
  }

  platform::ButtonOptions b;
  b.label = "Ok";
  b.labelColor = platform::rgb255(255, 255, 255);
  b.labelOverColor = platform::rgb255(128, 128, 128);
  b.defaultFile = b.overFile = "images/blue_button.png";
  b.width = 96;
  b.height = 32;
  b.font = font::getFont();
  b.fontSize = font::getButtonFontSize();
  b.onRelease = onOk;
  g.okButton = platform::newButton(b, g.group);
  g.okButton->setAnchor(0.5, 0.5);
  // The button is anchored at its centre, so taking off half of its width of 96 puts its right
  // edge at panelW.
  g.okButton->x = panelW - 48;
  g.okButton->y = panelH - 16 - OFFSET * 0.25;

  g.statistics = platform::newTextBox(g.group, g.shown ? statisticsText(*g.shown) : std::string(), 120, OFFSET,
                                      panelW - 3 * OFFSET, panelH, font::getFont(), font::getMenuSize());
  g.statistics->anchorX = g.statistics->anchorY = 0;
  g.statistics->x = 120;
  g.statistics->y = OFFSET;
  g.statistics->fill = platform::kWhite;
}

// Handles are tested first, since create may not have run or may have found no stack. The reset
// comes last because it drops them.
void destroy() {
  if (g.copy) g.copy->cleanup();
  if (g.okButton) g.okButton->removeSelf();
  if (g.group) g.group->removeSelf();
  g = View{};
}

}  // namespace

// The text is a snapshot: create calls this once, and later changes to the unit do not reach the
// box.
std::string statisticsText(const Unit& u) {
  return u.getName() + "\n" + "Army Size:" + num(u.getArmySize()) + "\n" + "HP:" + num(u.getCurHP()) + "/" +
         num(u.getMaxHP()) + "\n" + "Attack: " + num(u.getAtk()) + "\n" + "Defense:" + num(u.getDef()) + "\n" +
         "Agility: " + num(u.getAgi()) + "\n" + "Block % : " + fmtNum(u.getBlock()) + "\n" +
         "Magic Block % : " + fmtNum(u.getMagicBlock());
}

const View& view() { return g; }

void load(platform::Scene& scene) {
  scene.addEventListener("create", [](platform::Event& e) {
    create(e);
    return true;
  });
  scene.addEventListener("destroy", [](platform::Event&) {
    destroy();
    return true;
  });
}

}  // namespace unitInfoScene
