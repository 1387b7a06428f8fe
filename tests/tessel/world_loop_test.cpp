// The world scene's use of the engine, end to end on a loaded map: a walk queued frame by frame
// before each update, with layer changes, fades, tints, zoom and conversions along the way.
#include <gtest/gtest.h>

#include "motion_fixture.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;

class WorldLoop : public MotionTest {};

TEST_F(WorldLoop, WalkOnALoadedMap) {
  ASSERT_TRUE(tessel::loadMap("maps/small.json"));
  lines.clear();  // the load's notes on sprite and object layers
  tessel::GotoOptions o;
  o.locX = 3;
  o.locY = 5;
  o.blockScale = 32;
  tessel::gotoView(o);
  auto sp = hero(2, 3, 5);
  ASSERT_TRUE(sp);
  tessel::setCameraFocus(sp);
  tessel::tintMap(tessel::Rgb{200, 180, 160}, 500.0);
  tessel::fadeLayer(2, 0.5, 250.0);
  tessel::zoom(1.25, 300.0);
  const int path[][2] = {{4, 5}, {5, 5}, {6, 5}, {6, 6}, {7, 6}, {8, 6}, {8, 5}};
  std::size_t next = 0;
  int arrived = 0;
  for (int frame = 0; frame < 120 && next < std::size(path); ++frame) {
    if (!sp->isMoving) {
      tessel::SpriteMove m;
      m.sprite = sp;
      m.locX = path[next][0];
      m.locY = path[next][1];
      m.time = 300;
      m.onComplete = [&] { ++arrived; };
      tessel::moveSpriteTo(m);
      ++next;
    }
    if (frame == 20) tessel::changeSpriteLayer(sp, 1);
    tessel::update();
    const auto p = tessel::convert("levelPosToLoc", sp->getLevelPosX(), sp->getLevelPosY());
    ASSERT_TRUE(p.x && p.y);
    expectWindowConsistent(1, "frame " + std::to_string(frame));
  }
  while (sp->isMoving) tessel::update();
  EXPECT_EQ(arrived, 7);
  EXPECT_EQ(*sp->locX, 8);
  EXPECT_EQ(*sp->locY, 5);
  EXPECT_EQ(sp->layer, 1);
  EXPECT_EQ(state().map->layer(1)->redLight, 200);
  EXPECT_EQ(tessel::groupData(2).alpha, 0.5);
  EXPECT_EQ(state().masterGroup->xScale, 1.25);
  EXPECT_NEAR(*state().cameras[1].cameraX - *sp->levelPosX, 16, 1e-9);
  for (const auto& l : lines) {
    EXPECT_EQ(l.rfind("WARNING", 0), std::string::npos) << l;
    EXPECT_EQ(l.rfind("ERROR", 0), std::string::npos) << l;
  }
  tessel::cleanup();
  tessel::update();  // after teardown: nothing to do
}

}  // namespace
