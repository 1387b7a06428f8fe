#include <gtest/gtest.h>

#include "tessel/tessel.hpp"
#include "view_fixture.hpp"

namespace {

using tessel::state;
using viewtest::LayerSpec;
using viewtest::ViewTest;

using ViewSprites = ViewTest;

TEST_F(ViewSprites, BlockChangesKeepNativePositions) {
  makeMap(40, 30, {LayerSpec{}, LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  ASSERT_TRUE(sp);
  const double x = *sp->levelPosX, y = *sp->levelPosY;
  EXPECT_EQ(x, 368);  // the centre of loc 12
  gotoLoc(12, 8);
  EXPECT_EQ(*sp->levelPosX, x);
  gotoLoc(12, 8, 64);
  EXPECT_EQ(*sp->levelPosX, 2 * x);
  EXPECT_EQ(*sp->levelPosY, 2 * y);
  EXPECT_EQ(sp->display->xScale, 2);
  // A refresh right after the block change rescales nothing a second time.
  tessel::refresh();
  EXPECT_EQ(*sp->levelPosX, 2 * x);
  EXPECT_EQ(sp->display->xScale, 2);
  // A sprite target places the view at the sprite's loc.
  tessel::GotoOptions o;
  o.sprite = sp;
  tessel::gotoView(o);
  EXPECT_EQ(*state().cameras[1].cameraLocX, 12);
}

TEST_F(ViewSprites, FocusCarriesEveryCamera) {
  makeMap(40, 30, {LayerSpec{}, LayerSpec{0, 0, 1, 0.5}});
  gotoLoc(12, 8);
  auto sp = hero();
  auto other = hero(1, 5, 5);
  tessel::moveSpriteStep(*other, 6.4, 0);
  EXPECT_EQ(*state().cameras[1].cameraX, 384);  // not the focus: no camera moves
  tessel::setCameraFocus(sp);
  EXPECT_EQ(tessel::cameraFocus(), sp);
  tessel::moveSpriteStep(*sp, 6.4, 0);
  EXPECT_NEAR(*sp->levelPosX, 374.4, 1e-9);
  EXPECT_NEAR(*state().cameras[1].cameraX, 390.4, 1e-9);
  EXPECT_NEAR(*state().cameras[2].cameraX, 192 + 3.2, 1e-9);
  const auto prev = tessel::focusPrevPos();
  tessel::setCameraFocus(nullptr);
  EXPECT_EQ(tessel::cameraFocus(), nullptr);
  EXPECT_EQ(tessel::focusPrevPos().x, prev.x);
  // A removed sprite is no focus.
  tessel::setCameraFocus(sp);
  tessel::removeSprite(sp);
  EXPECT_EQ(tessel::cameraFocus(), nullptr);
}

TEST_F(ViewSprites, LeftBoundStopsTheCameraNotTheSprite) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();  // levelPosX 368: its camera coordinate is 384, the camera's
  tessel::setCameraFocus(sp);
  state().cameras[1].constrainLeft = 370;
  for (int i = 0; i < 3; ++i) tessel::moveSpriteStep(*sp, -6.4, 0);
  EXPECT_EQ(*state().cameras[1].cameraX, 370);  // the step that would pass the bound lands on it
  EXPECT_NEAR(*sp->levelPosX, 368 - 19.2, 1e-9);
  tessel::moveSpriteStep(*sp, -6.4, 0);
  EXPECT_EQ(*state().cameras[1].cameraX, 370);  // stays while the sprite lies below the bound
  tessel::moveSpriteStep(*sp, 6.4, 0);
  EXPECT_EQ(*state().cameras[1].cameraX, 370);  // 358.4 + 16 is still below
  tessel::moveSpriteStep(*sp, 6.4, 0);
  // Back on the inner side: the camera picks the sprite up where it crossed (371.2), then follows
  // with the sprite's full steps.
  EXPECT_NEAR(*state().cameras[1].cameraX, 371.2, 1e-9);
  tessel::moveSpriteStep(*sp, 6.4, 0);
  EXPECT_NEAR(*state().cameras[1].cameraX, 377.6, 1e-9);
  EXPECT_NEAR(*state().cameras[1].cameraX, *sp->levelPosX + 16, 1e-9);
  expectWindowConsistent(1, "after the bound");
  // A bound set far away throws the camera onto it at the next step (a step of many tiles, which
  // the window keeps up with); it stays there while the sprite lies beyond the bound.
  state().cameras[1].constrainLeft = 900;
  tessel::moveSpriteStep(*sp, 0.1, 0);
  EXPECT_NEAR(*state().cameras[1].cameraX, 900, 1e-9);
  tessel::moveSpriteStep(*sp, -6.4, 0);
  EXPECT_NEAR(*state().cameras[1].cameraX, 900, 1e-9);
  expectWindowConsistent(1, "far bound");
  // While a correcting move runs, a camera outside the bound follows the sprite's step towards it,
  // no further than the bound, and stays while the sprite lies beyond it.
  state().cameras[1].constrainLeft = 905;
  state().cameras[1].override = true;
  tessel::moveSpriteStep(*sp, 6.4, 0);
  EXPECT_NEAR(*state().cameras[1].cameraX, 900, 1e-9);  // the sprite lies beyond 905
  sp->levelPosX = 890;
  tessel::moveSpriteStep(*sp, 6.4, 0);
  EXPECT_NEAR(*state().cameras[1].cameraX, 905, 1e-9);  // a step of 6.4, held at the bound
  state().cameras[1].override = false;
  expectWindowConsistent(1, "correcting");
}

TEST_F(ViewSprites, ChangeSpriteLayer) {
  makeMap(40, 30, {LayerSpec{}, LayerSpec{0, 0, 2, 2}});
  state().map->layer(2)->properties->set("level", 2.0);
  state().map->layer(2)->redLight = 51;
  gotoLoc(12, 8);
  auto sp = hero();
  tessel::changeSpriteLayer(sp, 2);
  EXPECT_EQ(sp->layer, 2);
  EXPECT_EQ(sp->level, 2);
  EXPECT_EQ(sp->display->parent(), state().displayGroups[2].group.get());
  EXPECT_EQ(sp->display->xScale, 2);
  EXPECT_NEAR(sp->display->fill.r, 0.2, 1e-6);
  tessel::changeSpriteLayer(sp, 7);
  EXPECT_EQ(lines.back(), "WARNING(changeSpriteLayer): Layer 7 doesn't exist.");
  tessel::changeSpriteLayer(sp, std::nullopt);
  EXPECT_EQ(lines.back(), "WARNING(changeSpriteLayer): Layer (none) doesn't exist.");
  EXPECT_EQ(sp->layer, 2);
}

TEST_F(ViewSprites, TeardownRemovesSpritesAndTheFocus) {
  makeMap(40, 30, {LayerSpec{}});
  gotoLoc(12, 8);
  auto sp = hero();
  const auto display = sp->display;
  tessel::setCameraFocus(sp);
  tessel::cleanup();
  EXPECT_TRUE(state().objects.empty());
  EXPECT_TRUE(display->removed());
  EXPECT_EQ(tessel::cameraFocus(), nullptr);
}

TEST_F(ViewSprites, ImageLayerGetsItsSpriteOnce) {
  makeMap(40, 30, {LayerSpec{}, LayerSpec{}});
  state().map->layer(2)->image = "tiles.png";
  gotoLoc(12, 8);
  gotoLoc(13, 8);
  tessel::SpriteFilter f;
  f.name = "tiles.png2";
  const auto found = tessel::getSprites(f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->levelWidth, 128);
  EXPECT_EQ(*found[0]->levelPosX, 64);
}

}  // namespace
