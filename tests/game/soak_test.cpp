// A soak: the shipped game played headless at virtual time by a player who taps whatever can be
// touched and walks the map with the direction pad, for a fixed seed. Memory stays flat, every
// scene is left again, and no screen is ever left without something to touch.
//
// GALE_SOAK_SECONDS sets the virtual play time (scripts/soak runs a long one); the default is a
// short run for the ordinary suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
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

#include "main.hpp"
#include "shipped_game_fixture.hpp"
#include "platform/files.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/scenes.hpp"
#include "platform/system.hpp"
#include "player.hpp"
#include "support/harness.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "world.hpp"
#include "worlddata.hpp"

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

  // A press of the player's: a direction control is held for a while, anything else tapped.
  void press(const Touchable& t) {
    const bool pad = t.object->name.rfind("dpad", 0) == 0;
    app.began(t.x, t.y);
    app.frames(pad ? platform::random(8, 40) : 1);
    app.ended(t.x, t.y);
    app.frames(platform::random(2, 12));
  }
};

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
  while (app.now() < end && !stuck) {
    if (platform::sceneTransitionRunning() || platform::inputBlocked()) {
      app.frames(1);
      continue;
    }
    const std::string now = platform::currentSceneName() + (platform::overlayName().empty() ? "" : "+" + platform::overlayName());
    if (now != scene) {
      ++entries[now];
      scene = now;
      since = app.now();
      if (now == "world") {
        heap.push_back(heapInUse());
        objects.push_back(countObjects(platform::stage()));
      }
    }
    ASSERT_LT(app.now() - since, kLongestStay) << "no way out of " << scene;
    const auto options = touchables();
    if (options.empty()) {
      stuck = true;
      ADD_FAILURE() << "nothing to touch on " << scene;
      break;
    }
    // In the world a player mostly walks; elsewhere anything may be tapped.
    std::vector<Touchable> pads;
    for (const auto& t : options)
      if (t.object->name.rfind("dpad", 0) == 0) pads.push_back(t);
    if (!pads.empty() && platform::random(1, 10) <= 8)
      press(pads[static_cast<std::size_t>(platform::random(1, static_cast<int>(pads.size()))) - 1]);
    else
      press(options[static_cast<std::size_t>(platform::random(1, static_cast<int>(options.size()))) - 1]);
  }

  // The player got about: the map, a battle, and back.
  EXPECT_GT(entries["world"], 1);
  EXPECT_GE(entries["battleScene"], 1);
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
  for (std::size_t i = heap.size() - third; i < heap.size(); ++i) {
    EXPECT_LE(heap[i], earlyHeap + earlyHeap / 10 + (4u << 20)) << "world visit " << i;
    EXPECT_LE(objects[i], earlyObjects + 64) << "world visit " << i;
  }
}
