// A soak: the shipped game played headless at virtual time by a player who taps whatever can be
// touched and walks the map with the direction pad, often towards its exits and shops, for a
// fixed seed. Memory stays flat, every
// scene is left again, and no screen is ever left without something to touch.
//
// GALE_SOAK_SECONDS sets the virtual play time (scripts/soak runs a long one); the default is a
// short run for the ordinary suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GALE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GALE_SOAK_ASAN 1
#endif
#endif
#ifdef GALE_SOAK_ASAN
// The sanitizer runtime's count of live heap bytes (its allocator replaces malloc's).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "game/player.hpp"
#include "game/startup.hpp"
#include "game/world.hpp"
#include "game/world_inspect.hpp"
#include "game/worlddata.hpp"
#include "platform/files.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/scenes.hpp"
#include "platform/system.hpp"
#include "shipped_game_fixture.hpp"
#include "support/harness.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"

namespace {

std::size_t heapInUse() {
#ifdef GALE_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::size_t countObjects(const platform::DisplayObjectPtr& o) {
  std::size_t n = 1;
  if (o->kind() == platform::Kind::Group)
    for (const auto& c : static_cast<const platform::Group&>(*o).children()) n += countObjects(c);
  return n;
}

double soakSeconds() {
  const char* s = std::getenv("GALE_SOAK_SECONDS");
  const double v = s ? std::atof(s) : 0;
  return v > 0 ? v : 180;
}

class Soak : public ShippedGame {
 protected:
  Soak() : ShippedGame("soak", 2027) {}

  // What a touch would reach, probed on a grid over the content area: the first object under
  // each point that listens to touches (the full-screen blocker of a modal overlay only blocks).
  struct Touchable {
    platform::DisplayObjectPtr object;
    double x, y;
  };
  static std::vector<Touchable> touchables() {
    std::vector<Touchable> out;
    std::set<const platform::DisplayObject*> seen;
    for (double y = 6; y < 320; y += 20)
      for (double x = 6; x < 480; x += 20)
        for (const auto& o : platform::hitTest(x, y)) {
          if (!o->hasEventListener("touch") && !o->hasEventListener("tap")) continue;
          if (o->name != "touchBlocker" && seen.insert(o.get()).second) out.push_back({o, x, y});
          break;
        }
    return out;
  }

  // The world's control of a touchable object ("dpadUp" and so on), or "" for any other.
  static std::string controlOf(const Touchable& t) {
    if (platform::currentSceneName() != "world") return "";
    for (const auto& [key, control] : world::visit().controls)
      if (control == t.object) return key;
    return "";
  }

  // A press of the player's: a direction control is held for a while, anything else tapped.
  void press(const Touchable& t) {
    const bool pad = !controlOf(t).empty();
    app.began(t.x, t.y);
    app.frames(pad ? platform::random(8, 40) : 1);
    app.ended(t.x, t.y);
    app.frames(platform::random(2, 12));
  }
};

// The tiles of the shown map's exits and shops ("changeMap" and "enterShop" objects).
std::vector<std::pair<double, double>> triggerTiles() {
  std::vector<std::pair<double, double>> out;
  const auto m = tessel::getMap();
  if (!m) return out;
  for (const auto& layer : m->layers)
    if (layer->objects)
      for (const auto& o : *layer->objects)
        if (o->properties->has("changeMap") || o->properties->has("enterShop"))
          out.emplace_back(std::floor(o->x / 32) + 1, std::floor(o->y / 32) + 1);
  return out;
}

// The pad control that takes the hero a step towards a tile, along the longer way first.
std::string towards(double fromX, double fromY, double toX, double toY) {
  const double dx = toX - fromX, dy = toY - fromY;
  if (std::fabs(dx) >= std::fabs(dy) && dx != 0) return dx > 0 ? "dpadRight" : "dpadLeft";
  return dy > 0 ? "dpadDown" : "dpadUp";
}

}  // namespace

TEST_F(Soak, PlayingAtRandomLeavesNoScreenStuckAndMemoryFlat) {
  game::startUp();
  platform::seedRandom(2027);  // the start-up seeds from the wall clock
  const double end = app.now() + soakSeconds() * 1000;
  constexpr double kLongestStay = 90'000;  // ms in one scene before it counts as stuck

  std::map<std::string, int> entries;
  std::string scene;
  double since = app.now();
  // Heap and display objects each time the world is back and settled.
  std::vector<std::size_t> heap, objects;
  bool stuck = false;
  std::optional<std::pair<double, double>> goal;  // the tile the player heads for
  std::pair<double, double> lastAt{0, 0};
  int wander = 0;  // random steps left before heading for the goal again
  std::string goalMap;
  while (app.now() < end && !stuck) {
    if (platform::sceneTransitionRunning() || platform::inputBlocked()) {
      app.frames(1);
      continue;
    }
    std::string now = platform::currentSceneName();
    if (!platform::overlayName().empty()) now += '+' + platform::overlayName();
    if (now != scene) {
      ++entries[now];
      scene = now;
      since = app.now();
      if (now == "world") {
        heap.push_back(heapInUse());
        objects.push_back(countObjects(platform::stage()));
      }
    }
    // The world is where a player stays; every other screen is soon left again.
    ASSERT_LT(app.now() - since, scene == "world" ? 3 * kLongestStay : kLongestStay) << "no way out of " << scene;
    const auto options = touchables();
    if (options.empty()) {
      stuck = true;
      ADD_FAILURE() << "nothing to touch on " << scene;
      break;
    }
    // In the world a player mostly walks, often towards an exit or a shop, wandering off when a
    // step does not move the hero; elsewhere anything may be tapped.
    std::vector<Touchable> pads;
    for (const auto& t : options)
      if (!controlOf(t).empty()) pads.push_back(t);
    const auto& hero = world::visit().hero;
    const int roll = platform::random(1, 10);
    if (!pads.empty() && hero && hero->locX && hero->locY && roll <= 6) {
      const auto goals = triggerTiles();
      if (world::visit().mapName != goalMap) goal.reset();  // a goal is kept across battles
      goalMap = world::visit().mapName;
      if (goals.empty()) goal.reset();
      else if (!goal || platform::random(1, 40) == 1)
        goal = goals[static_cast<std::size_t>(platform::random(1, static_cast<int>(goals.size()))) - 1];
      const std::pair<double, double> at{*hero->locX, *hero->locY};
      if (at == lastAt && wander == 0) wander = platform::random(2, 6);  // blocked: wander off a while
      const std::string want =
          goal && wander == 0 ? towards(at.first, at.second, goal->first, goal->second) : "";
      if (wander > 0) --wander;
      lastAt = at;
      const Touchable* pick = &pads[static_cast<std::size_t>(platform::random(1, static_cast<int>(pads.size()))) - 1];
      for (const auto& t : pads)
        if (controlOf(t) == want) pick = &t;
      press(*pick);
    } else if (!pads.empty() && roll <= 8) {
      press(pads[static_cast<std::size_t>(platform::random(1, static_cast<int>(pads.size()))) - 1]);
    } else {
      std::vector<Touchable> others;
      for (const auto& t : options)
        if (controlOf(t).empty()) others.push_back(t);
      const auto& from = others.empty() ? options : others;
      press(from[static_cast<std::size_t>(platform::random(1, static_cast<int>(from.size()))) - 1]);
    }
  }

  // The player got about: the map, battles, the army menu, and back.
  EXPECT_GT(entries["world"], 1);
  EXPECT_GE(entries["battleScene"], 1);
  EXPECT_GE(entries["menuScene"], 1);
  std::string seen;
  for (const auto& [name, n] : entries) seen += name + " x" + std::to_string(n) + " ";
  RecordProperty("scenes", seen);
  std::cout << "soak: " << soakSeconds() << " s of play: " << seen << "\n";

  // Flat memory: once every screen has been seen, a later visit to the world holds no more than
  // an early one (textures are cached, each image once).
  ASSERT_GE(heap.size(), 4u);
  const std::size_t third = heap.size() / 3;
  const std::size_t earlyHeap = *std::max_element(heap.begin() + 1, heap.begin() + 1 + third);
  const std::size_t earlyObjects = *std::max_element(objects.begin() + 1, objects.begin() + 1 + third);
  const std::size_t lateHeap = *std::max_element(heap.end() - static_cast<std::ptrdiff_t>(third), heap.end());
  const std::size_t lateObjects = *std::max_element(objects.end() - static_cast<std::ptrdiff_t>(third), objects.end());
  std::cout << "soak: " << heap.size() << " world visits; heap at a world visit: first " << heap.front()
            << " B, early third at most " << earlyHeap << " B, last third at most " << lateHeap
            << " B; display objects early at most " << earlyObjects << ", late at most " << lateObjects << "\n";
  for (std::size_t i = heap.size() - third; i < heap.size(); ++i) {
    EXPECT_LE(heap[i], earlyHeap + earlyHeap / 10 + (4u << 20)) << "world visit " << i;
    EXPECT_LE(objects[i], earlyObjects + 64) << "world visit " << i;
  }
}
