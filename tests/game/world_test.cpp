#include <algorithm>
#include <cmath>
#include <tuple>

#include "game/dialog_inspect.hpp"
#include "game/battle.hpp"
#include "game/battle_inspect.hpp"
#include "game/player_inspect.hpp"
#include "world_fixture.hpp"

using worldfix::at;
using worldfix::MapSpec;
using worldfix::npc;
using worldfix::startPos;

namespace {

// Hero at (12, 8) with water above it; "bob" at (13, 8), boxed in by water and the hero; the shop
// door two tiles left at (10, 8); the way to "townB" two tiles down at (12, 10); a level-3 roof.
MapSpec fieldMap() {
  MapSpec m;
  m.solid = {{12, 7}, {13, 7}, {13, 9}, {14, 8}, {5, 5}};
  m.objects = {
      at(10, 8, {{"enterShop", "unit"}}),
      at(12, 10, {{"changeMap", "townB"}}),
      startPos(12, 8),
      {"pool", "monsterList", 0, 0, 0, 0, {{"1", "Slime:1"}, {"2", "Slime:2"}}},
      npc("bob", 13, 8, {{"frameOffset", "0"}, {"line2", "Second."}, {"line1", "First."}, {"line10", "Tenth."},
                         {"greeting", "not a line"}}),
  };
  return m;
}

MapSpec townMap() {
  MapSpec m;
  m.roofs = false;
  m.objects = {startPos(4, 5), at(4, 3, {{"changeMap", "field"}})};
  return m;
}

// Open grass with weak enemies and no one about.
MapSpec plainsMap() {
  MapSpec m;
  m.objects = {startPos(8, 8), {"pool", "monsterList", 0, 0, 0, 0, {{"1", "Slime:1"}}}};
  return m;
}

class World : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    worldfix::writeMap("field", fieldMap());
    worldfix::writeMap("townB", townMap());
    worldfix::writeMap("plains", plainsMap());
  }
};

}  // namespace

TEST_F(World, EnteringPlacesTheHeroAtTheStartAndFillsTheWorldRecord) {
  enter("field");
  ASSERT_TRUE(v().hero);
  EXPECT_EQ(heroX(), 12);
  EXPECT_EQ(heroY(), 8);
  EXPECT_TRUE(app.printed("Loading: maps/field.json"));
  const auto& wd = worldData();
  ASSERT_TRUE(wd.enemyPool);
  EXPECT_EQ(wd.enemyPool->at(1), "Slime:1");
  EXPECT_EQ(wd.enemyPool->at(2), "Slime:2");
  EXPECT_EQ(wd.enemyPoolLength, 2);
  EXPECT_EQ(wd.lastEnemyGroup, 2);
  ASSERT_TRUE(wd.npcs);
  ASSERT_EQ(wd.npcs->count("bob"), 1u);
  EXPECT_EQ(wd.npcs->at("bob")->getLocX(), 13);
  EXPECT_EQ(tessel::cameraFocus(), v().hero);
  const auto& s = tessel::state();
  EXPECT_EQ(s.displayGroups[4].group->alpha, 0);  // the level-3 roof starts hidden
  EXPECT_EQ(s.displayGroups[1].group->alpha, 1);
}

TEST_F(World, ASavedTileWinsOverTheStartAndAMapWithoutStartStartsAtTheCorner) {
  player()->setLastLocation(5, 9);
  enter("field");
  EXPECT_EQ(heroX(), 5);
  EXPECT_EQ(heroY(), 9);
  platform::gotoScene("menu");
  MapSpec bare;
  worldfix::writeMap("bare", bare);
  player()->setLastLocation(std::nullopt, std::nullopt);
  app.clearConsole();
  enter("bare");
  EXPECT_TRUE(app.printed("WARNING(world): the map gives no start tile"));
  EXPECT_EQ(heroX(), 1);
  EXPECT_EQ(heroY(), 1);
  EXPECT_EQ(worldData().enemyPoolLength, 0);
}

TEST_F(World, StepsAreBlockedBySolidTilesAndNPCs) {
  enter("field");
  const auto& notice = v().notification;
  hold("dpadUp");  // water
  app.frames(3);
  EXPECT_FALSE(v().hero->isMoving);
  EXPECT_EQ(heroY(), 8);
  EXPECT_TRUE(app.printed("stop"));
  EXPECT_FALSE(v().heroSprite->isPlaying());
  EXPECT_EQ(notice->x, world::parkX);
  release("dpadUp");

  hold("dpadRight");  // bob
  app.frames(2);
  EXPECT_FALSE(v().hero->isMoving);
  EXPECT_EQ(heroX(), 12);
  EXPECT_TRUE(app.printed("npc bob"));
  const tessel::XY p = tessel::convert("locToScreenPos", 12, 8, 1);
  EXPECT_EQ(notice->x, *p.x);
  EXPECT_EQ(notice->y, *p.y - 22);
  release("dpadRight");

  stepOnce("dpadLeft");  // free: the notice goes back to its parking place
  EXPECT_EQ(heroX(), 11);
  EXPECT_EQ(heroY(), 8);
  EXPECT_EQ(notice->x, world::parkX);
  EXPECT_EQ(v().heroSprite->sequence(), "left");
}

TEST_F(World, AStepTakesNineFramesAndTheCameraFollows) {
  enter("field");
  const double cam = *tessel::state().cameras[1].cameraX;
  hold("dpadLeft");
  app.frames(1);
  EXPECT_TRUE(v().hero->isMoving);
  EXPECT_EQ(heroX(), 12);  // the start tile until the move ends
  app.frames(8);
  EXPECT_FALSE(v().hero->isMoving);
  EXPECT_EQ(heroX(), 11);
  EXPECT_DOUBLE_EQ(*tessel::state().cameras[1].cameraX, cam - 32);
  release("dpadLeft");
}

TEST_F(World, AReleaseAwayFromTheControlsEndsTheWalk) {
  enter("field");
  hold("dpadLeft");
  app.frames(1);
  app.moved(440, 20);  // slides off every direction control, onto nothing
  app.ended(440, 20);
  app.frames(12);
  EXPECT_FALSE(v().movement);
  EXPECT_EQ(heroX(), 11);  // the step under way ends; no second one starts
  EXPECT_EQ(world::lastMovement(), "left");
}

TEST_F(World, AStepOntoChangeMapPlaysOutWhileTheSceneFades) {
  enter("field");
  stepOnce("dpadDown");
  EXPECT_EQ(heroY(), 9);
  app.frames(1);
  // The water right of the hero's next tile, where the screen shows it before the step.
  const tessel::XY w = tessel::convert("locToScreenPos", 13, 9, 1);
  ASSERT_TRUE(w.x && w.y);
  auto watery = [&](double y) {
    const platform::Pixel px = app.pixel(*w.x, y);
    return px.b > px.g + 10;
  };
  ASSERT_TRUE(watery(*w.y));
  ASSERT_FALSE(watery(*w.y - 32));  // grass above it
  hold("dpadDown");
  app.frames(1);
  release("dpadDown");
  EXPECT_EQ(worldData().nextMap, "townB");
  EXPECT_EQ(worldData().prevMap, "field");
  EXPECT_TRUE(platform::sceneTransitionRunning());
  EXPECT_EQ(v().mapName, "field");  // the visit goes on until the screen is black
  EXPECT_TRUE(v().hero->isMoving);
  app.frames(9);
  // The step has played out on screen under the darkening cover: the map moved up one tile.
  EXPECT_EQ(platform::currentSceneName(), "world");
  EXPECT_EQ(v().mapName, "field");
  EXPECT_FALSE(v().hero->isMoving);
  EXPECT_EQ(heroX(), 12);
  EXPECT_EQ(heroY(), 10);
  EXPECT_TRUE(watery(*w.y - 32));
  EXPECT_FALSE(watery(*w.y));
  app.advance(200);
  EXPECT_EQ(v().mapName, "townB");  // the new visit is built at the black midpoint
  EXPECT_FALSE(PlayerInspect::lastLocX(*player()));  // the exit saved no tile, though the step had ended
  app.advance(500);
  EXPECT_FALSE(platform::sceneTransitionRunning());
  EXPECT_EQ(platform::currentSceneName(), "world");
  EXPECT_EQ(heroX(), 4);
  EXPECT_EQ(heroY(), 5);
  EXPECT_EQ(worldData().enemyPoolLength, 0);
  EXPECT_TRUE(worldData().npcs->empty());
}

TEST_F(World, BackFromTheShopTheHeroStandsOnTheDoor) {
  enter("field");
  stepOnce("dpadLeft");
  hold("dpadLeft");  // held on: the scene change blocks it, so no step leaves the door
  app.frames(1);
  EXPECT_TRUE(app.printed("yay entering a shop"));
  app.advance(150);
  EXPECT_FALSE(platform::sceneTransitionRunning());
  app.advance(100);
  EXPECT_TRUE(platform::sceneTransitionRunning());
  EXPECT_EQ(platform::currentSceneName(), "world");
  app.advance(300);
  EXPECT_EQ(platform::currentSceneName(), "unitShopScene");
  EXPECT_EQ(PlayerInspect::lastLocX(*player()), 10);  // the step had ended on the door when the world left
  EXPECT_EQ(PlayerInspect::lastLocY(*player()), 8);
  release("dpadLeft");
  app.advance(300);
  app.tap(384, 256);  // "Exit"
  app.advance(600);
  ASSERT_EQ(platform::currentSceneName(), "world");
  EXPECT_EQ(heroX(), 10);
  EXPECT_EQ(heroY(), 8);
  app.frames(30);  // standing there opens no shop
  EXPECT_EQ(platform::currentSceneName(), "world");
  EXPECT_FALSE(platform::sceneTransitionRunning());
}

TEST_F(World, StandingIdleOnTheShopDoorHoldsTheMapStill) {
  player()->setLastLocation(10, 8);
  enter("field");
  const auto bob = v().npcRegistrations.begin()->second;
  app.frames(30);
  EXPECT_EQ(platform::currentSceneName(), "world");  // no shop without a step onto the door
  EXPECT_FALSE(bob->isMoving);                      // nor any NPC wander
  EXPECT_EQ(tessel::state().displayGroups[4].group->alpha, 0);  // the entry fades came first
}

TEST_F(World, TheFourteenthCountedStepOpensABattle) {
  enter("plains");
  for (int i = 1; i <= 13; ++i) stepOnce(i % 2 ? "dpadLeft" : "dpadRight");
  EXPECT_EQ(v().battleCount, 13);
  EXPECT_FALSE(tessel::state().deltaZoom);
  EXPECT_FALSE(v().battleTimer);
  hold("dpadLeft");
  app.frames(1);
  release("dpadLeft");
  EXPECT_EQ(v().battleCount, 14);
  EXPECT_TRUE(v().battleTimer);
  // A tint towards a random colour over 3 frames and a zoom to 10 over 6.
  const auto& s = tessel::state();
  app.frames(4);  // the step's own frame ran the first
  EXPECT_LT(s.currentScale.value_or(1), 10);
  app.frames(1);
  EXPECT_DOUBLE_EQ(s.currentScale.value_or(1), 10);
  const auto& ground = *s.map->layers[0];
  for (double c : {ground.redLight, ground.greenLight, ground.blueLight}) {
    EXPECT_GE(c, 1);
    EXPECT_LE(c, 255);
    EXPECT_EQ(c, std::floor(c));
  }
  EXPECT_NE(ground.redLight + ground.greenLight + ground.blueLight, 3 * 255);
  app.advance(100);
  EXPECT_EQ(platform::currentSceneName(), "world");  // fading out
  app.advance(250);
  EXPECT_EQ(platform::currentSceneName(), "battleScene");
}

TEST_F(World, AMapWithoutEnemiesCountsNoSteps) {
  enter("townB");
  stepOnce("dpadLeft");
  stepOnce("dpadRight");
  EXPECT_EQ(v().battleCount, 0);
}

TEST_F(World, TalkingShowsTheLinesInKeyOrderThenClosesTheBox) {
  enter("field");
  const NPCPtr bob = worldData().npcs->at("bob");
  hold("dpadRight");  // sets the last direction; bob blocks
  app.frames(1);
  release("dpadRight");
  app.frames(1);
  const auto b = v().actionBtn->contentBounds();
  auto action = [&] { app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2); };
  const char* expected[] = {"First.", "Tenth.", "Second."};
  for (const char* line : expected) {
    action();
    ASSERT_TRUE(bob->dialog()) << line;
    EXPECT_EQ(DialogInspect::text(*bob->dialog())->text(), line);
    EXPECT_FALSE(bob->canMove());
    EXPECT_TRUE(DialogInspect::text(*bob->dialog())->isOnStage());
  }
  const auto text = DialogInspect::text(*bob->dialog());
  const auto band = DialogInspect::group(*bob->dialog());
  EXPECT_EQ(band->contentBounds().width(), 480);
  EXPECT_EQ(band->contentBounds().height(), 50);
  EXPECT_GT(platform::stage()->indexOf(text.get()), platform::stage()->indexOf(v().controlGroup.get()));
  action();
  EXPECT_FALSE(bob->dialog());
  EXPECT_TRUE(text->removed());
  EXPECT_TRUE(band->removed());
  EXPECT_TRUE(bob->canMove());
  action();
  ASSERT_TRUE(bob->dialog());
  EXPECT_EQ(DialogInspect::text(*bob->dialog())->text(), "First.");
  // Leaving the map closes an open box: it lies outside the scene.
  platform::gotoScene("menu");
  EXPECT_TRUE(text->removed());
  EXPECT_FALSE(bob->dialog());
}

namespace {

// Start (8, 8). Left: a push to column 3; right: a climb to level 3; down: the roof shows; up: a
// change of map to a name that is no map name.
MapSpec triggerMap() {
  MapSpec m;
  m.upperWalk = true;
  m.objects = {
      at(7, 8, {{"move to locX", "3"}}),
      at(9, 8, {{"change level", "3"}}),
      at(8, 9, {{"show level", "3"}}),
      at(8, 10, {{"change level", "7"}, {"move to locY", "south"}}),
      at(8, 7, {{"changeMap", "../gale"}}),
      startPos(8, 8),
      {"pool", "monsterList", 0, 0, 0, 0, {{"1", "Slime:1"}, {"boss", "Slime:9"}}},
      npc("twin", 3, 3, {{"frameOffset", "2"}}),
      npc("twin", 5, 3, {{"frameOffset", "3"}}),
  };
  return m;
}

}  // namespace

TEST_F(World, IdleTriggersPushTheHeroChangeItsLevelAndFadeLayers) {
  worldfix::writeMap("triggers", triggerMap());
  enter("triggers");
  const auto& s = tessel::state();
  stepOnce("dpadLeft");  // onto the push: 4 tiles, 500 ms
  EXPECT_EQ(heroX(), 7);
  EXPECT_TRUE(v().hero->isMoving);
  app.frames(15);
  EXPECT_FALSE(v().hero->isMoving);
  EXPECT_EQ(heroX(), 3);

  platform::gotoScene("menu");
  player()->setLastLocation(std::nullopt, std::nullopt);
  enter("triggers");
  stepOnce("dpadDown");  // onto "show level" "3": every idle frame fades the roof in afresh
  app.frames(9);
  EXPECT_GT(s.displayGroups[4].group->alpha, 0.6);
  EXPECT_LT(s.displayGroups[4].group->alpha, 1);
  stepOnce("dpadDown");  // a level without a sprite layer and a push to no number
  app.frames(2);
  EXPECT_TRUE(app.printed("world: no sprite layer for level \"7\"; the hero stays"));
  EXPECT_TRUE(app.printed("world: \"move to locY\" needs a tile number or \"random\", not \"south\""));
  EXPECT_EQ(v().hero->level, 1);
  EXPECT_FALSE(v().hero->isMoving);
  EXPECT_EQ(heroY(), 10);
  stepOnce("dpadUp");
  stepOnce("dpadUp");
  app.frames(9);
  EXPECT_EQ(s.displayGroups[4].group->alpha, 1);
  stepOnce("dpadRight");  // onto "change level" "3"
  app.frames(1);
  EXPECT_EQ(v().hero->level, 3);
  EXPECT_EQ(v().hero->layer, 5);
}

TEST_F(World, ALevelWithoutASpriteLayerIsReportedOnceForEachLevelNotOnEveryIdleFrame) {
  MapSpec m;
  m.upperWalk = true;
  m.objects = {startPos(8, 8), at(8, 9, {{"change level", "7"}}), at(8, 10, {{"change level", "seven"}})};
  worldfix::writeMap("lost_levels", m);
  enter("lost_levels");
  const auto lineFor = [](const char* level) {
    return std::string("world: no sprite layer for level \"") + level + "\"; the hero stays";
  };
  const auto count = [&](const char* level) {
    return std::count(app.console().begin(), app.console().end(), lineFor(level));
  };
  stepOnce("dpadDown");
  app.frames(60);
  EXPECT_EQ(heroY(), 9);
  EXPECT_EQ(count("7"), 1);
  stepOnce("dpadDown");
  app.frames(60);
  EXPECT_EQ(heroY(), 10);
  EXPECT_EQ(count("seven"), 1);
  stepOnce("dpadUp");
  app.frames(60);
  EXPECT_EQ(count("7"), 1);
  EXPECT_EQ(v().hero->level, 1);
}

TEST_F(World, MapDataThatIsNoMapNameNoGroupNumberOrASecondNPCNameIsRefused) {
  worldfix::writeMap("triggers", triggerMap());
  enter("triggers");
  EXPECT_TRUE(app.printed("world: enemy group key \"boss\" is not a group number; not stored"));
  EXPECT_EQ(worldData().enemyPoolLength, 2);
  EXPECT_EQ(worldData().enemyPool->size(), 1u);
  EXPECT_TRUE(app.printed("world: a second NPC named \"twin\" replaces the first"));
  ASSERT_EQ(worldData().npcs->size(), 1u);
  EXPECT_EQ(worldData().npcs->at("twin")->getLocX(), 5);
  // The replaced NPC's sprite is not left lying on the stage.
  for (const auto& child : platform::stage()->children()) EXPECT_NE(child->kind(), platform::Kind::Sprite);

  stepOnce("dpadUp");  // "../gale"
  EXPECT_TRUE(app.printed("world: changeMap \"../gale\" is not a map name; ignored"));
  EXPECT_EQ(worldData().nextMap, "triggers");
  EXPECT_FALSE(platform::sceneTransitionRunning());
  EXPECT_EQ(v().battleCount, 1);
}

TEST_F(World, AMapThatDoesNotLoadFallsBackToTheLastGoodOne) {
  enter("plains");
  platform::gotoScene("menu");
  app.clearConsole();
  enter("nowhere");
  EXPECT_TRUE(app.printed("world: going back to plains"));
  EXPECT_EQ(worldData().nextMap, "plains");
  ASSERT_TRUE(v().hero);
  app.frames(3);
}

TEST_F(World, TheFirstSceneRequestOfAVisitWins) {
  enter("plains");
  for (int i = 1; i <= 13; ++i) stepOnce(i % 2 ? "dpadLeft" : "dpadRight");
  hold("dpadRight");
  app.frames(1);
  release("dpadRight");
  ASSERT_TRUE(v().battleTimer);
  const auto timer = v().battleTimer;
  app.advance(100);
  const auto b = v().menuBtn->contentBounds();
  app.began((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  app.ended((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  EXPECT_TRUE(platform::timerPending(timer));
  app.advance(1000);
  // The battle, due while the world fades out, is dropped.
  EXPECT_TRUE(app.printed("world: already leaving; \"battleScene\" dropped"));
  EXPECT_FALSE(platform::timerPending(timer));
  EXPECT_EQ(platform::currentSceneName(), "menuScene");
}

TEST_F(World, AWonBattleReturnsTheHeroToItsTile) {
  enter("plains");
  for (int i = 1; i <= 13; ++i) stepOnce(i % 2 ? "dpadLeft" : "dpadRight");
  ASSERT_EQ(heroX(), 7);
  hold("dpadRight");
  app.frames(1);
  release("dpadRight");
  app.advance(300);
  EXPECT_EQ(platform::currentSceneName(), "world");  // fading out, the step ending on its tile
  app.advance(300);
  ASSERT_EQ(platform::currentSceneName(), "battleScene");
  EXPECT_EQ(PlayerInspect::lastLocX(*player()), 8);
  EXPECT_EQ(PlayerInspect::lastLocY(*player()), 8);
  app.advance(300);
  auto battle = worldData().currentBattle;
  ASSERT_TRUE(battle);
  worldfix::winAndLeave(app, battle, 3000);
  ASSERT_EQ(platform::currentSceneName(), "world");
  EXPECT_EQ(heroX(), 8);
  EXPECT_EQ(heroY(), 8);
  EXPECT_EQ(v().battleCount, 0);
  EXPECT_EQ(tessel::state().currentScale.value_or(1), 1);
}

TEST_F(World, OneCountdownServesAllNPCs) {
  MapSpec m;
  m.objects = {startPos(4, 4), npc("a", 10, 8, {{"frameOffset", "0"}}), npc("b", 16, 8, {{"frameOffset", "3"}})};
  worldfix::writeMap("meadow", m);
  enter("meadow");
  auto moving = [&] {
    int n = 0;
    for (const auto& [npc, reg] : v().npcRegistrations) n += reg->isMoving ? 1 : 0;
    return n;
  };
  EXPECT_EQ(moving(), 0);  // 400 ms before the first step
  for (int i = 0; i < 15 && moving() == 0; ++i) app.frames(1);
  EXPECT_EQ(moving(), 1);  // only the first NPC visited steps
  EXPECT_GT(world::npcMoveTime(), 1900);
  app.advance(1700);
  EXPECT_EQ(moving(), 0);
  app.advance(300);
  EXPECT_EQ(moving(), 1);
  // The record counts the NPC on its new tile from the start of its step.
  for (const auto& [npc, reg] : v().npcRegistrations) {
    if (!reg->isMoving) continue;
    EXPECT_NE(npc->getLocX() * 100 + npc->getLocY(), *reg->locX * 100 + *reg->locY);
  }
}

TEST_F(World, ControlsLieWhereThePadAndButtonsAreDrawn) {
  enter("plains");
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"dpadUp", 68, 201, 113, 246},           {"dpadDown", 68, 272, 113, 317},
      {"dpadLeft", 31, 237, 76, 282},          {"dpadRight", 102, 237, 147, 282},
      {"dpadFSLeft", 0, 105.6, 240, 211.2},    {"dpadFSRight", 240, 105.6, 720, 211.2},
      {"dpadFSUp", 158.4, 0, 316.8, 144},      {"dpadFSDown", 158.4, 192, 316.8, 512},
  };
  for (const auto& c : cases) {
    const auto b = v().controls.at(c.name)->contentBounds();
    EXPECT_NEAR(b.xMin, c.x1, 1e-9) << c.name;
    EXPECT_NEAR(b.yMin, c.y1, 1e-9) << c.name;
    EXPECT_NEAR(b.xMax, c.x2, 1e-9) << c.name;
    EXPECT_NEAR(b.yMax, c.y2, 1e-9) << c.name;
    EXPECT_FALSE(v().controls.at(c.name)->visible) << c.name;
  }
  const auto a = v().actionBtn->contentBounds();
  EXPECT_DOUBLE_EQ(a.xMin, 411);
  EXPECT_DOUBLE_EQ(a.yMin, 252.5);
  const auto pad = v().dpadBack->contentBounds();
  EXPECT_DOUBLE_EQ(pad.xMin, 60);
  EXPECT_DOUBLE_EQ(pad.yMin, 230);
  // Later controls win where they overlap: the screen's middle band steers left and right.
  for (auto [x, y, dir] : {std::tuple{100.0, 150.0, "left"}, {300.0, 150.0, "right"}, {200.0, 50.0, "up"},
                           {200.0, 250.0, "down"}, {90.0, 205.0, "left"}, {90.0, 220.0, "up"}}) {
    app.began(x, y);
    EXPECT_EQ(v().movement.value_or("none"), dir) << x << "," << y;
    app.ended(x, y);
    EXPECT_FALSE(v().movement);
  }
}

TEST_F(World, ADefeatStartsAgainAtTheKingdomsStart) {
  MapSpec lair;
  lair.objects = {startPos(8, 8), {"pool", "monsterList", 0, 0, 0, 0, {{"1", "Troll:9"}}}};
  worldfix::writeMap("lair", lair);
  Player::Party& party = player()->getBattleParty();
  for (auto& [slot, u] : party) u->cleanup();
  party.clear();
  party[1] = Unit::create("Archer", 1);
  enter("lair");
  for (int i = 1; i <= 14; ++i) stepOnce(i % 2 ? "dpadLeft" : "dpadRight");
  app.advance(600);
  ASSERT_EQ(platform::currentSceneName(), "battleScene");
  EXPECT_EQ(PlayerInspect::lastLocX(*player()), 8);
  const auto battle = worldData().currentBattle;
  ASSERT_TRUE(battle);
  worldfix::loseAndLeave(app, battle);
  ASSERT_EQ(platform::currentSceneName(), "world");
  EXPECT_TRUE(app.printed("Loading: maps/kingdom.json"));
  EXPECT_EQ(v().mapName, "kingdom");
  // The shipped map's start object says 20, 20: the hero stands one tile further on each axis.
  EXPECT_EQ(heroX(), 21);
  EXPECT_EQ(heroY(), 21);
  ASSERT_EQ(player()->getBattleParty().size(), 1u);
  EXPECT_EQ(player()->getBattleParty().at(1)->dump(), "Valkyrie\t1");
  EXPECT_TRUE(player()->getReserves().empty());
}

// Positions from map data may lie anywhere: an NPC far off the map walks back onto it in a few
// bounded frames (its far steps are jumps), and one beyond the engine's range is held at its edge
// when the map loads, with one line.
TEST_F(World, AnNPCPlacedFarOffTheMapComesBackWithoutFreezingTheGame) {
  struct Case {
    double y;
    bool held;
  };
  for (const Case c : {Case{1e12, true}, Case{1e7, false}, Case{-1e300, true}}) {
    SCOPED_TRACE(c.y);
    MapSpec m = plainsMap();
    m.objects.push_back({"far", "npc", 64, c.y, 32, 32, {{"spriteSheet", "images/npc_sheet.png"}}});
    worldfix::writeMap("faraway", m);
    tessel::unloadMap("maps/faraway.json");
    app.clearConsole();
    enter("faraway");
    int held = 0;
    for (const auto& l : app.console()) held += l.find("object coordinates beyond 33554432 map pixels") != l.npos;
    EXPECT_EQ(held, c.held ? 1 : 0);
    ASSERT_EQ(v().npcRegistrations.size(), 1u);
    const auto reg = v().npcRegistrations.begin()->second;
    for (int i = 0; i < 600 && !(reg->locY && *reg->locY >= 1 && *reg->locY <= 16); ++i) app.frames(1);
    ASSERT_TRUE(reg->locY);
    EXPECT_GE(*reg->locY, 1);
    EXPECT_LE(*reg->locY, 16);
    platform::gotoScene("menu");
  }
}

// A start map that does not load leaves no black screen: a line, and a notice where the map
// would be, over which the controls still work.
TEST_F(World, AStartMapThatDoesNotLoadShowsANotice) {
  enter("nowhere");
  EXPECT_TRUE(app.printed("ERROR: world: no map to show"));
  const platform::TextPtr notice = harness::findText("The map could not be loaded.");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isOnStage());
  app.frames(1);
  const auto b = notice->contentBounds();
  int bright = 0;
  for (double x = b.xMin; x < b.xMax; x += 1)
    for (double y = b.yMin; y < b.yMax; y += 1) bright += app.pixel(x, y).r > 200 ? 1 : 0;
  EXPECT_GT(bright, 20);
  EXPECT_TRUE(v().menuBtn && v().menuBtn->isOnStage());
  platform::gotoScene("menu");
  EXPECT_FALSE(notice->isOnStage());
}
