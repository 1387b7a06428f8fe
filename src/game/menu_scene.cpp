/*
 * Builds the army menu's tabs and turns pairs of slot touches into changes to the player's stacks.
 * Everything shares one module state: the View, a weak link to the scene and the player record on
 * show. Each tab handler first runs teardown, which returns the stacks to the stage and puts empty
 * groups in place, then draws what it has to show. On the army tab selectUnit marks the first slot
 * and secondTouch picks the action for the next. Swaps and merges change the record and redraw
 * from it; splits and statistics clear the view, open an overlay and redraw on "overlayEnded".
 */
#include "game/menu_scene.hpp"
#include "game/menu_scene_inspect.hpp"

#include <cmath>

#include "game/font.hpp"
#include "game/player.hpp"
#include "game/saturating.hpp"
#include "game/metrics.hpp"
#include "game/ui.hpp"
#include "platform/console.hpp"
#include "platform/input.hpp"

namespace menuScene {
namespace {
const platform::Color kSlotBlue = platform::rgbF(0, 114 / 255.0, 188 / 255.0);
const platform::Color kSlotGold = platform::rgbF(1, 209 / 255.0, 15 / 255.0);
}  // namespace

// The zero anchors make px and py the slot's top left corner, which displayArmyInfo counts on:
// battle slot 3 starts at 2 * 96 = 192 and ends at 288.
PartySlot::PartySlot(double px, double py, double w, double h, int slotNumber, bool reserve)
    : platform::RoundedRect(w, h, 16), slotNumber_(slotNumber), reserve_(reserve) {
  anchorX = anchorY = 0;
  x = px;
  y = py;
  strokeWidth = 2;
  unselectSlot();
}

void PartySlot::selectSlot() {
  fill = kSlotGold;
  fill.a = 200 / 255.0f;
  stroke = kSlotGold;
}

void PartySlot::unselectSlot() {
  fill = kSlotBlue;
  stroke = platform::kWhite;
}

BattlePartySlot::BattlePartySlot(double px, double py, int slotNumber)
    : PartySlot(px, py, menuScene::MAX_UNIT_WIDTH, menuScene::MAX_UNIT_HEIGHT + 32, slotNumber, false) {}

std::shared_ptr<BattlePartySlot> BattlePartySlot::create(double px, double py, int slotNumber) {
  return std::make_shared<BattlePartySlot>(px, py, slotNumber);
}

// 96 * 0.67 = 64.32 wide. The width must stay equal to kReserveSlotWidth, the step between slots
// in the strip, or they would overlap or leave gaps.
ReservePartySlot::ReservePartySlot(double px, double py, int slotNumber)
    : PartySlot(px, py, menuScene::MAX_UNIT_WIDTH * 0.67, menuScene::MAX_UNIT_HEIGHT, slotNumber, true) {}

std::shared_ptr<ReservePartySlot> ReservePartySlot::create(double px, double py, int slotNumber) {
  return std::make_shared<ReservePartySlot>(px, py, slotNumber);
}

namespace {

using platform::fmtNum;

struct State {
  View view;
  std::weak_ptr<platform::Scene> scene;
  // The record whose party and reserves the army view shows (its own live containers).
  std::shared_ptr<Player> shown;
  bool selectedThisTouch = false;  // the touch under way made the selection
};
// Never destroyed: it may hold display objects at exit.
State& state() {
  static State& s = *new State();
  return s;
}

constexpr double kReserveSlotWidth = MAX_UNIT_WIDTH * 0.67;
constexpr double kReservesTop = MAX_UNIT_HEIGHT * 3 + 8;

platform::TextPtr whiteText(const platform::GroupPtr& parent, const std::string& text, double x, double y) {
  auto t = platform::newText(parent, text, x, y, font::getFont(), font::getMenuSize());
  t->fill = platform::kWhite;
  return t;
}

// A fresh group for a tab; it joins the scene's view so that it fades and goes with the scene.
platform::GroupPtr freshGroup() {
  State& s = state();
  const platform::ScenePtr scene = s.scene.lock();
  return platform::newGroup(scene && scene->view() ? scene->view() : nullptr);
}

void dropSelection() {
  State& s = state();
  if (s.view.selectedSlot) s.view.selectedSlot->unselectSlot();
  s.view.selectedSlot.reset();
}

void rescue(const UnitPtr& u) {
  if (!u) return;
  u->cleanup();
  platform::stage()->insert(u);
}

// Takes the stacks out of the displays (they belong to the player record), then removes the
// displays. With `replace`, empty groups take the displays' places.
void teardown(bool replace) {
  State& s = state();
  // A selection never outlives the view it was made in: its stack may be gone by the next touch.
  dropSelection();
  // The stacks come from the record that was drawn, not from player(), which may name another
  // record by now. They must leave before the removals below, while the groups still stand; rescue
  // skips null entries.
  if (s.shown) {
    for (auto& [pos, u] : s.shown->getBattleParty()) rescue(u);
    for (auto& u : s.shown->getReserves()) rescue(u);
  }
  s.shown.reset();
  View& v = s.view;
  if (v.scrollView) v.scrollView->removeSelf();
  v.scrollView.reset();
  // With `replace` all four groups exist and are empty afterwards, even those that were null
  // before, so a tab handler can insert into its group at once.
  for (platform::GroupPtr* grp : {&v.armyDisplay, &v.playerDisplay, &v.inventoryDisplay, &v.settingsDisplay}) {
    if (*grp) (*grp)->removeSelf();
    *grp = replace ? freshGroup() : nullptr;
  }
  v.battleSlots.clear();
  v.reserveSlots.clear();
}

void cleanup() { teardown(true); }

// Runs after swaps and merges and on "overlayEnded". It draws from the record alone, so a change
// has to reach the record before this call or it is lost from view.
void rebuild() { displayArmyInfo(); }

platform::OverlayOptions overlayOptions() {
  platform::OverlayOptions o;
  o.isModal = true;
  o.effect = "fade";
  o.time = 200;
  return o;
}

void swapUnits(const PartySlotPtr& first, const PartySlotPtr& second) {
  // These must be copies. getContainedUnit returns a reference to the slot's member, so after
  // first->setUnit(b) a reference `a` would name b, and both slots would hold the same stack.
  const UnitPtr a = first->getContainedUnit(), b = second->getContainedUnit();
  platform::print(fmtNum(a->x) + " " + fmtNum(a->y));
  platform::print(fmtNum(b->x) + " " + fmtNum(b->y));
  first->setUnit(b);
  second->setUnit(a);
  const int n1 = first->getSlotNumber(), n2 = second->getSlotNumber();
  // The numbers go in touch order and the slot kinds pick the call: reserve slot 2 and then battle
  // slot 4 gives moveReserveUnitToBattle(2, 4), the reverse order moveBattleUnitToReserve(4, 2).
  if (first->isReserveSlot() && second->isReserveSlot()) player()->swapReserveUnits(n1, n2);
  else if (first->isReserveSlot()) player()->moveReserveUnitToBattle(n1, n2);
  else if (second->isReserveSlot()) player()->moveBattleUnitToReserve(n1, n2);
  else player()->swapBattlePartyUnits(n1, n2);
  rebuild();
}

void combineBattleUnits(const PartySlotPtr& first, const PartySlotPtr& second) {
  const UnitPtr a = first->getContainedUnit(), b = second->getContainedUnit();
  // The first stack disappears into the second, so this direction takes a stack out of the party.
  // Between two battle slots the second one stays in the party and no check is needed.
  if (!first->isReserveSlot() && second->isReserveSlot() && player()->isOnlyPartyStack(a)) {
    platform::print("menuScene: the battle party needs a stack; " + a->getName() + " stays");
    return;
  }
  // The second stack takes the sum and the first goes to 0 before it leaves the record: 20 merged
  // into 30 leaves one stack of 50.
  b->setArmySize(game::addSat(b->getArmySize(), a->getArmySize()));
  a->setArmySize(0);
  if (first->isReserveSlot()) player()->removeReserveUnit(a);
  else player()->removeBattlePartyUnit(a);
  first->setUnit(nullptr);
  rebuild();
}

void splitBattleUnits(const PartySlotPtr& first, const PartySlotPtr& empty) {
  const UnitPtr u = first->getContainedUnit();
  platform::print("inside split");
  platform::print(u->getName());
  platform::OverlayOptions o = overlayOptions();
  // No soldiers move here. "slot" and "reserveSlot" describe the empty target, "reserveUnit" the
  // side the stack comes from; the view is cleared before the overlay opens and returns through
  // rebuild.
  o.params.object("unit", u)
      .number("slot", empty->getSlotNumber())
      .flag("reserveSlot", empty->isReserveSlot())
      .flag("reserveUnit", first->isReserveSlot());
  cleanup();
  platform::showOverlay("splitUnitScene", o);
}

void showUnitInfo(const PartySlotPtr& slot) {
  platform::OverlayOptions o = overlayOptions();
  o.params.object("unit", slot->getContainedUnit());
  cleanup();
  platform::showOverlay("unitInfoScene", o);
}

// Party and reserve numbers overlap, as battle slot 2 and reserve slot 2 are both number 2, so the
// kind must match too. An empty slot equals nothing, not even itself.
bool sameSlot(const PartySlot& a, const PartySlot& b) {
  return a.getSlotNumber() == b.getSlotNumber() && a.isReserveSlot() == b.isReserveSlot() &&
         a.getContainedUnit() && b.getContainedUnit() &&
         a.getContainedUnit()->getName() == b.getContainedUnit()->getName();
}

void secondTouch(const PartySlotPtr& first, const PartySlotPtr& second) {
  platform::print("selected slot is" + std::to_string(first->getSlotNumber()));
  platform::print("next slot is " + std::to_string(second->getSlotNumber()));
  // Every action but the blank one rebuilds the view, removing the slot that holds the focus.
  platform::setFocus(nullptr);
  if (!player()) {
    platform::print("menuScene: no player record");
    return;
  }
  const UnitPtr a = first->getContainedUnit(), b = second->getContainedUnit();
  // The order of the tests matters. Empty slots come first because the later branches read both
  // names. sameSlot precedes the name test because a stack touched twice matches its own name:
  // merging it with itself would set its size to 0 and remove it.
  if (!a) {
    platform::print("selected a blank slot");
  } else if (!b) {
    platform::print("split");
    splitBattleUnits(first, second);
  } else if (sameSlot(*first, *second)) {
    showUnitInfo(first);
  } else if (a->getName() == b->getName()) {
    combineBattleUnits(first, second);
  } else {
    swapUnits(first, second);
  }
}

void create(platform::Scene& scene) {
  State& s = state();
  const game::Metrics& m = game::metrics();
  // Must be set before displayArmyInfo runs, since freshGroup finds the parent of the new groups
  // through it.
  s.scene = platform::getScene(scene.name());
  s.view = View{};
  const platform::GroupPtr& sceneView = scene.view();

  auto background = ui::blueBackground();

  platform::TabBarOptions t;
  t.left = 0;
  t.top = 0;
  t.width = m.screenWidth;
  t.height = TAB_BUTTON_HEIGHT * 2;
  t.backgroundFile = "images/invisible.png";
  t.tabSelectedLeftFile = t.tabSelectedMiddleFile = t.tabSelectedRightFile = "images/invisible.png";
  t.tabSelectedFrameWidth = 32;
  t.tabSelectedFrameHeight = 32;
  struct TabDef {
    const char* label;
    const char* image;
    void (*press)();
  };
  const TabDef tabs[] = {{"Army", "images/army_icon.png", displayArmyInfo},
                         {"Player", "images/status_icon.png", displayPlayerInfo},
                         {"Inventory", "images/inventory_icon.png", displayInventory},
                         {"Settings", "images/settings_icon.png", displaySettings}};
  for (const TabDef& d : tabs) {
    platform::TabOptions tab;
    tab.id = tab.label = d.label;
    tab.defaultFile = tab.overFile = d.image;
    tab.width = tab.height = 32;
    tab.font = font::getFont();
    tab.fontSize = font::getMenuSize();
    tab.labelColor = platform::kBlack;
    tab.labelOverColor = platform::rgb255(255, 255, 255);
    tab.selected = std::string_view(d.label) == "Army";
    auto press = d.press;
    tab.onPress = [press](platform::Event&) {
      press();
      return true;
    };
    t.buttons.push_back(std::move(tab));
  }
  s.view.tabBar = platform::newTabBar(t);

  s.view.exitButton = ui::button(ui::kGreenButton, "Exit", 96, m.screenWidth - 48, m.screenHeight - 16,
                                 ui::fadeOnRelease("world"));

  sceneView->insert(background);
  sceneView->insert(s.view.tabBar);
  sceneView->insert(s.view.exitButton);
  s.view.armyDisplay = platform::newGroup(sceneView);
  displayArmyInfo();
  for (platform::GroupPtr* grp : {&s.view.playerDisplay, &s.view.inventoryDisplay, &s.view.settingsDisplay})
    if (!*grp) *grp = platform::newGroup(sceneView);
  for (platform::GroupPtr* grp :
       {&s.view.armyDisplay, &s.view.playerDisplay, &s.view.inventoryDisplay, &s.view.settingsDisplay})
    sceneView->insert(*grp);
}

void destroy() {
  State& s = state();
  // Has to come before View{} below, as it finds the displays to remove in the view. The exit
  // button is in none of them and goes separately.
  teardown(false);
  if (s.view.exitButton) s.view.exitButton->removeSelf();
  s.view = View{};
  s.scene.reset();
}

}  // namespace

const View& view() { return state().view; }

void displayArmyInfo() {
  State& s = state();
  cleanup();
  View& v = s.view;
  if (!player()) {
    platform::print("menuScene: no player record to show");
    return;
  }
  const game::Metrics& m = game::metrics();
  s.shown = player();

  whiteText(v.armyDisplay, "Battle Party", 20, 70);
  // Just under the party slots (they reach 196), so the heading stays clear of them.
  auto reservesText = whiteText(v.armyDisplay, "Reserves", 20, kReservesTop);

  platform::ScrollOptions so;
  so.width = m.maximumX + 2 * m.originX;
  so.height = MAX_UNIT_HEIGHT + 4;
  so.topPadding = so.bottomPadding = 10;
  so.horizontalScrollDisabled = false;
  so.verticalScrollDisabled = true;
  so.hideBackground = true;
  so.isBounceEnabled = false;
  so.left = -reservesText->x;
  so.top = reservesText->y + reservesText->height() + 8;
  so.listener = [](platform::Event& e) {
    if (e.flag("limitReached")) platform::print(e.text("direction"));
    return true;
  };
  v.scrollView = platform::newScrollView(so, v.armyDisplay);

  auto listen = [](const PartySlotPtr& slot) {
    // The slot owns this listener, so capturing a shared pointer would keep the slot alive for
    // good. The lock also holds the slot during selectUnit, where a rebuild may drop it from the
    // view's lists.
    std::weak_ptr<PartySlot> weak = slot;
    slot->addEventListener("touch", [weak](platform::Event& e) {
      auto held = weak.lock();
      return held ? selectUnit(held, e) : false;
    });
  };
  for (int i = 0; i < player()->getMaxBattleSlots(); ++i) {
    PartySlotPtr slot = BattlePartySlot::create(i * MAX_UNIT_WIDTH, 100, i + 1);
    listen(slot);
    v.armyDisplay->insert(slot);
    v.battleSlots.push_back(slot);
  }
  const Player::Reserves& shownReserves = s.shown->getReserves();
  const int reserves = static_cast<int>(shownReserves.size());
  // Runs one past the stacks, so the strip ends in an empty slot that a split can target: 3
  // reserves give slots 1 to 4, and no reserves still give slot 1.
  for (int i = 0; i <= reserves; ++i) {
    PartySlotPtr slot = ReservePartySlot::create(i * kReserveSlotWidth + 48, -8, i + 1);
    listen(slot);
    v.scrollView->insert(slot);
    v.reserveSlots.push_back(slot);
  }
  for (auto& [pos, u] : s.shown->getBattleParty()) {
    if (!u) continue;
    // Positions are 1-based, and this test guards the index below. A stack outside the range is
    // reported and not drawn, but stays in the record.
    if (pos < 1 || pos > static_cast<int>(v.battleSlots.size())) {
      platform::print("menuScene: no party slot " + std::to_string(pos) + " for " + u->getName());
      continue;
    }
    u->setPos((pos - 1) * MAX_UNIT_WIDTH + 24, 132);
    v.battleSlots[static_cast<std::size_t>(pos - 1)]->setUnit(u);
    u->menuDisplay(v.armyDisplay);
  }
  for (int r = 1; r <= reserves; ++r) {
    const UnitPtr& u = shownReserves[static_cast<std::size_t>(r - 1)];
    if (!u) continue;
    // 48 is the left margin the slots have too, and 8 the inset: stack 2 stands at 8 + 64.32 + 48
    // = 120.32 in the slot that starts at 112.32.
    u->setPos(8 + (r - 1) * kReserveSlotWidth + 48, 2);
    v.reserveSlots[static_cast<std::size_t>(r - 1)]->setUnit(u);
    u->reservesDisplay(v.scrollView->content());
  }
}

void displayPlayerInfo() {
  State& s = state();
  cleanup();
  if (!player()) return;
  const platform::GroupPtr& d = s.view.playerDisplay;
  whiteText(d, "Level " + std::to_string(player()->getLevel()), 32, 96);
  whiteText(d, "Current Experience " + std::to_string(player()->getCurXP()), 32, 128);
  whiteText(d, "To Next Level " + std::to_string(player()->getNextXP()), 32, 160);
  auto heart = platform::newImage(d, "images/heart.png", 32, 190);
  whiteText(d, " x " + std::to_string(player()->getHearts()), 60, 190);
}

void displayInventory() { cleanup(); }

void displaySettings() { cleanup(); }

bool selectUnit(const PartySlotPtr& slot, platform::Event& e) {
  State& s = state();
  if (e.phase == "began") {
    platform::setFocus(slot);
    if (!s.view.selectedSlot) {
      slot->selectSlot();
      s.view.selectedSlot = slot;
      s.selectedThisTouch = true;
      return true;
    }
    s.selectedThisTouch = false;
    // A copy, because a rebuild resets view.selectedSlot and clears the slot lists while
    // secondTouch is still using the slot.
    PartySlotPtr first = s.view.selectedSlot;
    secondTouch(first, slot);
    // The action may have rebuilt the view and dropped the selection already.
    if (s.view.selectedSlot == first) {
      if (!first->removed()) first->unselectSlot();
      s.view.selectedSlot.reset();
    }
    return true;
  }
  // secondTouch has released the focus, so the later phases of an acting touch stop here and
  // cannot turn into a drag.
  if (!platform::isFocused(slot.get())) return true;
  // Movement within kTapSlop still counts as a tap, and battle slots never start a scroll. The
  // selection goes before the strip takes the touch; otherwise the next tap would act on the slot
  // where the drag began.
  if (e.phase == "moved" && slot->isReserveSlot() && s.view.scrollView &&
      std::abs(e.x - e.xStart) > platform::kTapSlop) {
    // A drag along the strip scrolls it (the reserves reach past the screen) and selects nothing.
    if (s.selectedThisTouch && s.view.selectedSlot == slot) dropSelection();
    s.selectedThisTouch = false;
    s.view.scrollView->takeFocus(e);
    return true;
  }
  if (e.phase == "ended" || e.phase == "cancelled") {
    s.selectedThisTouch = false;
    platform::setFocus(nullptr);
  }
  return true;
}

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("overlayEnded", rebuild);
  scene.on("destroy", destroy);
}

}  // namespace menuScene
