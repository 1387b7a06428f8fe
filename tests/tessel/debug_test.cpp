#include <gtest/gtest.h>

#include <set>

#include "motion_fixture.hpp"
#include "platform/random.hpp"
#include "platform/runtime.hpp"
#include "tessel/motion_state.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;
using viewtest::LayerSpec;

class DebugAndNoise : public MotionTest {};

TEST_F(DebugAndNoise, OverlayTextsAndRhythms) {
  tessel::debug();
  EXPECT_TRUE(printed("WARNING(debug): No map is loaded."));
  makeMap(30, 20, {LayerSpec{}, LayerSpec{}});
  gotoLoc(6, 6);
  const auto& texts = tessel::state().motion.overlay.texts;
  std::vector<std::string> memory;
  for (int call = 1; call <= 60; ++call) {
    platform::step();
    tessel::debug();
    ASSERT_EQ(texts.size(), 8u);
    memory.push_back(texts[5]->text());
    if (call == 20) {
      EXPECT_EQ(texts[6]->text().substr(texts[6]->text().find("AVG")), "AVG: 1");
    }
    if (call == 21) {
      EXPECT_EQ(texts[6]->text().find("AVG: 1"), std::string::npos) << texts[6]->text();
    }
  }
  // Small screen: 14-pixel texts at factor 1, red, on the stage above everything.
  EXPECT_EQ(texts[4]->x, 50);
  EXPECT_EQ(texts[4]->y, 80);
  EXPECT_EQ(texts[7]->x, 240);
  EXPECT_EQ(texts[0]->fill.r, 1.0f);
  EXPECT_EQ(texts[0]->fill.g, 0.0f);
  EXPECT_EQ(texts[0]->text(), "cameraX: 176");
  EXPECT_EQ(texts[2]->text(), "cameraLocX: 6");
  const int total = state().windows[1].totalRects + state().windows[2].totalRects;
  EXPECT_EQ(texts[4]->text(), "Total Tiles: " + std::to_string(total));
  EXPECT_EQ(memory[57], "Memory: 0 MB");
  EXPECT_NE(memory[58], "Memory: 0 MB");
  // Two calls in the same millisecond give no rate sample and no division by zero.
  tessel::debug();
  tessel::debug();
  EXPECT_EQ(texts[6]->text().find("inf"), std::string::npos) << texts[6]->text();
  // The texts stay across teardown; later calls refresh the same ones.
  tessel::cleanup();
  EXPECT_FALSE(texts[0]->removed());
}

TEST_F(DebugAndNoise, NoiseFillIsDeterministic) {
  makeMap(12, 9, {LayerSpec{}});
  gotoLoc(6, 5);
  const std::set<int> allowed{14, 13, 12, 1, 2, 3, 17, 18, 19, 33};
  auto fill = [&] {
    platform::seedRandom(7);
    tessel::perlinToLayer();
    std::vector<int> v;
    const auto l = state().map->layer(1);
    for (int y = 1; y <= 9; ++y)
      for (int x = 1; x <= 12; ++x) v.push_back(l->world.at(x, y));
    return v;
  };
  const auto a = fill(), b = fill();
  EXPECT_EQ(a, b);
  for (int g : a) EXPECT_TRUE(allowed.count(g)) << g;
  EXPECT_TRUE(printed("process perlin data"));
  // One tile: the single lattice point blends with itself and the cell gets 33, whatever it is.
  resetAll();
  makeMap(1, 1, {LayerSpec{}});
  gotoLoc(1, 1);
  tessel::perlinToLayer();
  EXPECT_EQ(state().map->layer(1)->world.at(1, 1), 33);
  // A layer smaller than the map: only its own cells are written.
  resetAll();
  makeMap(10, 10, {LayerSpec{4, 3}});
  gotoLoc(2, 2);
  tessel::perlinToLayer();
  EXPECT_TRUE(allowed.count(state().map->layer(1)->world.at(4, 3)));
}

}  // namespace
