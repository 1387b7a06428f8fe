// The victory scene: its screen and the battle it leads into.
#include "game/victory.hpp"
#include "scene_flow_fixture.hpp"

namespace {

namespace bs = battleScene;

TEST_F(SceneFlow, VictorySceneLeadsIntoABattle) {
  ASSERT_TRUE(platform::gotoScene("victory"));
  const platform::GroupPtr view = platform::getScene("victory")->view();
  ASSERT_EQ(view->numChildren(), 4);
  EXPECT_EQ(view->child(0)->width(), 480);
  EXPECT_EQ(view->child(0)->height(), 320);
  EXPECT_EQ(static_cast<platform::Text&>(*view->child(1)).text(), "VICTORY!");
  EXPECT_EQ(view->child(1)->x, 160);
  const platform::Bounds button = view->child(2)->contentBounds();
  const platform::Bounds heart = view->child(3)->contentBounds();
  EXPECT_DOUBLE_EQ((button.xMin + button.xMax) / 2, 384);
  EXPECT_DOUBLE_EQ((button.yMin + button.yMax) / 2, 288);
  EXPECT_DOUBLE_EQ((heart.xMin + heart.xMax) / 2, 144);
  EXPECT_DOUBLE_EQ((heart.yMin + heart.yMax) / 2, 100);
  EXPECT_EQ(heart.width(), 32);
  app.frames(1);
  // No pool on this map: the battle that follows has no enemies and is won at once.
  app.tap(384, 288);
  app.advance(520);
  ASSERT_EQ(platform::currentSceneName(), "battleScene");
  EXPECT_TRUE(app.printed("the map has no enemy groups"));
  app.frames(1);
  ASSERT_TRUE(bs::battle());
  EXPECT_FALSE(BattleInspect::enemies(*bs::battle()));
  EXPECT_EQ(BattleInspect::hearts(*bs::battle()), 0);
}

}  // namespace
