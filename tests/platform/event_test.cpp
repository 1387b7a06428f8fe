/*
 * Pins down the rules of event dispatch, first on a bare EventTarget and then on display objects.
 * Listeners run inside dispatchEvent, in the order they were added, from a list fixed at the
 * start. A removal takes effect at once, an addition from the next dispatch. A display object also
 * stays alive through its own dispatch and hears nothing while it is removed.
 */
#include <gtest/gtest.h>

#include "platform/display.hpp"
#include "platform/event.hpp"

using namespace platform;

TEST(Events, DispatchIsSynchronousOverASnapshot) {
  EventTarget t;
  std::vector<std::string> log;
  ListenerToken second = 0;
  t.addEventListener("go", [&](Event&) {
    log.push_back("first");
    t.removeEventListener(second);  // removed during the dispatch: skipped now
    t.addEventListener("go", [&](Event&) { log.push_back("late"); return false; });  // waits for the next
    return false;
  });
  second = t.addEventListener("go", [&](Event&) { log.push_back("second"); return false; });
  Event e("go");
  t.dispatchEvent(e);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  log.clear();
  // This round adds another "late" listener, but only the one added in the first round runs.
  t.dispatchEvent(e);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(Events, KeyedListenerRegistersOnce) {
  EventTarget t;
  int calls = 0;
  auto fn = [&](Event&) { ++calls; return false; };
  ListenerToken a = t.addEventListener("displayTargets", fn, "target");
  ListenerToken b = t.addEventListener("displayTargets", fn, "target");
  // The key identifies the listener, so the second call hands back the existing token instead of
  // adding a callback.
  EXPECT_EQ(a, b);
  t.addEventListener("other", fn, "target");  // another name is another listener
  Event e("displayTargets");
  t.dispatchEvent(e);
  EXPECT_EQ(calls, 1);
  t.removeEventListener("displayTargets", "target");
  EXPECT_FALSE(t.hasEventListener("displayTargets"));
  EXPECT_TRUE(t.hasEventListener("other"));
  t.dispatchEvent(e);
  EXPECT_EQ(calls, 1);
}

TEST(Events, HandledResultAndFields) {
  EventTarget t;
  t.addEventListener("aiAttack", [](Event& e) { return e.flag("strong"); });
  Event e("aiAttack");
  e.setNumber("damage", 12);
  e.setText("who", "imp");
  // The flag is not set yet and reads as false, which becomes the result of the dispatch.
  EXPECT_FALSE(t.dispatchEvent(e));
  e.setFlag("strong", true);
  EXPECT_TRUE(t.dispatchEvent(e));
  EXPECT_EQ(e.number("damage"), 12);
  EXPECT_EQ(e.text("who"), "imp");
  EXPECT_EQ(e.number("who", -1), -1);  // wrong kind gives the fallback
  EXPECT_EQ(e.object("missing"), nullptr);
}

TEST(Events, ListenerMayDropTheLastReferenceToItsObject) {
  resetStage();
  auto r = newRect(nullptr, 0, 0, 5, 5);
  std::weak_ptr<DisplayObject> weak = r;
  int after = 0;
  r->addEventListener("hit", [&](Event&) {
    r->removeSelf();
    r.reset();  // the last owner goes during the dispatch
    return false;
  });
  r->addEventListener("hit", [&](Event&) { ++after; return false; });
  Event e("hit");
  // The raw pointer owns nothing, so once the listener resets r, only the dispatch can be keeping
  // the object alive.
  DisplayObject* raw = r.get();
  raw->dispatchEvent(e);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(after, 1);  // the snapshot still ran; the object was alive until the end
}

TEST(Events, RemovedObjectGetsNoEvents) {
  resetStage();
  auto g = newGroup();
  auto r = newRect(g, 0, 0, 5, 5);
  int calls = 0;
  r->addEventListener("ping", [&](Event&) { ++calls; return false; });
  Event e("ping");
  r->dispatchEvent(e);
  // Removing the parent silences the child but leaves its listener registered, so inserting it
  // again is enough to revive it.
  g->removeSelf();
  r->dispatchEvent(e);
  EXPECT_EQ(calls, 1);
  stage()->insert(r);  // shown again: listening again
  r->dispatchEvent(e);
  EXPECT_EQ(calls, 2);
  resetStage();
}
