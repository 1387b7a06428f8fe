// The charge bar a stack shows in battle.
#include "game/timebar.hpp"
#include "game/timebar_inspect.hpp"
#include "game_fixture.hpp"

namespace {

using StackTest = GameFixture;

TEST_F(StackTest, TimebarWidths) {
  auto bar = Timebar::create();
  // p is the filled fraction of a 50 wide bar. The top has no cap, so 1.3 gives 65, while -0.4 is
  // held at 0.
  struct Case {
    double p;
    int width;
    bool fullInFront;
  } cases[] = {{0.5, 25, false}, {1.0, 50, true}, {1.3, 65, true}, {0.0, 0, false}, {-0.4, 0, false}};
  for (const auto& c : cases) {
    // One bar takes all the cases in turn, so 0.0 after 1.3 also checks that the full image goes
    // back behind the charging one.
    bar->update(c.p);
    EXPECT_EQ(TimebarInspect::barWidth(*bar), c.width) << c.p;
    EXPECT_EQ(TimebarInspect::fullImage(*bar)->width(), c.width);
    EXPECT_EQ(TimebarInspect::chargingImage(*bar)->width(), c.width);
    const bool fullTop =
        bar->indexOf(TimebarInspect::fullImage(*bar).get()) > bar->indexOf(TimebarInspect::chargingImage(*bar).get());
    EXPECT_EQ(fullTop, c.fullInFront) << c.p;
  }
  EXPECT_EQ(TimebarInspect::fullImage(*bar)->height(), 4);  // the image's own height
}

}  // namespace
