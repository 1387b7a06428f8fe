// The split and information overlays opened over the army menu, as the menu opens them.
#pragma once
#include <string>

#include "game/unit.hpp"
#include "menu_fixture.hpp"
#include "platform/scenes.hpp"

class Overlays : public MenuFixture {
 protected:
  // The line a read of the kind from the catalogue prints: id, name, attack and hit points.
  static std::string catalogueLine(const Unit& u) {
    return std::to_string(u.getID()) + u.getName() + std::to_string(u.getAtk()) + std::to_string(u.getMaxHP());
  }

  void SetUp() override {
    MenuFixture::SetUp();
    open("menuScene");
  }

  void showSplit(const UnitPtr& u, int slot, bool reserveSlot, bool reserveUnit) {
    platform::OverlayOptions o;
    o.isModal = true;
    o.effect = "fade";
    o.time = 200;
    o.params.object("unit", u).number("slot", slot).flag("reserveSlot", reserveSlot).flag("reserveUnit", reserveUnit);
    ASSERT_TRUE(platform::showOverlay("splitUnitScene", o));
    app.advance(250);
  }
  void showInfo(const UnitPtr& u) {
    platform::OverlayOptions o;
    o.isModal = true;
    o.effect = "fade";
    o.time = 200;
    o.params.object("unit", u);
    ASSERT_TRUE(platform::showOverlay("unitInfoScene", o));
    app.advance(250);
  }
  // "+" and "-" of the stepper, centred on (120, 200), then "Ok".
  void press(const std::string& keys) {
    for (char k : keys) app.tap(k == '+' ? 145 : 95, 200);
  }
  void ok() {
    app.tap(352, 214);
    app.frames(1);
  }
};
