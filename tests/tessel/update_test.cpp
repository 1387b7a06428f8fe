#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "motion_fixture.hpp"
#include "tessel/light_grid.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/view.hpp"

namespace {

using motiontest::MotionTest;
using tessel::state;
using viewtest::LayerSpec;

class FrameUpdate : public MotionTest {
 protected:
  // A map `width` tiles wide whose gid 4 plays frames 4, 5, 6, shown at (12, 8), with a sync group
  // that runs through five frames, one per update.
  void animatedMap(int width) {
    makeMap(width, 30, {LayerSpec{}});
  auto& ts = *state().map->tilesets[0];
  ts.tileproperties.emplace();
  auto props = std::make_shared<tessel::TilePropertySet>();
  props->sequenceData = tessel::SequenceData{"null", {4, 5, 6}, 300, 0};
  (*ts.tileproperties)[3] = props;  // gid 4
  gotoLoc(12, 8);
  state().syncData[1] = tessel::SyncGroup{1, 1, 1, {1, 2, 3, 4, 5}};
  }
};

// The sprite queues run before the placement, the fades and the zoom: a listener called at
// the end of a move sees this frame's sprite position not yet drawn, nor the fade and zoom steps.
TEST_F(FrameUpdate, StepOrder) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  const double x0 = sp->display->x;
  tessel::fadeLayer(1, 0.0, 100.0);  // 3 frames
  tessel::zoom(2.0, 100.0);
  std::vector<double> seen;
  tessel::SpriteMove m;
  m.sprite = sp;
  m.locX = 13;
  m.locY = 8;
  m.time = 1;  // one frame, taken in the update right after the request
  m.onComplete = [&] {
    seen = {sp->display->x, tessel::groupData(1).alpha, state().masterGroup->xScale,
            sp->isMoving ? 1.0 : 0.0, *sp->locX};
  };
  tessel::moveSpriteTo(m);
  EXPECT_TRUE(sp->isMoving);
  tessel::update();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], x0);  // not yet placed
  EXPECT_EQ(seen[1], 1.0);  // fade not yet stepped
  EXPECT_EQ(seen[2], 1.0);  // zoom not yet stepped
  EXPECT_EQ(seen[3], 0.0);
  EXPECT_EQ(seen[4], 13);
  // After the update, the sprite is drawn at its new tile, the fade and zoom took one step.
  EXPECT_NEAR(sp->display->x - x0, 32, 1e-9);
  EXPECT_LT(tessel::groupData(1).alpha, 1.0);
  EXPECT_GT(state().masterGroup->xScale, 1.0);
}

// The hero's step: 300 ms linear of one tile, with the camera on the hero.
TEST_F(FrameUpdate, OneTileMoveArrivesExactlyWithTheCamera) {
  const struct {
    const char* what;
    double toX, toY;
  } cases[] = {{"right", 13, 8}, {"up", 12, 7}, {"three tiles left", 9, 8}, {"diagonal down", 13, 9}};
  for (const auto& c : cases) {
    resetAll();
    makeMap(40, 30, {LayerSpec{}, LayerSpec{}});
    gotoLoc(12, 8);
    auto sp = hero();
    tessel::setCameraFocus(sp);
    int calls = 0;
    tessel::SpriteMove m;
    m.sprite = sp;
    m.locX = c.toX;
    m.locY = c.toY;
    m.time = 300;
    m.onComplete = [&] { ++calls; };
    tessel::moveSpriteTo(m);
    const int n = static_cast<int>(std::ceil(300 / (1000.0 / 30)));
    ASSERT_EQ(n, 9);
    double prevX = *sp->levelPosX, prevY = *sp->levelPosY;
    for (int f = 1; f <= n; ++f) {
      tessel::update();
      const bool last = f == n;
      EXPECT_EQ(sp->isMoving, !last) << c.what << " frame " << f;
      EXPECT_EQ(*sp->locX, last ? c.toX : 12) << c.what << " frame " << f;
      EXPECT_EQ(*sp->locY, last ? c.toY : 8) << c.what << " frame " << f;
      EXPECT_EQ(calls, last ? 1 : 0) << c.what;
      // The camera keeps its offset from the sprite, and every window stays in step with it.
      EXPECT_NEAR(*state().cameras[1].cameraX - *sp->levelPosX, 16, 1e-9) << c.what;
      EXPECT_NEAR(*state().cameras[1].cameraY - *sp->levelPosY, 16, 1e-9) << c.what;
      expectWindowConsistent(1, std::string(c.what) + " frame " + std::to_string(f));
      expectWindowConsistent(2, std::string(c.what) + " frame " + std::to_string(f));
      EXPECT_LE(std::fabs(*sp->levelPosX - prevX), 96 / 9.0 + 1e-9);
      prevX = *sp->levelPosX;
      prevY = *sp->levelPosY;
    }
    (void)prevY;
    EXPECT_EQ(*sp->levelPosX, c.toX * 32 - 16) << c.what;  // exactly, no float residue
    EXPECT_EQ(*sp->levelPosY, c.toY * 32 - 16) << c.what;
    EXPECT_EQ(sp->level, 1);
    // The drawn windows equal those of a fresh placement at the same tile.
    const auto moved1 = cells(1), moved2 = cells(2);
    const double ax = state().windows[1].anchorX, ay = state().windows[1].anchorY;
    gotoLoc(c.toX, c.toY);
    EXPECT_NEAR(state().windows[1].anchorX, ax, 1e-9) << c.what;
    EXPECT_NEAR(state().windows[1].anchorY, ay, 1e-9) << c.what;
    EXPECT_EQ(cells(1), moved1) << c.what;
    EXPECT_EQ(cells(2), moved2) << c.what;
    tessel::update();
    EXPECT_EQ(calls, 1) << c.what;
  }
}

// A step too long for a bounded number of sub-steps is a jump: the move still takes its frames and
// ends on its target, the camera still follows, and no frame loops over the distance.
TEST_F(FrameUpdate, AFarMoveJumpsInBoundedSteps) {
  for (double toX : {1e18, 1e6, -5e4, 560.0}) {
    SCOPED_TRACE(toX);
    resetAll();
    makeMap(40, 30, {LayerSpec{}});
    gotoLoc(12, 8);
    auto sp = hero();
    tessel::setCameraFocus(sp);
    tessel::SpriteMove m;
    m.sprite = sp;
    m.levelPosX = toX;
    m.levelPosY = *sp->levelPosY;
    m.time = 300;
    m.constrainToMap = std::make_shared<std::array<bool, 4>>(std::array<bool, 4>{false, false, false, false});
    tessel::moveSpriteTo(m);
    for (int f = 1; f <= 9; ++f) {
      ASSERT_TRUE(sp->isMoving) << f;
      tessel::update();
      // The camera has a range of its own, far short of 1e18.
      if (std::fabs(toX) <= 1e6) {
        EXPECT_NEAR(*state().cameras[1].cameraX - *sp->levelPosX, 16, 1e-6) << f;
      }
      expectWindowConsistent(1, "frame " + std::to_string(f));
    }
    EXPECT_FALSE(sp->isMoving);
    EXPECT_DOUBLE_EQ(*sp->levelPosX, toX);
  }
}

TEST_F(FrameUpdate, MoveEndLocWrapsOnlyOnWrappingAxes) {
  for (bool wrap : {true, false}) {
    resetAll();
    makeMap(10, 10, {LayerSpec{0, 0, 1, 1, wrap}});
    state().worldWrapX = wrap;
    gotoLoc(5, 5);
    auto sp = hero(1, 10, 5);
    tessel::SpriteMove m;
    m.sprite = sp;
    m.levelPosX = 336;
    m.levelPosY = 144;
    m.time = 300;
    m.constrainToMap = std::make_shared<std::array<bool, 4>>(std::array<bool, 4>{false, false, false, false});
    tessel::moveSpriteTo(m);
    if (wrap) {
      // Across the seam: placed one layer width over, then eased by +32 to 16.
      EXPECT_EQ(*sp->levelPosX, -16);
    }
    // The app writes into the loc meanwhile; the end of the move overwrites it.
    sp->locX = 99;
    frames(9);
    EXPECT_FALSE(sp->isMoving);
    EXPECT_EQ(*sp->locX, wrap ? 1 : 11) << wrap;
    EXPECT_EQ(*sp->locY, 5);
  }
}

TEST_F(FrameUpdate, FrozenSwitchesHoldTheirQueues) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  tessel::SpriteMove m;
  m.sprite = sp;
  m.locX = 13;
  m.locY = 8;
  m.time = 100;
  tessel::moveSpriteTo(m);
  tessel::moveCamera(10, 0);
  state().spritesFrozen = state().cameraFrozen = true;
  frames(5);
  EXPECT_TRUE(sp->isMoving);
  EXPECT_EQ(*sp->levelPosX, 368);
  EXPECT_EQ(*state().cameras[1].cameraX, 384);
  state().spritesFrozen = state().cameraFrozen = false;
  frames(3);
  EXPECT_FALSE(sp->isMoving);
  EXPECT_EQ(*sp->levelPosX, 400);
  EXPECT_EQ(*state().cameras[1].cameraX, 394);
  EXPECT_FALSE(state().refMove);
  EXPECT_TRUE(state().cameras[1].parallaxToggle);
}

// A listener that queues the next step keeps that step's own listener.
TEST_F(FrameUpdate, ListenerQueuesTheNextMove) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  int second = 0;
  tessel::SpriteMove m;
  m.sprite = sp;
  m.locX = 13;
  m.locY = 8;
  m.time = 100;
  m.onComplete = [&] {
    tessel::SpriteMove n;
    n.sprite = sp;
    n.locX = 14;
    n.locY = 8;
    n.time = 100;
    n.onComplete = [&] { ++second; };
    tessel::moveSpriteTo(n);
  };
  tessel::moveSpriteTo(m);
  frames(3);
  EXPECT_TRUE(sp->isMoving);  // queued from the listener, first stepped in the next update
  EXPECT_EQ(*sp->levelPosX, 400);
  frames(3);
  EXPECT_EQ(*sp->locX, 14);
  EXPECT_EQ(second, 1);
}

TEST_F(FrameUpdate, AnimationClocks) {
  makeMap(20, 20, {LayerSpec{}});
  gotoLoc(10, 10);
  auto& sync = state().syncData;
  sync[1] = tessel::SyncGroup{7.5, 7.5, 1, {1, 2, 3}};
  sync[2] = tessel::SyncGroup{0.4, 0.4, 1, {5, 6}};
  std::vector<int> a, b;
  for (int i = 0; i < 24; ++i) {
    tessel::update();
    a.push_back(sync[1].currentFrame);
    b.push_back(sync[2].currentFrame);
  }
  // 7.5 frames per animation frame: a new frame every 8 updates, back to 1 after the last.
  EXPECT_EQ(a[6], 1);
  EXPECT_EQ(a[7], 2);
  EXPECT_EQ(a[14], 2);
  EXPECT_EQ(a[15], 3);
  EXPECT_EQ(a[23], 1);
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{2, 1, 2, 1}));
  state().tileAnimsFrozen = true;
  frames(10);
  EXPECT_EQ(sync[1].currentFrame, 1);
  EXPECT_EQ(sync[2].currentFrame, 1);
}

// Animated tiles show their group's frame in every update, frozen or not; a tile whose own
// sequence is shorter than the group's shows the frame at the same place of its own cycle.
TEST_F(FrameUpdate, AnimatedTilesFollowTheirGroup) {
  animatedMap(40);
  ASSERT_GT(tessel::state().view.animatedTiles.size(), 0u);
  const tessel::TileObj* t = tessel::state().view.animatedTiles.items()[0];
  const std::vector<int> expect{2, 3, 1, 2, 1, 2};  // group frames 2, 3, 4, 5, 1, 2
  for (std::size_t i = 0; i < expect.size(); ++i) {
    tessel::update();
    EXPECT_EQ(t->sprite->frame(), expect[i]) << i;
  }
  state().tileAnimsFrozen = true;
  state().syncData[1].currentFrame = 3;  // frozen clocks, but the frame is still shown
  tessel::update();
  EXPECT_EQ(t->sprite->frame(), 3);
  for (const auto& l : lines) EXPECT_EQ(l.find("clamp"), std::string::npos) << l;
}

// Animated tiles that scroll out and back in come back with sprites from the pool, and show what
// fresh ones would: their group's frame, on their cell, unturned, in the animated set.
TEST_F(FrameUpdate, AnimatedTilesScrolledBackShowTheirGroupsFrame) {
  animatedMap(60);
  std::set<const platform::Sprite*> before;
  for (const tessel::TileObj* t : tessel::state().view.animatedTiles.items()) before.insert(t->sprite.get());
  ASSERT_GT(before.size(), 0u);
  const double xScale = (*before.begin())->xScale;
  auto scroll = [&](double vx) {
    for (int i = 0; i < 10; ++i) {
      tessel::moveCamera(vx, 0);
      frames(1);
    }
  };
  scroll(32);
  scroll(-32);
  frames(2);  // a frame that is not the first of the sequence
  const int group = state().syncData[1].currentFrame;
  const int f = (group - 1) % 3 + 1;
  ASSERT_NE(f, 1);
  int animated = 0, reused = 0;
  const auto& win = state().windows[1];
  for (int x = 1; x <= win.rects.width; ++x)
    for (int y = 1; y <= win.rects.height; ++y) {
      const tessel::TileObj* t = tessel::cellTile(1, x, y);
      if (!t || t->index != 4) {
        EXPECT_TRUE(!t || !t->sprite);
        continue;
      }
      ++animated;
      ASSERT_TRUE(t->sprite);
      reused += before.count(t->sprite.get()) > 0;
      EXPECT_TRUE(tessel::state().view.animatedTiles.has(t));
      EXPECT_EQ(t->sync, 1);
      EXPECT_EQ(t->sprite->frame(), f);
      EXPECT_EQ(t->sprite->sheetFrame(), 3 + f);
      EXPECT_FALSE(t->sprite->isPlaying());
      EXPECT_EQ(t->sprite->rotation, 0);
      EXPECT_EQ(t->sprite->xScale, xScale);
      EXPECT_EQ(t->sprite->alpha, 1);
      EXPECT_TRUE(t->sprite->visible);
      EXPECT_EQ(t->sprite->parent(), t->node->parent());
      EXPECT_EQ(t->node, t->sprite);
    }
  EXPECT_EQ(static_cast<std::size_t>(animated), tessel::state().view.animatedTiles.size());
  EXPECT_GT(reused, 0);
}

TEST_F(FrameUpdate, FadesTintsAndZoomEndOnTarget) {
  makeMap(20, 20, {LayerSpec{}, LayerSpec{}});
  gotoLoc(10, 10);
  auto group = tessel::layerGroup(1);
  tessel::fadeLayer(1, 0.0, 300.0);
  tessel::tintLayer(2, tessel::Rgb{10.5, 100, 200.25}, 300.0, "inOutQuad");
  tessel::zoom(1.7, 300.0, "outExpo");
  for (int f = 1; f <= 9; ++f) {
    tessel::update();
    if (f < 9) {
      EXPECT_TRUE(group->visible) << f;
      EXPECT_TRUE(tessel::fadeLayer(1)) << f;
    }
  }
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->visible);
  EXPECT_FALSE(tessel::groupData(1).isVisible);
  EXPECT_FALSE(tessel::fadeLayer(1));
  const auto l2 = state().map->layer(2);
  EXPECT_EQ(l2->redLight, 10.5);
  EXPECT_EQ(l2->greenLight, 100);
  EXPECT_EQ(l2->blueLight, 200.25);
  EXPECT_FALSE(tessel::tintLayer(2));
  const tessel::TileObj* t = tessel::cellTile(2, 3, 3);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->node->fill.r, 10.5 / 255, 1e-6);
  EXPECT_EQ(state().masterGroup->xScale, 1.7);
  EXPECT_EQ(state().masterGroup->yScale, 1.7);
  EXPECT_FALSE(tessel::zoom());
  // Fading back shows the layer in the first update.
  tessel::fadeLayer(1, 1.0, 300.0);
  tessel::update();
  EXPECT_TRUE(group->visible);
  EXPECT_TRUE(tessel::groupData(1).isVisible);
  frames(8);
  EXPECT_EQ(group->alpha, 1);
}

TEST_F(FrameUpdate, TileFadeAndTintClampAndEnd) {
  makeMap(20, 20, {LayerSpec{}});
  gotoLoc(10, 10);
  const auto& w = state().windows[1];
  const long lx = w.rect1LocX + 2, ly = w.rect1LocY + 2;
  tessel::fadeTile(lx, ly, 1, 0.25, 200.0);
  tessel::tintTile(lx, ly, 1, tessel::Rgb{0, 128, 255}, 100.0);
  const tessel::TileObj* t = tessel::cellTile(1, 3, 3);
  frames(3);
  EXPECT_TRUE(tessel::fadeTile(lx, ly, 1));
  EXPECT_FALSE(tessel::tintTile(lx, ly, 1));
  EXPECT_EQ(t->node->fill.g, platform::rgb255(0, 128, 255).g);
  frames(3);
  EXPECT_EQ(t->node->alpha, 0.25f);
  EXPECT_FALSE(tessel::fadeTile(lx, ly, 1));
  // A tile whose cell leaves the window leaves its fade as well: no update touches it again.
  tessel::fadeTile(lx, ly, 1, 0.0, 1000.0);
  gotoLoc(2, 2);
  frames(2);
  EXPECT_EQ(tessel::state().view.fadingTiles.size(), 0u);
}

// The lighting refresh moves a stamped loc's tiles towards their lit colour at limited rates and
// stamps the loc when every channel has arrived.
TEST_F(FrameUpdate, LightingRefresh) {
  makeMap(20, 20, {LayerSpec{}});
  gotoLoc(10, 10);
  auto& s = state();
  s.enableLighting = true;
  s.lightingData.refreshStyle = 1;
  s.lightingData.fadeOut = 100;
  newStampGrid(s.map->lightToggle).assign(20, 20, 0.0);
  newStampGrid(s.map->lightToggle2).assign(20, 20, 0.0);
  int asked = 0;
  tessel::state().lighting.litColor = [&](int, int, int, std::vector<int>& ids) {
    ++asked;
    ids.push_back(3);
    return std::array<double, 3>{50, 155, 255};
  };
  const auto& w = s.windows[1];
  const int lx = w.rect1LocX + 1, ly = w.rect1LocY + 1;
  s.map->lightToggle->at(lx, ly) = 5.0;
  const tessel::TileObj* t = tessel::cellTile(1, 2, 2);
  std::vector<float> red;
  for (int i = 0; i < 4; ++i) {
    tessel::update();
    red.push_back(t->node->fill.r * 255);
  }
  EXPECT_NEAR(red[0], 155, 1e-3);
  EXPECT_NEAR(red[1], 55, 1e-3);
  EXPECT_NEAR(red[2], 50, 1e-3);
  EXPECT_EQ(asked, 3);  // stamped at arrival: not looked at again
  EXPECT_EQ(s.map->lightToggle2->at(lx, ly), 5.0);
  // Style 2 takes every fourth column, the counter running 1 to 4.
  s.lightingData.refreshStyle = 2;
  std::vector<int> counters;
  for (int i = 0; i < 5; ++i) {
    tessel::update();
    counters.push_back(s.lightingData.refreshCounter);
  }
  EXPECT_EQ(counters, (std::vector<int>{2, 3, 4, 1, 2}));
  tessel::state().lighting = tessel::engineLighting();
}

// On isometric maps a sprite that ends a move stands in the depth group of its new tile.
TEST_F(FrameUpdate, IsometricMoveResortsTheSprite) {
  for (int sort : {1, 2}) {
    resetAll();
    state().isoSort = sort;
    makeMap(12, 12, {LayerSpec{}}, 64, 32, 1);
    gotoLoc(6, 6);
    auto sp = hero(1, 6, 6);
    ASSERT_TRUE(sp);
    tessel::setCameraFocus(sp);
    tessel::SpriteMove m;
    m.sprite = sp;
    m.locX = 7;
    m.locY = 6;
    m.time = 300;
    tessel::moveSpriteTo(m);
    frames(9);
    EXPECT_FALSE(sp->isMoving) << sort;
    EXPECT_EQ(*sp->locX, 7) << sort;
    const auto g = tessel::spriteDepthGroup(*sp, 7, 6);
    ASSERT_TRUE(g) << sort;
    EXPECT_EQ(sp->display->parent(), g.get()) << sort;
    tessel::update();
    EXPECT_EQ(sp->display->parent(), g.get()) << sort;
  }
}

TEST_F(FrameUpdate, NothingShownNothingDone) {
  tessel::update();  // no map: no step runs, nothing breaks
  makeMap(20, 20, {LayerSpec{}});
  tessel::update();  // loaded but never placed
  SUCCEED();
}

}  // namespace
