// A player's first walk on each shipped map allocates nothing in its frames: the shipped game from
// its title screen, the walk pressed on the direction pad, every malloc-family call of those
// frames counted. The counting replaces the process's allocator, which is why these tests are a
// program of their own; the sanitizers bring an allocator of their own, which it cannot wrap.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define GALE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GALE_OWN_ALLOCATOR 1
#endif
#endif
#ifndef GALE_OWN_ALLOCATOR
#include "alloc_counter.hpp"
#endif

#include "first_walk.hpp"
#include "game/shipped_game_fixture.hpp"
#include "platform/console.hpp"

namespace {

[[maybe_unused]] bool g_printedError = false;

class FirstWalk : public ShippedGame, public ::testing::WithParamInterface<const char*> {
 protected:
  FirstWalk() : ShippedGame("first-walk", 7) {}
};

}  // namespace

// The map of the case is the first walked in the process; the other two follow, each entered for
// the first time after it.
TEST_P(FirstWalk, FramesOfTheWalkAllocateNothing) {
#ifdef GALE_OWN_ALLOCATOR
  GTEST_SKIP() << "built with AddressSanitizer, whose allocator the counting cannot wrap";
#else
  startAsNewPlayer(7);
  ASSERT_EQ(platform::currentSceneName(), "world");
  ASSERT_EQ(world::visit().mapName, "humanKingdom");
  EXPECT_FALSE(app.printed("ERROR"));
  // The harness keeps every console line, which allocates: from here on a line is only looked at.
  platform::setConsoleSink([](std::string_view line) { g_printedError |= line.find("ERROR") != line.npos; });

  std::vector<std::string> order{GetParam()};
  for (const auto& m : firstwalk::kShippedMaps)
    if (m != GetParam()) order.push_back(m);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& map = order[i];
    if (world::visit().mapName != map || i > 0) firstwalk::enterAtStart(map);
    ASSERT_EQ(world::visit().mapName, map);
    long mallocs = 0;
    int frames = 0;
    const bool walked = firstwalk::walk([&] {
      const long before = bench::g_mallocs.load();
      app.frames(1);
      mallocs += bench::g_mallocs.load() - before;
      ++frames;
    });
    EXPECT_TRUE(walked) << map << ": the hero was stopped short";
    EXPECT_GE(frames, 17 * 9) << map;  // seventeen steps of nine frames
    EXPECT_EQ(mallocs, 0) << map << (i == 0 ? ", walked first" : ", after " + order[0])
                          << ": bench_world --trace-first-walks " << map << " names the callers";
  }
  EXPECT_FALSE(g_printedError);
#endif
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, FirstWalk, ::testing::Values("humanKingdom", "kingdom", "wildlands"));
