/*
 * Drives buttons, steppers, tab bars, scroll views and table views with injected touches and
 * checks what they report and show. Widget callbacks append to string logs, so a test compares
 * both the number of calls and their order. Touches take effect when they are sent, while pixel
 * checks need a frame drawn first. The fixtures share one base that owns the platform, and the
 * larger ones build their widgets in the constructor.
 */
#include "platform/widgets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.hpp"
#include "support/harness.hpp"

namespace {

using platform::Event;

// As a base member, p is built before a derived fixture makes its widgets and destroyed after that
// fixture's own members, so handles such as view and list are released before the platform shuts
// down.
struct WidgetsFixture : ::testing::Test {
  harness::Platform p;
};

// The button covers x 192 to 288 and y 195 to 227, which decides which touches below hit it. Its
// handlers keep a reference to log, so the log must outlive the button.
platform::ButtonOptions blueButton(std::vector<std::string>& log) {
  platform::ButtonOptions o;
  o.left = 192;
  o.top = 195;
  o.width = 96;
  o.height = 32;
  o.label = "Play Now";
  o.labelColor = platform::rgb255(255, 255, 255);
  o.labelOverColor = platform::rgb255(128, 128, 128);
  o.onPress = [&log](Event&) { return log.push_back("press"), true; };
  o.onRelease = [&log](Event&) { return log.push_back("release"), true; };
  return o;
}

TEST_F(WidgetsFixture, ButtonKeepsEveryPhaseOfItsTouchesFromTheGroupBelow) {
  std::vector<std::string> log;
  int parentTouches = 0;
  // Like a unit stack: a group that takes the focus on every touch it sees.
  auto stack = platform::newGroup();
  // The button is a child of this group, so any phase it failed to consume would be counted here.
  stack->addEventListener("touch", [&](Event&) { return ++parentTouches, true; });
  auto btn = platform::newButton(blueButton(log), stack);

  p.began(200, 200);
  EXPECT_TRUE(btn->isPressed());
  EXPECT_EQ(harness::findText("Play Now")->fill, platform::rgb255(128, 128, 128));
  p.moved(205, 205);
  p.ended(205, 205);
  EXPECT_EQ(log, (std::vector<std::string>{"press", "release"}));
  EXPECT_EQ(parentTouches, 0);
  EXPECT_EQ(harness::findText("Play Now")->fill, platform::rgb255(255, 255, 255));

  // Slid off before the end: the pressed look goes and no release follows.
  log.clear();
  p.began(200, 200);
  // The label colour goes back at this move, before the touch ends, because (400, 40) is outside
  // the button.
  p.moved(400, 40);
  EXPECT_EQ(harness::findText("Play Now")->fill, platform::rgb255(255, 255, 255));
  p.ended(400, 40);
  EXPECT_EQ(log, (std::vector<std::string>{"press"}));
  EXPECT_EQ(parentTouches, 0);
}

TEST_F(WidgetsFixture, ButtonPressCancelledByAScreenChangeSendsNoRelease) {
  std::vector<std::string> log;
  auto btn = platform::newButton(blueButton(log));
  p.began(200, 200);
  platform::setInputBlocked(true);  // what a scene change does to the touch under way
  EXPECT_FALSE(btn->isPressed());
  EXPECT_EQ(harness::findText("Play Now")->fill, platform::kWhite);
  // The end falls on the button but comes while input is blocked, after the press was already
  // dropped, so the log holds the press alone.
  p.ended(200, 200);
  platform::setInputBlocked(false);
  EXPECT_EQ(log, (std::vector<std::string>{"press"}));
}

TEST_F(WidgetsFixture, ButtonRemovedInItsOwnReleaseCall) {
  std::vector<std::string> log;
  auto opts = blueButton(log);
  // Declared before the button exists so the release handler can capture it by reference; it is
  // filled by newButton below.
  platform::ButtonPtr btn;
  opts.onRelease = [&](Event&) {
    log.push_back("release");
    btn->removeSelf();
    btn.reset();  // the last owner goes inside the call
    return true;
  };
  btn = platform::newButton(opts);
  // Watches the button without owning it. Expiry after the tap shows that neither the stage nor
  // the touch handling still holds a reference.
  std::weak_ptr<platform::Button> weak = btn;
  p.tap(240, 210);
  EXPECT_EQ(log, (std::vector<std::string>{"press", "release"}));
  EXPECT_TRUE(weak.expired());
  p.tap(240, 210);  // nothing there any more
  EXPECT_EQ(log.size(), 2u);
  // The removed button must not stay behind as the focus, or later touches would still be directed
  // at it.
  EXPECT_FALSE(platform::focus());
}

TEST_F(WidgetsFixture, ButtonAnchorAndPositionChangeAfterCreation) {
  std::vector<std::string> log;
  auto opts = blueButton(log);
  opts.left = opts.top = 0;
  auto btn = platform::newButton(opts);
  btn->setAnchor(0.5, 0.5);
  btn->x = -1000;
  btn->y = -1000;
  // (48, 16) is the middle of the place where the button was created; after the move a tap there
  // must miss.
  p.tap(48, 16);
  EXPECT_TRUE(log.empty());
  btn->x = 416;  // centred at (416, 198)
  btn->y = 198;
  auto b = btn->contentBounds();
  // Half the size is taken off the centre: 416 - 48 = 368 and 198 - 16 = 182. The tap at (370,
  // 184) then lands just inside that corner.
  EXPECT_DOUBLE_EQ(b.xMin, 368);
  EXPECT_DOUBLE_EQ(b.yMin, 182);
  EXPECT_DOUBLE_EQ(b.width(), 96);
  p.tap(370, 184);
  EXPECT_EQ(log, (std::vector<std::string>{"press", "release"}));
}

TEST_F(WidgetsFixture, StepperSendsOnlyWhenTheValueChanges) {
  std::vector<std::string> log;
  platform::StepperOptions o;
  o.left = 120;
  o.top = 200;
  o.maximumValue = 2;
  o.onPress = [&](Event& e) {
    return log.push_back(e.phase + " " + platform::fmtNum(e.number("value"))), true;
  };
  auto st = platform::newStepper(o);
  st->setAnchor(0.5, 0.5);  // now centred at (120, 200)
  // With the centre on x 120, a point 25 to either side falls in the minus or the plus half.
  const double minusX = 120 - 25, plusX = 120 + 25;
  p.tap(minusX, 200);  // at the minimum
  // The third tap finds the value at its maximum of 2 and reports nothing, so five taps in all
  // leave three log entries.
  for (int i = 0; i < 3; ++i) p.tap(plusX, 200);
  p.tap(minusX, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"increment 1", "increment 2", "decrement 1"}));
  EXPECT_EQ(st->value(), 1);
  // A value set from code is clamped to the range too: 9 becomes 2.
  st->setValue(9);
  EXPECT_EQ(st->value(), 2);
}

TEST_F(WidgetsFixture, TabPressedTwiceCallsItsPressBothTimes) {
  std::vector<std::string> log;
  platform::TabBarOptions o;
  o.top = 192;
  o.width = 480;
  o.height = 128;
  o.tabSelectedFrameWidth = o.tabSelectedFrameHeight = 192;
  for (const char* name : {"Humans", "Imps", "Golems"}) {
    platform::TabOptions t;
    t.label = name;
    t.width = t.height = 64;
    t.fontSize = 12;
    t.selected = std::string(name) == "Imps";
    // The name is captured by value because the loop variable changes; the literal it points to
    // lives as long as the program. The index sent to the handler counts from 1.
    t.onPress = [&log, name](Event& e) {
      return log.push_back(name + platform::fmtNum(e.number("index"))), true;
    };
    o.buttons.push_back(t);
  }
  auto bar = platform::newTabBar(o);
  EXPECT_EQ(bar->selectedIndex(), 2);
  EXPECT_TRUE(log.empty());  // selected at creation: no press
  EXPECT_EQ(harness::findText("Imps")->fill, platform::kWhite);
  EXPECT_EQ(harness::findText("Golems")->fill, platform::kBlack);

  // The third segment runs from x 320 to 480.
  p.tap(400, 240);
  p.tap(400, 240);
  // The second tap changes no selection, yet it calls the handler again.
  EXPECT_EQ(log, (std::vector<std::string>{"Golems3", "Golems3"}));
  EXPECT_EQ(bar->selectedIndex(), 3);
  EXPECT_EQ(harness::findText("Golems")->fill, platform::kWhite);
  EXPECT_EQ(harness::findText("Imps")->fill, platform::kBlack);
}

// A strip of 11 reserve slots, wider than its view.
struct StripFixture : WidgetsFixture {
  std::vector<std::string> scrollLog;
  int slotTouches = 0;
  platform::ScrollViewPtr view;
  StripFixture() {
    // Made before the view and so drawn under it; its blue shows wherever the view clips its
    // content.
    auto bg = platform::newRect(nullptr, 0, 0, 480, 320);
    bg->fill = platform::rgb255(0, 114, 188);
    platform::ScrollOptions o;
    o.left = -20;
    o.top = 212;
    o.width = 480;
    o.height = 68;
    o.topPadding = o.bottomPadding = 10;
    o.verticalScrollDisabled = true;
    o.hideBackground = true;
    o.isBounceEnabled = false;
    // Records the direction of events that report a limit and ignores plain scrolling.
    o.listener = [this](Event& e) {
      if (e.flag("limitReached")) scrollLog.push_back(e.text("direction"));
      return true;
    };
    view = platform::newScrollView(o);
    for (int i = 0; i < 11; ++i) {
      // In content coordinates. The view's left of -20 puts the first slot at x 28 to 92.32 on
      // screen, and the last ends at 755.52 in the content, far beyond the 480 wide view.
      auto slot = platform::newRoundedRect(nullptr, i * 64.32 + 48, -8, 64.32, 64, 16);
      slot->fill = platform::rgb255(255, 209, 15);
      slot->addEventListener("touch", [this](Event&) { return ++slotTouches, true; });
      view->insert(slot);
    }
  }
};

TEST_F(StripFixture, ScrollViewClipsItsContentAndScrollsOneWay) {
  p.frames(1);
  // The last slots lie beyond the view's right edge (460): not drawn there, not touchable.
  EXPECT_EQ(p.pixel(470, 250), (platform::Pixel{0, 114, 188, 255}));
  // x 60 is inside the first slot, whose red is 255 where the background has 0.
  EXPECT_EQ(p.pixel(60, 250).r, 255);
  p.tap(470, 250);
  EXPECT_EQ(slotTouches, 0);
  // The padding puts the first slot 10 below the view's top.
  EXPECT_DOUBLE_EQ(view->scrollPosition().y, 10);

  // A drag from the gap at the left of the content scrolls left and stays level.
  p.drag(10, 230, -190, 300, 8);
  EXPECT_DOUBLE_EQ(view->scrollPosition().x, -200);
  EXPECT_DOUBLE_EQ(view->scrollPosition().y, 10);
  EXPECT_EQ(slotTouches, 0);
  EXPECT_TRUE(scrollLog.empty());
}

TEST_F(StripFixture, ScrollLimitIsReportedOncePerDrag) {
  // All six moves pull past the limit, but the drag adds one entry. With bouncing off, the
  // position stays at 0.
  p.drag(10, 230, 200, 230, 6);  // pulls right at the left end
  EXPECT_EQ(scrollLog, (std::vector<std::string>{"right"}));
  EXPECT_DOUBLE_EQ(view->scrollPosition().x, 0);
  p.drag(10, 230, 200, 230, 6);
  EXPECT_EQ(scrollLog.size(), 2u);
}

TEST_F(StripFixture, SlotHandsItsDragToTheView) {
  auto slot = view->content()->child(0);
  // Drops the fixture's counting listener, leaving the one below as the slot's sole handler.
  slot->removeAllEventListeners();
  int cancelled = 0;
  slot->addEventListener("touch", [&](Event& e) {
    if (e.phase == "began") platform::setFocus(slot);
    // Passing the touch on to the view makes the slot receive "cancelled". The remaining moves go
    // to the view, so the slot sees that phase once.
    if (e.phase == "moved") view->takeFocus(e);
    if (e.phase == "cancelled") ++cancelled;
    return true;
  });
  p.drag(80, 240, 20, 240, 4);
  EXPECT_EQ(cancelled, 1);
  EXPECT_LT(view->scrollPosition().x, 0);
}

struct ShopRows : WidgetsFixture {
  std::vector<std::string> log, touches;
  platform::TableViewPtr list;
  ShopRows() {
    platform::TableViewOptions o;
    o.top = 20;
    o.width = 320;
    o.height = 160;  // three rows of 48 and a part of the fourth
    o.noLines = false;
    // The default anchor is written into the log to show when a row was rendered: 0.5 while the
    // constructor is inserting rows, 0 after it has put the anchor back.
    o.onRowRender = [this](platform::RowEvent& r) {
      log.push_back("render " + platform::fmtNum(r.index) + " " + platform::fmtNum(r.contentWidth) + "x" +
                    platform::fmtNum(r.contentHeight) + " anchor " +
                    platform::fmtNum(platform::defaultAnchor().x));
      return true;
    };
    o.onRowUpdate = [this](platform::RowEvent& r) {
      return log.push_back("update " + platform::fmtNum(r.index)), true;
    };
    o.onRowTouch = [this](platform::RowEvent& r) {
      return touches.push_back(r.phase + " " + platform::fmtNum(r.index)), true;
    };
    platform::setDefaultAnchor(0.5, 0.5);
    list = platform::newTableView(o);
    platform::RowOptions row;
    row.rowHeight = 48;
    row.rowColor = platform::kWhite;
    row.rowOverColor = platform::rgbF(0, 175 / 255.0, 250 / 255.0);
    for (int i = 0; i < 6; ++i) list->insertRow(row);
    platform::setDefaultAnchor(0, 0);
  }
};

TEST_F(ShopRows, VisibleRowsRenderInsideInsertRowAndOthersWhenScrolledTo) {
  // Row 4 begins at 144, inside the height of 160, and is rendered; row 5 begins at 192 and has to
  // wait.
  EXPECT_EQ(log, (std::vector<std::string>{"render 1 320x48 anchor 0.5", "render 2 320x48 anchor 0.5",
                                           "render 3 320x48 anchor 0.5", "render 4 320x48 anchor 0.5"}));
  EXPECT_FALSE(list->row(5)->visible);
  log.clear();
  // The view now shows content from 100 to 260, while row 2 ends at 96 and row 6 begins at 240.
  p.drag(100, 170, 100, 70, 5);  // up by 100: rows 1 and 2 leave, 5 and 6 arrive
  EXPECT_EQ(log, (std::vector<std::string>{"render 5 320x48 anchor 0", "render 6 320x48 anchor 0"}));
  EXPECT_FALSE(list->row(1)->visible);
  log.clear();
  // Pulls down by 200 against a scroll of 100. Row 2 comes into view before row 1, and both get an
  // update because they were rendered before.
  p.drag(100, 60, 100, 260, 5);                                        // back to the top, and no further
  EXPECT_EQ(log, (std::vector<std::string>{"update 2", "update 1"}));  // one by one as they come back
  EXPECT_DOUBLE_EQ(list->scrollPosition().y, 0);
}

TEST_F(ShopRows, PressOnARowShowsTheOverColourUntilRelease) {
  // The list starts at y 20 and rows are 48 high, so this is 10 into row 2.
  p.began(100, 20 + 48 + 10);
  EXPECT_EQ(touches.back(), "press 2");
  p.frames(1);
  EXPECT_EQ(p.pixel(300, 80), (platform::Pixel{0, 175, 250, 255}));
  p.ended(100, 20 + 48 + 10);
  EXPECT_EQ(touches.back(), "release 2");
  p.frames(1);
  EXPECT_EQ(p.pixel(300, 80), (platform::Pixel{255, 255, 255, 255}));
  // A press that turns into a drag is cancelled.
  p.drag(100, 100, 100, 60, 4);
  EXPECT_EQ(touches.back(), "cancelled 2");
}

TEST_F(ShopRows, FlingSlowsByFrictionAndStopsAtTheEnd) {
  p.began(100, 170);
  // The finger travels 110 in all, but the bottom limit lies 288 - 160 = 128 away, so the last 18
  // must come from the fling after release.
  for (int i = 1; i <= 3; ++i) p.moved(100, 170 - 30 * i);  // three moves in one frame
  p.frames(1);
  p.moved(100, 60);
  p.ended(100, 60);
  p.advance(3000);
  EXPECT_FALSE(list->isMoving());
  EXPECT_DOUBLE_EQ(list->scrollPosition().y, 160 - 6 * 48.0);  // at the bottom limit
}

}  // namespace
