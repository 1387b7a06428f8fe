/*
 * Drives simulated touches through the platform and checks which display objects hear them, and in
 * what order. A touch is a began, then moves, then an ended or cancelled, and only one can be
 * under way at a time. At each step the objects under the point are asked from front to back until
 * one handles it, unless an object has taken the focus, which then receives the rest. Most tests
 * use the harness helpers; the last one pushes raw SDL events to tell pointers apart.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input.hpp"
#include "support/harness.hpp"

using namespace platform;

namespace {
// One log is shared by several objects, so it shows the order between them. The listeners keep a
// pointer to the recorder, which must therefore outlive any dispatch to them.
struct Recorder {
  std::vector<std::string> log;
  // Records "name:phase" and returns `handled`.
  void listen(const DisplayObjectPtr& o, const std::string& name, bool handled) {
    o->addEventListener("touch", [this, name, handled](Event& e) {
      log.push_back(name + ":" + e.phase);
      return handled;
    });
  }
};

class Input : public ::testing::Test {
 protected:
  harness::Platform p;
  Recorder rec;
};
}  // namespace

TEST_F(Input, TopMostFirstAndHandledStops) {
  auto bottom = newRect(nullptr, 0, 0, 100, 100);
  auto group = newGroup();
  auto middle = newRect(group, 10, 10, 50, 50);
  auto top = newRect(nullptr, 20, 20, 10, 10);
  rec.listen(bottom, "bottom", false);
  rec.listen(group, "group", false);
  rec.listen(middle, "middle", false);
  rec.listen(top, "top", false);
  // The point lies in all three rectangles. The one added last is in front and comes first, and
  // the group hears the touch after its child, though it has no area of its own.
  p.began(25, 25);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"top:began", "middle:began", "group:began", "bottom:began"}));
  // The touch has to end before the next began, which would otherwise be ignored as a second
  // pointer.
  p.ended(25, 25);
  rec.log.clear();
  top->removeEventListeners("touch");
  rec.listen(top, "top", true);
  p.began(25, 25);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"top:began"}));
  p.ended(25, 25);
  rec.log.clear();
  // Hidden objects are skipped unless hit-testable; empty groups are never hit.
  top->visible = false;
  middle->visible = false;
  // Both are hidden now, so the log shows the difference this flag makes: middle is still hit and
  // top is not.
  middle->hitTestable = true;
  newGroup()->addEventListener("touch", [&](Event&) { rec.log.push_back("empty"); return false; });
  p.began(25, 25);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"middle:began", "group:began", "bottom:began"}));
}

TEST_F(Input, ObjectsScaledToNothingAreNotHit) {
  auto below = newRect(nullptr, 0, 0, 480, 320);
  rec.listen(below, "below", true);
  auto flat = newRect(nullptr, 100, 100, 100, 100);
  rec.listen(flat, "flat", true);
  auto g = newGroup();
  auto inner = newRect(g, 0, 0, 100, 100);
  rec.listen(inner, "inner", true);
  // A zero scale cannot be inverted, so a tap has no matching local point. Both the object itself
  // and a child of such a group must count as missed, leaving the touch to the rectangle below.
  flat->xScale = 0;
  g->yScale = 0;
  p.tap(50, 50);    // where an unscaled group child would lie
  p.tap(150, 150);  // the flat rectangle's unscaled box
  EXPECT_EQ(rec.log, (std::vector<std::string>{"below:began", "below:ended", "below:began", "below:ended"}));
}

TEST_F(Input, HitTestFollowsTheTransform) {
  auto g = newGroup();
  g->x = 100, g->y = 100, g->rotation = -90;
  auto bar = newRect(g, 0, 0, 50, 8);
  rec.listen(bar, "bar", true);
  // The turned bar covers x 100 to 108 and y 50 to 100. This tap maps back to local (40, 4),
  // inside 50 x 8; the next one maps to (-4, 30), outside.
  p.tap(104, 60);   // inside: up from the group origin
  p.tap(130, 104);  // where it would lie unrotated
  EXPECT_EQ(rec.log, (std::vector<std::string>{"bar:began", "bar:ended"}));
}

TEST_F(Input, HitTestFollowsTheReferencePoint) {
  auto g = newGroup();
  g->referenceX = 240, g->referenceY = 160;
  g->xScale = g->yScale = 2;
  auto box = newRect(g, 250, 150, 10, 10);  // drawn at (260..280, 140..160)
  rec.listen(box, "box", true);
  // With the scale about (240, 160), x 255 maps back to 240 + 15 / 2 = 247.5, left of the box,
  // which starts at 250. The second tap maps to (255, 155), its centre.
  p.tap(255, 155);  // where it would lie with the group scaled about its origin or not at all
  p.tap(270, 150);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"box:began", "box:ended"}));
}

TEST_F(Input, FocusTakesTheRestOfTheTouch) {
  auto a = newRect(nullptr, 0, 0, 50, 50);
  auto b = newRect(nullptr, 100, 0, 50, 50);
  a->addEventListener("touch", [&](Event& e) {
    rec.log.push_back("a:" + e.phase);
    if (e.phase == "began") setFocus(a);
    return true;
  });
  rec.listen(b, "b", true);
  p.began(10, 10);
  // This point lies over b, but a took the focus at began and keeps the stream until the touch
  // ends.
  p.moved(120, 10);
  p.ended(120, 10);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
  EXPECT_EQ(focus(), nullptr);  // cleared at the end of the touch
  rec.log.clear();
  p.tap(120, 10);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"b:began", "b:ended"}));
}

TEST_F(Input, RemovingTheFocusedObjectFreesTheTouchStream) {
  auto under = newRect(nullptr, 0, 0, 100, 100);
  auto stackGroup = newGroup();
  auto unit = newRect(stackGroup, 0, 0, 50, 50);
  rec.listen(under, "under", true);
  unit->addEventListener("touch", [&](Event& e) {
    rec.log.push_back("unit:" + e.phase);
    if (e.phase == "began") setFocus(unit);
    return true;
  });
  p.began(10, 10);
  EXPECT_TRUE(isFocused(unit.get()));
  // Removing the group removes the unit with it, which gives up the focus without a cancelled
  // event. The touch itself goes on, so its next steps are hit-tested again and reach the
  // rectangle underneath.
  stackGroup->removeSelf();  // the stack dies while touched
  EXPECT_EQ(focus(), nullptr);
  p.moved(12, 12);
  p.ended(12, 12);
  p.tap(10, 10);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"unit:began", "under:moved", "under:ended", "under:began",
                                               "under:ended"}));
}

TEST_F(Input, FocusClearsWhenTheObjectStopsListening) {
  auto a = newRect(nullptr, 0, 0, 50, 50);
  ListenerToken tok = a->addEventListener("touch", [&](Event& e) {
    if (e.phase == "began") setFocus(a);
    return true;
  });
  p.began(10, 10);
  ASSERT_TRUE(isFocused(a.get()));
  // This was the only touch listener on the object. Without one it could not react to the stream,
  // so it must not go on holding it.
  a->removeEventListener(tok);
  EXPECT_EQ(focus(), nullptr);
  p.ended(10, 10);
}

TEST_F(Input, OneTouchAtATimeAndTaps) {
  auto a = newRect(nullptr, 0, 0, 50, 50);
  rec.listen(a, "a", true);
  int taps = 0;
  a->addEventListener("tap", [&](Event& e) { taps += e.numTaps; return true; });
  p.began(10, 10);
  p.began(20, 20);  // a second finger is ignored
  // The lift is one unit away from the start and still counts as a tap; the drag below covers 40
  // units each way and does not.
  p.ended(11, 11);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"a:began", "a:ended"}));
  EXPECT_EQ(taps, 1);
  p.drag(5, 5, 45, 45);  // moved too far: no tap
  EXPECT_EQ(taps, 1);
  p.ended(5, 5);  // no touch under way: nothing
  // The drag adds six entries to the first two, and the ended without a touch adds none.
  EXPECT_EQ(rec.log.size(), 2u + 6u);
}

TEST_F(Input, BlockedInputReachesNothingAndCancelsTheFocus) {
  auto a = newRect(nullptr, 0, 0, 50, 50);
  a->addEventListener("touch", [&](Event& e) {
    rec.log.push_back("a:" + e.phase);
    if (e.phase == "began") setFocus(a);
    return true;
  });
  p.began(10, 10);
  // Blocking in the middle of a touch leaves the focused object with a single cancelled, so it can
  // put its state back. The move, the lift and the whole tap that follow are dropped, and after
  // unblocking a new touch starts normally.
  setInputBlocked(true);
  p.moved(11, 11);
  p.ended(11, 11);
  p.tap(10, 10);
  setInputBlocked(false);
  p.tap(10, 10);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"a:began", "a:cancelled", "a:began", "a:ended"}));
}

TEST_F(Input, ListenerRemovingItsOwnParentDuringATouch) {
  auto view = newGroup();
  auto slot = newRect(view, 0, 0, 50, 50);
  auto below = newRect(nullptr, 0, 0, 10, 10);
  // Made last, this rectangle would be in front; at the back it is asked after the slot, once the
  // slot's listener has run.
  below->toBack();
  rec.listen(below, "below", false);
  slot->addEventListener("touch", [&](Event&) {
    rec.log.push_back("slot");
    view->removeSelf();
    // The last handle the test holds on the group goes while its child is being notified. The walk
    // over the hit objects must survive that and still reach the rectangle below.
    view.reset();
    return false;
  });
  p.began(5, 5);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"slot", "below:began"}));
  p.ended(5, 5);
}

TEST_F(Input, TouchBlockerCoversEverythingBelowIt) {
  auto below = newRect(nullptr, 0, 0, 480, 320);
  rec.listen(below, "below", false);
  // The blocker stops touches for what was there before it, so the order of creation matters here:
  // "below" hears nothing until the blocker is removed.
  auto blocker = newTouchBlocker();
  auto overlay = newRect(nullptr, 40, 20, 100, 100);  // made after it: above it
  rec.listen(overlay, "overlay", true);
  p.tap(50, 30);
  p.tap(300, 200);
  p.tap(5, -10);  // the letterbox strip is covered too
  EXPECT_EQ(rec.log, (std::vector<std::string>{"overlay:began", "overlay:ended"}));
  blocker->removeSelf();
  p.tap(300, 200);
  EXPECT_EQ(rec.log.back(), "below:ended");
}

TEST_F(Input, CancelEndsTheTouchAtItsLastPoint) {
  auto a = newRect(nullptr, 0, 0, 50, 50);
  a->addEventListener("touch", [&](Event& e) {
    rec.log.push_back("a:" + e.phase + "@" + std::to_string(int(e.x)));
    return true;
  });
  p.began(10, 10);
  p.moved(30, 10);
  // The cancelled event carries the last moved point, 30, not the starting 10. The object never
  // took the focus, so it is reached without it.
  cancelTouch();
  EXPECT_FALSE(touchActive());
  cancelTouch();  // nothing under way: nothing
  EXPECT_EQ(rec.log, (std::vector<std::string>{"a:began@10", "a:moved@30", "a:cancelled@30"}));
}

// A second finger (or the mouse) while one finger is down reaches nothing, and its lift does not
// end the first finger's touch.
TEST_F(Input, OnlyThePointerThatBeganMovesAndEndsTheTouch) {
  auto r = newRect(nullptr, 0, 0, 480, 320);
  rec.listen(r, "r", true);
  // Goes through the SDL queue because the pointer's identity matters here. SDL gives finger
  // positions as fractions of the window from 0 to 1, while mouse positions are in window units.
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.touchId = 7;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    SDL_PushEvent(&ev);
  };
  auto mouse = [](Uint32 type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = x;
    ev.button.y = y;
    SDL_PushEvent(&ev);
  };
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
  // Pushed events only wait in the queue; a frame has to run before the platform sees them.
  p.frames(1);
  finger(SDL_FINGERDOWN, 2, 0.75f, 0.5f);
  finger(SDL_FINGERMOTION, 2, 0.8f, 0.5f);
  finger(SDL_FINGERUP, 2, 0.8f, 0.5f);
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  mouse(SDL_MOUSEBUTTONUP, 10, 10);
  p.frames(1);
  // The second finger and the mouse have both been pressed and lifted by now, and neither may end
  // the first finger's touch.
  EXPECT_TRUE(touchActive());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"r:began"}));
  finger(SDL_FINGERMOTION, 1, 0.3f, 0.5f);
  finger(SDL_FINGERUP, 1, 0.3f, 0.5f);
  p.frames(1);
  EXPECT_FALSE(touchActive());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"r:began", "r:moved", "r:ended"}));
  // The mouse alone works as before.
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  mouse(SDL_MOUSEBUTTONUP, 10, 10);
  p.frames(1);
  // Three entries from the finger plus a began and an ended from the mouse.
  EXPECT_EQ(rec.log.size(), 5u);
}
