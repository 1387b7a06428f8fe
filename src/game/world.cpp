/*
 * Runs one visit to a map: will-enter loads the map, reads its enemy groups and NPCs, builds the
 * controls and places the hero, and a frame listener then drives play until exit takes it all
 * down. The direction controls only record a direction in the visit; the frame loop turns it into
 * a one-tile step once the previous move has ended. A step tests its target with checkObstacles
 * and may lead to another map, the shop or a battle, each through requestScene. A new map is
 * stored in worldData().nextMap before the scene is requested, because the next will-enter reads
 * it there. Visit objects are replaced on each entry, while the last direction, the last good map
 * and the NPC clock carry over.
 */
#include "game/world.hpp"
#include "game/world_inspect.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "game/player.hpp"
#include "game/metrics.hpp"
#include "game/ui.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "tessel/tessel.hpp"

namespace world {
namespace {

using platform::fmtNum;
using platform::print;

// A step of one tile; rows grow downward, so "up" is dy -1.
struct Offset {
  int dx = 0, dy = 0;
};
// Callers dereference the result without a test, so only the four names may reach them: the ids
// given to direction() in makeControls and the list in updateNPCSprites.
std::optional<Offset> atlas(std::string_view dir) {
  if (dir == "left") return Offset{-1, 0};
  if (dir == "right") return Offset{1, 0};
  if (dir == "up") return Offset{0, -1};
  if (dir == "down") return Offset{0, 1};
  return std::nullopt;
}

// The module's state: this visit's objects and what outlives visits.
struct State {
  Visit visit;
  // Unlike the visit's movement, this survives the release of a control, so the action button
  // still knows which neighbouring tile to look at.
  std::optional<std::string> lastMovement;
  // Milliseconds until an NPC may wander again, one clock shared by all of them; it may run below
  // zero while nobody finds a free tile.
  double npcMoveTime = 400;
  double tPrevious = 0;
  std::optional<std::string> lastGoodMap;  // the last map that loaded, to fall back on
  // Zero means that no frame listener is registered.
  platform::ListenerToken frameToken = 0;
  // Levels of this visit already reported as having no sprite layer: the hero stands on the
  // trigger every idle frame, and the line says it once.
  std::set<std::string, std::less<>> reportedLevels;
  // Lists the per-step queries fill and empty again, kept so that a step allocates nothing.
  std::vector<tessel::MapObjectPtr> objectsAt;
  std::vector<tessel::TilePropEntry> tileProps;
};
// Never destroyed: it may hold display objects at exit.
State& state() {
  static State& s = *new State();
  return s;
}

// ---- helpers ----
void startMove(const tessel::MapSpritePtr& sprite, double locX, double locY, double time,
               std::string_view easing) {
  tessel::SpriteMove m;
  m.sprite = sprite;
  m.locX = locX;
  m.locY = locY;
  m.time = time;
  m.easing = std::string(easing);
  tessel::moveSpriteTo(std::move(m));
}

// Text is tried first, then number, then boolean, so a map may give a level as 3 or "3" and both
// read alike. Any other value becomes an empty string.
std::string valueText(const tessel::PropValue& v) {
  if (auto* t = v.text()) return *t;
  if (auto n = v.number()) return fmtNum(*n);
  if (auto* b = v.boolValue()) return *b ? "true" : "false";
  return {};
}

// Map names come from map data and become file paths: plain names only.
bool safeMapName(std::string_view name) {
  // Dots and slashes are refused, so a name can neither leave the maps folder nor bring its own
  // extension: "town_2" passes, "../town" does not. The cast matters because isalnum is undefined
  // for negative char values.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// True when a letter is directly followed by a digit anywhere in the key: "talk1" counts,
// "canMove" and "1a" do not. Writing the bound as i + 1 < size() also covers the empty key, where
// size() - 1 would wrap around.
bool isDialogKey(std::string_view key) {
  for (std::size_t i = 0; i + 1 < key.size(); ++i)
    if (std::isalpha(static_cast<unsigned char>(key[i])) && std::isdigit(static_cast<unsigned char>(key[i + 1])))
      return true;
  return false;
}

// A query without a result becomes an empty list, so callers can loop over it without a test.
std::vector<tessel::MapObjectPtr> objects(const tessel::ObjectQuery& q) {
  auto r = tessel::getObject(q);
  return r ? *r : std::vector<tessel::MapObjectPtr>{};
}

// The first object at a loc of a level, or null; through a list kept between frames, so the
// frame's queries allocate nothing.
tessel::MapObjectPtr firstObjectAt(double level, double locX, double locY) {
  std::vector<tessel::MapObjectPtr>& found = state().objectsAt;
  if (!tessel::getObject({.level = level, .locX = locX, .locY = locY}, found)) return nullptr;
  // The pointer is copied out before the clear empties the list it refers into. The list is
  // shared, so no caller may keep a reference to it across another query.
  tessel::MapObjectPtr first = found.front();
  found.clear();  // the list holds no object beyond the query
  return first;
}

std::vector<tessel::MapLayerPtr> layers() {
  auto r = tessel::getLayers();
  if (auto* v = std::get_if<std::vector<tessel::MapLayerPtr>>(&r)) return *v;
  return {};
}

// A missing layer, missing properties or a missing number all count as level 1.
double layerLevel(const tessel::MapLayerPtr& l) {
  if (!l || !l->properties) return 1;
  return l->properties->number("level").value_or(1);
}

// Null when there is no registration or its display object is not an animated sprite, so callers
// test the result.
platform::SpritePtr spriteOf(const tessel::MapSpritePtr& reg) {
  return reg ? std::dynamic_pointer_cast<platform::Sprite>(reg->display) : nullptr;
}

void pause(const tessel::MapSpritePtr& reg) {
  if (auto sp = spriteOf(reg)) sp->pause();
}

// The NPCs live in the world data rather than in the visit; the map is created on first use, so
// callers never meet an empty optional.
std::map<std::string, NPCPtr>& npcs() {
  auto& n = worldData().npcs;
  if (!n) n.emplace();
  return *n;
}

// Every scene request of a visit goes through here: the first one wins.
void requestScene(const std::string& name, double time) {
  Visit& v = state().visit;
  if (v.leaving) {
    print("world: already leaving; \"" + name + "\" dropped");
    return;
  }
  // Set before the call, so that a request arriving while gotoScene runs is already turned away.
  v.leaving = true;
  platform::SceneOptions o;
  o.effect = "fade";
  o.time = time;
  // An ignored request (a change already running) leaves the way open for a later one.
  if (!platform::gotoScene(name, o)) v.leaving = false;
}

// ---- will-enter ----
void setEnemyPool() {
  auto& wd = worldData();
  // A fresh pool, so that no group of the previous map remains when the new map lists fewer.
  wd.enemyPool.emplace();
  wd.lastEnemyGroup = 0;
  wd.enemyPoolLength = 0;
  int count = 0;
  for (const auto& obj : objects({.type = "monsterList"})) {
    for (const auto& [key, value] : *obj->properties) {
      ++count;
      const auto n = tessel::parseNumber(key);
      // Only whole numbers from 1 to INT_MAX pass, which keeps the cast below exact: "3" is stored
      // as group 3, while "0" and "2.5" are reported and skipped.
      if (!n || *n != std::floor(*n) || *n < 1 || *n > INT_MAX) {
        print("world: enemy group key \"" + key + "\" is not a group number; not stored");
        continue;
      }
      (*wd.enemyPool)[static_cast<int>(*n)] = valueText(value);
    }
  }
  wd.lastEnemyGroup = count;
  wd.enemyPoolLength = count;
}

// Rebuilds the NPC list from the loaded map, so it must run after the load and before willEnter
// registers the sprites. Each object's properties are sorted into dialogue lines, appearance and
// the right to move, and the NPC is stored under its object's name.
void setNPCSprites() {
  auto& all = npcs();
  all.clear();
  for (const auto& obj : objects({.type = "npc"})) {
    std::vector<std::string> keys;
    std::map<std::string, std::string> lines;
    std::optional<std::string> frameOffset, sheet;
    bool canMove = false;
    for (const auto& [key, value] : *obj->properties) {
      if (isDialogKey(key)) {
        keys.push_back(key);
        lines[key] = valueText(value);
      }
      if (key == "frameOffset") frameOffset = valueText(value);
      if (key == "spriteSheet") sheet = valueText(value);
      if (key == "canMove") canMove = true;
    }
    // The keys are ordered as text, so "talk10" comes before "talk2".
    std::sort(keys.begin(), keys.end());
    print(fmtNum(obj->width) + fmtNum(obj->height));
    auto npc = NPC::create(obj->name, obj->x, obj->y, obj->width, obj->height, frameOffset, sheet, keys, lines);
    if (!npc) continue;
    if (auto old = all.find(obj->name); old != all.end()) {
      print("world: a second NPC named \"" + obj->name + "\" replaces the first");
      // The entry is about to be overwritten, and nothing else here would take the first NPC's
      // sprite off the display.
      if (old->second && old->second->getSprite()) old->second->getSprite()->removeSelf();
    }
    all[obj->name] = npc;
    // Any value counts: every NPC starts free to wander.
    if (canMove) npc->setCanMove(true);
  }
}

platform::RectPtr direction(const platform::GroupPtr& g, const std::string& key, const std::string& id, double x,
                            double y, double w, double h);
bool onMove(platform::Event& e, const std::string& id);
bool onAction(platform::Event& e);
bool onMenu(platform::Event& e);
bool gameLoop(platform::Event& e);

// Builds the notification mark and the controls in two groups without a parent, which is why
// onExit removes them itself. The pad is only a picture: touches go to eight invisible rectangles,
// four around the pad and four large zones across the screen.
void makeControls() {
  Visit& v = state().visit;
  const game::Metrics& m = game::metrics();
  const auto& sm = platform::screenMetrics();
  const double V = sm.viewableHeight, W = sm.contentWidth, H = sm.contentHeight;
  const double S = m.maximumX + 2 * m.originX;

  v.notificationGroup = platform::newGroup(nullptr);
  v.notification = platform::newImageRect(v.notificationGroup, "images/action_notification.png", 16, 16);
  // The mark is moved rather than created and destroyed: it waits off screen until gameLoop finds
  // an NPC in the way, and the next step parks it again.
  v.notification->x = parkX;
  v.notification->y = parkY;

  v.controlGroup = platform::newGroup(nullptr);
  v.dpadBack = platform::newImageRect(v.controlGroup, "images/dpad.png", 60, 60);
  v.dpadBack->anchorX = v.dpadBack->anchorY = 0.5;
  // With DPAD_WIDTH 45 the centre lies 90 to the right of originX. The four pad rectangles are
  // placed relative to this centre, so moving the picture moves them with it.
  v.dpadBack->x = m.originX + 2 * DPAD_WIDTH;
  v.dpadBack->y = V - 60;
  const double cx = v.dpadBack->x, cy = v.dpadBack->y;
  const double D = DPAD_WIDTH;
  direction(v.controlGroup, "dpadUp", "up", cx - 22, cy - 59, D, D);
  direction(v.controlGroup, "dpadDown", "down", cx - 22, cy + 12, D, D);
  direction(v.controlGroup, "dpadLeft", "left", cx - 59, cy - 23, D, D);
  direction(v.controlGroup, "dpadRight", "right", cx + 12, cy - 23, D, D);
  // Each zone is about a third of the screen across its narrow side: with maximumX 320 and
  // maximumY 480, zoneW is 105.6 and zoneH is 158.4.
  const double zoneH = m.maximumY - m.maximumY * 0.67;
  const double zoneW = m.maximumX - m.maximumX * 0.67;
  direction(v.controlGroup, "dpadFSLeft", "left", m.originX, m.maximumY * 0.33, m.maximumX * 0.5, zoneH);
  direction(v.controlGroup, "dpadFSRight", "right", m.maximumX * 0.5, m.maximumY * 0.33, m.maximumX, zoneH);
  direction(v.controlGroup, "dpadFSUp", "up", S * 0.33, m.originY, zoneW, m.maximumY * 0.45);
  direction(v.controlGroup, "dpadFSDown", "down", S * 0.33, m.maximumY * 0.6, zoneW, m.maximumY);

  v.actionBtn = platform::newImageRect(v.controlGroup, "images/action_button.png", 48, 48);
  v.actionBtn->anchorX = 0.5;
  v.actionBtn->anchorY = 0;
  v.actionBtn->x = W - D;
  v.actionBtn->y = H - D * 1.5;
  v.actionBtn->addEventListener("touch", onAction);

  v.menuBtn = platform::newImageRect(v.controlGroup, "images/menu_button.png", 48, 48);
  v.menuBtn->x = m.originX;
  v.menuBtn->y = m.originY;
  v.menuBtn->fill = platform::Color{1, 1, 1, 200.0f / 255.0f};
  v.menuBtn->addEventListener("touch", onMenu);

  // The picture was inserted first and would otherwise lie beneath everything added to the group
  // since.
  v.dpadBack->toFront();
}

// The key tells the rectangles apart, as "dpadLeft" and "dpadFSLeft", while the id is the
// direction that both of them report.
platform::RectPtr direction(const platform::GroupPtr& g, const std::string& key, const std::string& id, double x,
                            double y, double w, double h) {
  auto r = platform::newRect(g, x, y, w, h);
  r->fill = platform::Color{1, 1, 1, 100.0f / 255.0f};
  r->visible = false;
  // An invisible object would otherwise receive no touches.
  r->hitTestable = true;
  r->name = id;
  // The id is captured by value because the handler outlives this call and its reference
  // parameter.
  r->addEventListener("touch", [id](platform::Event& e) { return onMove(e, id); });
  state().visit.controls[key] = r;
  return r;
}

// Tries the requested map first and then the last one that loaded. On the fallback nextMap is
// rewritten too, so the world data names the map that is really on show. False means that neither
// gave a usable map.
bool loadCurrentMap() {
  auto& wd = worldData();
  auto tryLoad = [](const std::string& name) {
    if (!safeMapName(name)) {
      print("world: \"" + name + "\" is not a map name");
      return false;
    }
    const std::string path = "maps/" + name + ".json";
    print("Loading: " + path);
    // A failed load leaves no map current (an empty record), whatever group it hands back.
    if (!tessel::loadMap(path)) return false;
    // A load that reports success still has to yield a map with a size and at least one layer.
    const auto m = tessel::getMap();
    return m && m->width > 0 && m->height > 0 && !m->layers.empty();
  };
  const std::string wanted = wd.nextMap.value_or("");
  if (tryLoad(wanted)) {
    state().lastGoodMap = wanted;
    state().visit.mapName = wanted;
    return true;
  }
  auto& last = state().lastGoodMap;
  // When the wanted map is itself the last good one, a second attempt would only repeat the
  // failure.
  if (last && *last != wanted) {
    print("world: going back to " + *last);
    wd.nextMap = *last;
    if (tryLoad(*last)) {
      state().visit.mapName = *last;
      return true;
    }
  }
  print("ERROR: world: no map to show");
  return false;
}

// The order matters: the map is loaded before the enemy groups and NPCs are read from it, and the
// frame listener starts last, when everything it uses is in place. The controls are built even
// without a map, so the menu button stays within reach.
void willEnter() {
  State& md = state();
  md.visit = Visit{};
  md.reportedLevels.clear();
  Visit& v = md.visit;

  tessel::toggleWorldWrapX(true);
  tessel::toggleWorldWrapY(false);
  tessel::loadTileSet("basicTileset", "tilesets/tileset.png");
  tessel::loadTileSet("townTileset", "tilesets/town_tileset.png");
  const bool loaded = loadCurrentMap();
  if (loaded) {
    setEnemyPool();
    setNPCSprites();
    // A tile query answers one entry a layer: the step's obstacle check finds the room made.
    md.tileProps.reserve(layers().size());
  } else {
    // Otherwise the groups and NPCs of the previous map would stay in the world data.
    worldData().enemyPool.emplace();
    worldData().enemyPoolLength = worldData().lastEnemyGroup = 0;
    npcs().clear();
  }
  makeControls();
  // Without a map the screen would be black: say so where the map would be.
  if (!loaded) {
    const auto& sm = platform::screenMetrics();
    ui::notice(v.notificationGroup, "The map could not be loaded.", sm.contentWidth / 2, sm.contentHeight / 2);
  }

  if (loaded && player()) {
    Player::WalkingSprite ws = player()->getSprite();
    v.heroSprite = ws.sprite;
    const auto mapLayers = layers();
    const auto start = objects({.name = "startPos"});
    std::optional<double> locX, locY;
    // A remembered tile wins, then the map's startPos object, then tile 1, 1. After a change of
    // map onExit has stored no tile, so that the new map can choose its own.
    if (ws.locX && ws.locY) {
      locX = *ws.locX;
      locY = *ws.locY;
    } else {
      std::optional<double> sx, sy;
      if (!start.empty()) {
        sx = start.front()->properties->number("x");
        sy = start.front()->properties->number("y");
      }
      if (sx && sy && std::isfinite(*sx) && std::isfinite(*sy)) {
        // The object's x and y are one less than the engine's tile numbers: 4 and 7 start the hero
        // on tile 5, 8.
        locX = *sx + 1;
        locY = *sy + 1;
      } else {
        print("WARNING(world): the map gives no start tile; starting at 1 1");
        locX = locY = 1.0;
      }
    }
    // Layers above level 2 start hidden, with no fade time; a "show level" property can bring them
    // in later. The engine counts layers from 1, hence i + 1.
    for (std::size_t i = 0; i < mapLayers.size(); ++i)
      if (layerLevel(mapLayers[i]) > 2) tessel::fadeLayer(static_cast<int>(i + 1), 0, 0);

    tessel::GotoOptions go;
    go.locX = locX;
    go.locY = locY;
    go.blockScaleX = 32;
    go.blockScaleY = 32;
    tessel::gotoView(go);

    // Without a sprite v.hero stays null, and gameLoop then returns before it moves or updates
    // anything.
    if (v.heroSprite) {
      // The engine places a sprite's position at its tile's centre.
      v.heroSprite->anchorX = v.heroSprite->anchorY = 0.5;
      tessel::SpriteSetup setup;
      setup.kind = "sprite";
      setup.layer = tessel::getSpriteLayer(1);
      setup.locX = locX;
      setup.locY = locY;
      setup.levelWidth = 32;
      setup.levelHeight = 32;
      v.hero = tessel::addSprite(v.heroSprite, setup);
      tessel::setCameraFocus(v.hero);
    }
    for (auto& [name, npc] : npcs()) {
      auto sp = npc->getSprite();
      sp->anchorX = sp->anchorY = 0.5;
      tessel::SpriteSetup setup;
      setup.kind = "sprite";
      setup.layer = tessel::getSpriteLayer(1);
      setup.locX = npc->getLocX();
      setup.locY = npc->getLocY();
      setup.levelWidth = npc->spriteWidth();
      setup.levelHeight = npc->spriteHeight();
      auto reg = tessel::addSprite(sp, setup);
      // An NPC without a registration never wanders, but checkObstacles still treats its tiles as
      // taken.
      if (!reg) continue;
      // The key is a bare pointer, valid only while npcs() holds the NPC. onExit clears these
      // entries before the next will-enter rebuilds that list.
      v.npcRegistrations[npc.get()] = reg;
    }
  }
  v.movement.reset();
  v.battleCount = 0;

  // A listener left over from an earlier visit would run the loop twice in every frame.
  if (md.frameToken) platform::runtimeEvents().removeEventListener(md.frameToken);
  md.frameToken = platform::runtimeEvents().addEventListener("enterFrame", gameLoop);
  // The entry fades take effect now, even where the first frames skip the update.
  if (loaded) tessel::update();
}

void onExit() {
  State& md = state();
  Visit& v = md.visit;
  if (player()) {
    // The remembered tile belongs to the map being left, so a change of map forgets it. This must
    // be read before the hero is released further down.
    if (v.changingMap || !v.hero || !v.hero->locX || !v.hero->locY) {
      player()->setLastLocation(std::nullopt, std::nullopt);
    } else {
      // The location is stored in whole tiles, so 5.6 becomes 6.
      player()->setLastLocation(static_cast<int>(std::lround(*v.hero->locX)),
                              static_cast<int>(std::lround(*v.hero->locY)));
    }
  }
  // A timer that fired after the exit would request a scene on behalf of a visit that is over.
  platform::cancelTimer(v.shopTimer);
  platform::cancelTimer(v.battleTimer);
  v.shopTimer = v.battleTimer = 0;
  // Open boxes lie on the stage, outside the scene: close them with the visit.
  for (auto& [name, npc] : npcs()) {
    if (npc->dialog()) npc->closeDialog();
    npc->setCanMove(true);
  }
  if (v.notificationGroup) v.notificationGroup->removeSelf();
  if (v.controlGroup) v.controlGroup->removeSelf();
  tessel::cleanup(false);
  if (md.frameToken) platform::runtimeEvents().removeEventListener(md.frameToken);
  md.frameToken = 0;
  v.hero.reset();
  v.npcRegistrations.clear();
}

// ---- the loop ----
struct FrameFlags {
  // The flags last for one frame. Either of them makes gameLoop skip the map and NPC update, and
  // changeMap also keeps a step from counting towards a battle.
  bool changeMap = false;
  bool shop = false;
};

void setNextMap(const std::string& value) {
  auto& wd = worldData();
  wd.prevMap = wd.nextMap;
  wd.nextMap = value;
}

// "above" and "below" compare with the hero's level and leave that level out: at level 2, "above"
// picks level 3 but not 2. A number picks exactly that level, and any other text picks nothing.
void fadeSelected(const std::string& value, double alpha, double heroLevel) {
  const auto n = tessel::parseNumber(value);
  const auto all = layers();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const double lv = layerLevel(all[i]);
    const bool pick = value == "above" ? lv > heroLevel : value == "below" ? lv < heroLevel : (n && lv == *n);
    if (pick) tessel::fadeLayer(static_cast<int>(i + 1), alpha, moveTime);
  }
}

// A "changeMap" value becomes the next map when it is a plain map name.
bool takeMapChange(const std::string& text) {
  print(text);
  if (!safeMapName(text)) {
    print("world: changeMap \"" + text + "\" is not a map name; ignored");
    return false;
  }
  setNextMap(text);
  return true;
}

// Runs in every frame in which the hero stands still on the object, so each effect here has to
// bear repetition.
void applyIdle(const tessel::MapObject& obj, FrameFlags& flags) {
  Visit& v = state().visit;
  const auto& hero = v.hero;
  for (const auto& [key, value] : *obj.properties) {
    const std::string text = valueText(value);
    if (key == "changeMap") {
      if (!takeMapChange(text)) continue;
      flags.changeMap = true;
    } else if (key == "enterShop") {
      print("yay entering a shop");
      if (text == "unit") flags.shop = true;
    } else if (key == "change level") {
      const auto n = tessel::parseNumber(text);
      const auto layer = n ? tessel::getSpriteLayer(*n) : std::nullopt;
      if (!layer) {
        if (state().reportedLevels.insert(text).second)
          print("world: no sprite layer for level \"" + text + "\"; the hero stays");
        continue;
      }
      tessel::changeSpriteLayer(hero, layer);
    } else if (key == "show level") {
      fadeSelected(text, 1, hero->level);
    } else if (key == "hide level") {
      fadeSelected(text, 0, hero->level);
    }
  }
  // Moves wait for a second pass, so that a "change level" on the same object has taken effect
  // before the hero sets off, whatever the order of the properties.
  for (const auto& [key, value] : *obj.properties) {
    if (key != "move to locX" && key != "move to locY") continue;
    if (!hero->locX || !hero->locY) return;
    const std::string text = valueText(value);
    // Both axes start from the hero's own tile, so a single property moves along one axis: from 5,
    // 5 a "move to locX" of 12 leads to 12, 5.
    double col = *hero->locX, row = *hero->locY;
    double& axis = key == "move to locX" ? col : row;
    if (text == "random") {
      axis += platform::random(-1, 1);
    } else if (auto n = tessel::parseNumber(text)) {
      axis = *n;
    } else {
      print("world: \"" + key + "\" needs a tile number or \"random\", not \"" + text + "\"");
      continue;
    }
    // More than three tiles on either axis takes 500 ms, anything shorter 250: column 5 to 8 is a
    // short move, 5 to 9 a long one.
    const double time = (std::fabs(col - *hero->locX) > 3 || std::fabs(row - *hero->locY) > 3) ? 500 : 250;
    // A target equal to the current tile starts nothing; otherwise a hero already there would be
    // set moving again in each idle frame.
    if (col != *hero->locX || row != *hero->locY) startMove(hero, col, row, time, "inOutQuad");
  }
}

std::string describe(const Obstacle& r) {
  if (std::holds_alternative<Stop>(r)) return "stop";
  if (auto* n = std::get_if<NPCPtr>(&r)) return "npc " + (*n)->getName();
  if (std::holds_alternative<Hero>(r)) return "hero";
  return "nil";
}

// Returns true when the step asked for a change of map: the rest of the step and the frame's
// update are skipped.
bool step(const std::string& dir, double tx, double ty, FrameFlags& flags) {
  // The caller has already found the target free. The move starts first, and the target's object
  // is handled at once, while the hero is still on the way.
  Visit& v = state().visit;
  v.notification->x = parkX;
  v.notification->y = parkY;
  if (v.heroSprite) {
    if (v.heroSprite->sequence() != dir) v.heroSprite->setSequence(dir);
    v.heroSprite->play();
  }
  startMove(v.hero, tx, ty, moveTime, "linear");
  if (const auto at = firstObjectAt(v.hero->level, tx, ty)) {
    for (const auto& [key, value] : *at->properties) {
      const std::string text = valueText(value);
      if (key == "changeMap") {
        if (!takeMapChange(text)) continue;
        flags.changeMap = true;
        // Tells onExit to forget the hero's tile.
        v.changingMap = true;
        // Without a location neither gameLoop nor the action button can act, so no further step
        // begins while the scene fades.
        v.hero->locX.reset();
        v.hero->locY.reset();
        requestScene("world", 1000);
        return true;
      }
      if (key == "enterShop") {
        print("yay entering a shop");
        if (text == "unit") {
          flags.shop = true;
          // One timer at a time. It fires after 200 ms, before the 300 ms step has ended, and its
          // callback clears the handle first so that onExit does not cancel a timer already spent.
          if (!v.shopTimer)
            v.shopTimer = platform::timer(moveTime - 100, [] {
              state().visit.shopTimer = 0;
              requestScene("unitShopScene", 500);
            });
        }
      }
    }
  }
  const auto& wd = worldData();
  // Steps are not counted on a map without enemy groups.
  if (wd.enemyPoolLength.value_or(0) > 0 && !flags.changeMap) {
    v.battleCount += 1;
    print(fmtNum(v.battleCount));
    // The count starts at 0 on each entry, so the fourteenth counted step brings the battle. The
    // test is for equality, so steps taken after it set no second timer.
    if (v.battleCount == encounterStep) {
      const tessel::Rgb colour{static_cast<double>(platform::random(1, 255)),
                               static_cast<double>(platform::random(1, 255)),
                               static_cast<double>(platform::random(1, 255))};
      tessel::tintMap(colour, 100, "inOutQuad");
      tessel::zoom(10, 200, "linear");
      // The 250 ms delay outlasts both the 100 ms tint and the 200 ms zoom.
      v.battleTimer = platform::timer(250, [] {
        state().visit.battleTimer = 0;
        requestScene("battleScene", 500);
      });
    }
  }
  return false;
}

// Once the shared clock has run out, NPCs are tried in name order until one finds a free tile. Its
// move sets the clock to 2000 and the loop stops, so at most one NPC sets off every two seconds.
// If all are blocked the clock stays run out, and the next updated frame tries again.
void updateNPCSprites(double delta) {
  State& md = state();
  Visit& v = md.visit;
  md.npcMoveTime -= delta;
  for (auto& [name, npc] : npcs()) {
    if (md.npcMoveTime > 0) break;
    auto it = v.npcRegistrations.find(npc.get());
    if (it == v.npcRegistrations.end()) continue;
    const auto& reg = it->second;
    if (!npc->canMove() || reg->isMoving || reg->removed) continue;
    static constexpr const char* names[] = {"left", "right", "up", "down"};
    const std::string dir = names[platform::random(1, 4) - 1];
    const Offset o = *atlas(dir);
    const double tx = npc->getLocX() + o.dx, ty = npc->getLocY() + o.dy;
    if (!std::holds_alternative<std::monostate>(checkObstacles(reg, reg->level, tx, ty))) continue;
    if (auto sp = spriteOf(reg)) {
      if (sp->sequence() != dir) sp->setSequence(dir);
      sp->play();
    }
    startMove(reg, tx, ty, moveTime, "linear");
    // The new tile is claimed as the walk begins, so checkObstacles already sees it as taken while
    // the sprite is still moving.
    npc->setPos(tx, ty);
    md.npcMoveTime = 2000;
  }
}

bool gameLoop(platform::Event& e) {
  State& md = state();
  Visit& v = md.visit;
  FrameFlags flags;
  const double delta = e.time - md.tPrevious;
  // Stored before the early return, so that frames without a hero do not pile up into one large
  // delta.
  md.tPrevious = e.time;
  if (!v.hero || v.hero->removed) return false;
  // A release away from every direction control still ends the walk, and while a scene change
  // blocks input no direction is held: a step under way plays out, and no new one starts.
  if (v.movement && (!platform::touchActive() || platform::inputBlocked())) v.movement.reset();
  // Tiles are examined and steps begun only between moves, so a held direction yields one tile
  // after another.
  if (!v.hero->isMoving) {
    if (v.hero->locX && v.hero->locY) {
      if (const auto under = firstObjectAt(v.hero->level, *v.hero->locX, *v.hero->locY)) applyIdle(*under, flags);
    }
    if (v.movement && v.hero->locX && v.hero->locY) {
      const std::string dir = *v.movement;
      const Offset o = *atlas(dir);
      const double tx = *v.hero->locX + o.dx, ty = *v.hero->locY + o.dy;
      const Obstacle r = checkObstacles(v.hero, v.hero->level, tx, ty);
      print(describe(r));
      if (std::holds_alternative<NPCPtr>(r)) {
        // The mark is placed 22 above the hero's own position, not the NPC's; a conversion without
        // coordinates leaves it where it was.
        const tessel::XY p = tessel::convert("locToScreenPos", *v.hero->locX, *v.hero->locY, 1);
        if (p.x && p.y) {
          v.notification->x = *p.x;
          v.notification->y = *p.y - 22;
        }
      } else if (std::holds_alternative<std::monostate>(r)) {
        if (step(dir, tx, ty, flags)) return false;
      }
    } else if (!v.movement) {
      pause(v.hero);
    }
  }
  if (!flags.changeMap && !flags.shop) {
    tessel::update();
    updateNPCSprites(delta);
  }
  return false;
}

// Every phase except the end sets the direction, so a finger sliding onto another control turns
// the hero without being lifted.
bool onMove(platform::Event& e, const std::string& id) {
  Visit& v = state().visit;
  if (e.phase == "ended" || e.phase == "cancelled") {
    v.movement.reset();
  } else {
    v.movement = id;
    state().lastMovement = id;
  }
  return true;
}

// Acts on release and looks at the tile next to the hero in the last direction pressed: at 4, 6
// after "up" it checks 4, 5. Before any direction has been pressed there is nothing to look at.
bool onAction(platform::Event& e) {
  if (e.phase != "ended" && e.phase != "cancelled") return false;
  Visit& v = state().visit;
  const auto& last = state().lastMovement;
  print(last.value_or("nil"));
  if (!last || !v.hero || !v.hero->locX || !v.hero->locY) return false;
  const Offset o = *atlas(*last);
  const double tx = *v.hero->locX + o.dx, ty = *v.hero->locY + o.dy;
  print(fmtNum(tx) + " " + fmtNum(ty));
  const Obstacle r = checkObstacles(v.hero, v.hero->level, tx, ty);
  print(describe(r));
  if (auto* n = std::get_if<NPCPtr>(&r)) {
    const NPCPtr npc = *n;
    print(npc->getName());
    if (auto it = v.npcRegistrations.find(npc.get()); it != v.npcRegistrations.end()) pause(it->second);
    npc->stopMoving();
    auto found = npcs().find(npc->getName());
    if (found != npcs().end() && found->second) found->second->showDialog();
  }
  return false;
}

bool onMenu(platform::Event& e) {
  // Acts on the press; further presses are dropped by requestScene once the visit is leaving.
  if (e.phase == "began") requestScene("menuScene", 500);
  return false;
}

}  // namespace

// Solid tiles are tested first, then NPCs, then the hero, and the first match is returned. The
// hero test keeps wandering NPCs off the hero's tile; the hero's own steps aim at a neighbouring
// tile and so do not match it.
Obstacle checkObstacles(const tessel::MapSpritePtr& mover, double level, double locX, double locY) {
  tessel::TileQuery q;
  q.level = level;
  q.locX = locX;
  q.locY = locY;
  std::vector<tessel::TilePropEntry>& entries = state().tileProps;
  tessel::getTileProperties(q, entries);
  bool solid = false;
  // The presence of the property decides, not its value: a "solid" set to false blocks as well.
  for (const auto& en : entries) solid = solid || (en.properties && en.properties->values.has("solid"));
  entries.clear();
  if (solid) {
    pause(mover);
    return Stop{};
  }
  const Visit& v = state().visit;
  for (const auto& [name, npc] : npcs()) {
    const double nx = npc->getLocX(), ny = npc->getLocY();
    const double w = npc->getLocWidth(), h = npc->getLocHeight();
    // Only the four corners count, by exact equality: an NPC at 5, 5 with a tile width and height
    // of 1 blocks 5, 5 and 6, 5 and 5, 6 and 6, 6.
    const bool corner = (locX == nx && locY == ny) || (locX == nx + w && locY == ny) ||
                        (locX == nx && locY == ny + h) || (locX == nx + w && locY == ny + h);
    if (corner) {
      pause(mover);
      return npc;
    }
  }
  if (v.hero && v.hero->locX && v.hero->locY && locX == *v.hero->locX && locY == *v.hero->locY) {
    pause(mover);
    return Hero{};
  }
  return std::monostate{};
}

// The reference stays valid, but its contents are replaced at every will-enter.
const Visit& visit() { return state().visit; }
const std::optional<std::string>& lastMovement() { return state().lastMovement; }
double npcMoveTime() { return state().npcMoveTime; }

void load(platform::Scene& scene) {
  // The module's first use in a run starts its lasting state afresh.
  State& md = state();
  md.lastMovement.reset();
  md.npcMoveTime = 400;
  // Starting from the present time keeps the first frame's delta from covering the whole run so
  // far, which would use up the NPC clock at once.
  md.tPrevious = platform::now();
  md.lastGoodMap.reset();
  scene.addEventListener("willEnter", [](platform::Event&) {
    willEnter();
    return false;
  });
  scene.addEventListener("exit", [](platform::Event&) {
    onExit();
    return false;
  });
}

void registerScene() { platform::registerScene("world", load); }

}  // namespace world
