// The information overlay, opened over the army menu with the stack it shows.
#include "game/menu_scene.hpp"
#include "game/menu_scene_inspect.hpp"
#include "game/unit_info_scene.hpp"
#include "game/unit_info_scene_inspect.hpp"
#include "game/unit_inspect.hpp"
#include "overlay_fixture.hpp"

namespace {

// Follows a stack through opening and closing the overlay. The scene works on a copy, so the
// original must come back with its count and hit points unchanged and without a picture.
TEST_F(Overlays, InformationLines) {
  struct Case {
    const char* kind;
    std::int64_t count;
    std::int64_t damage;
  } cases[] = {{"DemonMother", 50, 0}, {"Valkyrie", 20, 3}, {"FireGolem", 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    UnitPtr u = Unit::create(c.kind, c.count);
    // A blow smaller than the total defence still takes 1 hit point, so passing 0 could wound a
    // stack that is meant to be whole.
    if (c.damage) u->takeDamage(c.damage);
    ASSERT_EQ(u->getArmySize(), c.count);  // damage below one soldier's hit points
    if (c.damage) {
      EXPECT_LT(u->getCurHP(), u->getMaxHP());
    }
    // The spacing around the colons differs from line to line, and the comparison is exact, so
    // changing one label breaks this test.
    const std::string want = std::string(c.kind) + "\nArmy Size:" + std::to_string(c.count) + "\nHP:" +
                             std::to_string(u->getCurHP()) + "/" + std::to_string(u->getMaxHP()) +
                             "\nAttack: " + std::to_string(u->getAtk()) + "\nDefense:" + std::to_string(u->getDef()) +
                             "\nAgility: " + std::to_string(u->getAgi()) + "\nBlock % : " +
                             platform::fmtNum(u->getBlock()) + "\nMagic Block % : " + platform::fmtNum(u->getMagicBlock());
    EXPECT_EQ(unitInfoScene::statisticsText(*u), want);
    // Unit::create above read the catalogue too. Clearing the console first means the line checked
    // below can only come from opening the overlay.
    app.clearConsole();
    showInfo(u);
    EXPECT_TRUE(app.printed(catalogueLine(*u)));  // the copy is a new stack read from the catalogue
    const auto& v = unitInfoScene::view();
    EXPECT_EQ(v.statistics->text(), want);
    ASSERT_TRUE(v.copy);
    EXPECT_NE(v.copy, u);
    EXPECT_EQ(v.copy->getArmySize(), c.count);
    EXPECT_EQ(v.copy->x, 288);
    EXPECT_EQ(v.copy->y, 80);
    ASSERT_TRUE(UnitInspect::animation(*v.copy));
    EXPECT_EQ(UnitInspect::animation(*v.copy)->sequence(), "attack");
    // Read before the overlay closes, to show that closing it writes nothing back to the original.
    const std::int64_t hp = u->getCurHP();
    ok();
    EXPECT_EQ(platform::overlayName(), "");
    EXPECT_EQ(u->getArmySize(), c.count);
    EXPECT_EQ(u->getCurHP(), hp);
    EXPECT_FALSE(UnitInspect::animation(*u));
  }
  EXPECT_TRUE(app.printed("inside the inside of the inside status"));
}

TEST_F(Overlays, NothingBelowTheOverlayTakesTouches) {
  showInfo(player()->getBattleParty().at(1));
  // Built after the overlay opened, so being newer must not put it above the overlay for touches.
  menuScene::displayArmyInfo();  // even a view built under the overlay stays out of reach
  app.tap(48, 150);
  EXPECT_FALSE(menuScene::view().selectedSlot);
  app.tap(432, 304);  // "Exit" of the menu
  EXPECT_EQ(platform::currentSceneName(), "menuScene");
  EXPECT_EQ(platform::overlayName(), "unitInfoScene");
}

TEST_F(Overlays, InfoLooksRight) {
  // Kept as a value, so both taps hit the same point even if the first one changes the menu.
  const platform::Bounds b = menuScene::view().reserveSlots.at(1)->contentBounds();
  app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  ASSERT_EQ(platform::overlayName(), "unitInfoScene");
  // The copy's picture is playing, so the image only matches after the same 350 ms each time.
  app.advance(250);
  app.advance(100);
  EXPECT_TRUE(app.matchesGolden("info_overlay"));
}

}  // namespace
