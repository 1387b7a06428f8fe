/*
 * Exercises scene changes, fades and modal overlays by recording the events each scene receives
 * and comparing them, in order, with an expected list. Scenes are registered through a fixture
 * that writes into one shared log; a test issues a request, steps the harness clock frame by
 * frame, then drains the log and checks it. Touch counters, pixels and view state show what the
 * player would see and reach meanwhile. The scene registry is reached through free functions and
 * outlives a single test, so the fixture resets it on both sides. Expected frame numbers all rest
 * on a step of 1000/30 ms.
 */
#include "platform/scenes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace {

using platform::Event;
using platform::gotoScene;
using platform::Scene;

// Registers scenes whose events land in one log as "<scene>:<event>".
struct ScenesFixture : ::testing::Test {
  harness::Platform p;
  std::vector<std::string> log;

  // The reset happens in the body, after the harness member has been built. The destructor's reset
  // likewise runs before the log and the harness are destroyed, while the pointers to this fixture
  // held by the listeners still point at live members.
  ScenesFixture() { platform::resetScenes(); }
  ~ScenesFixture() override { platform::resetScenes(); }

  // The outer function is the scene's load step and logs on its own, which lets tests tell a first
  // load from a later create. The optional callback runs after "create" has been logged, so
  // anything it triggers appears behind that entry.
  void add(const std::string& name, std::function<void(Scene&, Event&)> onCreate = nullptr) {
    platform::registerScene(name, [this, name, onCreate](Scene& s) {
      log.push_back(name + ":load");
      for (const char* ev : {"create", "willEnter", "enter", "exit", "destroy", "overlayEnded"}) {
        std::string evName = ev;
        s.addEventListener(evName, [this, name, evName, &s, onCreate](Event& e) {
          log.push_back(name + ":" + evName);
          if (evName == "create" && onCreate) onCreate(s, e);
          // Exchanging the token for 0 marks the frame listener as gone, so a second exit without
          // a create in between removes nothing. The hooks are looked up when the event fires, so
          // they may be added after the scene was registered.
          if (evName == "exit")
            for (auto& [scene, token] : exitHooks)
              if (scene == name && *token) platform::runtimeEvents().removeEventListener(std::exchange(*token, 0));
          return false;
        });
      }
    });
  }
  void addRunning(const std::string& name);
  // Stops the frame listener of a running scene at its exit.
  std::vector<std::pair<std::string, std::shared_ptr<platform::ListenerToken>>> exitHooks;
  // Returns the entries and leaves the log empty, so each expectation covers only what happened
  // since the previous call. Calling it without using the result discards setup events.
  std::vector<std::string> take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

// A full-screen rectangle of one colour in the scene's view.
void paint(Scene& s, platform::Color c) {
  auto r = platform::newRect(s.view(), 0, 0, 480, 320);
  r->fill = c;
}

// A scene that also runs every frame from its create to its exit, as the world and the battle do.
void ScenesFixture::addRunning(const std::string& name) {
  // The token is shared because the create callback writes it and the exit hook reads it later,
  // through separate copies of the pointer. Each create stores a new registration, so the pair
  // also works when a scene is visited repeatedly.
  auto token = std::make_shared<platform::ListenerToken>(0);
  add(name, [this, name, token](Scene&, Event&) {
    *token = platform::runtimeEvents().addEventListener("enterFrame", [this, name](Event&) {
      log.push_back(name + ":frame");
      return false;
    });
  });
  exitHooks.push_back({name, token});
}

TEST_F(ScenesFixture, TheSceneBeingLeftRunsUntilTheBlackMidpointAndEnterComesLast) {
  // Frames are 1000/30 ms: the middle falls in the first frame that reaches half the time.
  struct Case {
    const char* effect;
    double time;
    // For 500 ms the half is 250 ms: 7 frames give 233 ms and 8 give 267 ms, so the middle is
    // frame 8 and the end frame 15. For 1000 ms, frame 15 lands exactly on the half. Without an
    // effect the time is ignored and everything happens inside the request.
    int middle, end;  // frames after the request; 0: at the request
  } cases[] = {{"fade", 500, 8, 15}, {"fade", 1000, 15, 30}, {"", 500, 0, 0}};
  platform::setPurgeOnSceneChange(true);
  addRunning("a");
  addRunning("b");
  // Visiting "b" first gets its load step out of the way. That of "a" runs in the first pass of
  // the loop and is thrown away by the take() there, so the expected lists below need no load
  // entries.
  gotoScene("b");
  EXPECT_EQ(take(), (Log{"b:load", "b:create", "b:willEnter", "b:enter"}));
  // From here on no load step runs again: purging keeps the modules' listeners.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(c.time));
    ASSERT_TRUE(gotoScene("a"));
    p.frames(1);
    take();
    ASSERT_TRUE(platform::getScene("a")->view());
    // Kept from before the change, because the scene no longer has this view once purging has
    // destroyed it.
    auto oldView = platform::getScene("a")->view();
    ASSERT_TRUE(gotoScene("b", {c.effect, c.time, {}}));
    const Log middle{"a:exit", "a:destroy", "b:create", "b:willEnter"};
    if (c.middle == 0) {
      Log all = middle;
      all.push_back("b:enter");
      EXPECT_EQ(take(), all);
      EXPECT_FALSE(platform::sceneTransitionRunning());
      EXPECT_FALSE(platform::inputBlocked());
      p.frames(2);
      // Two entries from "b" alone also prove that the exit hook stopped the frame listener of
      // "a".
      EXPECT_EQ(take(), (Log{"b:frame", "b:frame"}));
      continue;
    }
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(platform::currentSceneName(), "a");
    double lastAlpha = -1;
    // Runs two frames beyond the end to catch a late second enter, a cover left behind or input
    // that stays blocked.
    for (int f = 1; f <= c.end + 2; ++f) {
      p.frames(1);
      SCOPED_TRACE("frame " + std::to_string(f));
      Log want;
      if (f < c.middle) {
        want = {"a:frame"};
      } else if (f == c.middle) {
        // The old scene still gets its frame before it exits. The new scene's frame listener,
        // added in this same frame, first runs in the next one, so no "b:frame" belongs here.
        want = {"a:frame"};
        want.insert(want.end(), middle.begin(), middle.end());
      } else if (f == c.end) {
        want = {"b:enter", "b:frame"};
      } else {
        want = {"b:frame"};
      }
      EXPECT_EQ(take(), want);
      EXPECT_EQ(platform::currentSceneName(), f < c.middle ? "a" : "b");
      EXPECT_EQ(oldView->removed(), f >= c.middle);
      EXPECT_EQ(platform::inputBlocked(), f < c.end);
      EXPECT_EQ(platform::sceneTransitionRunning(), f < c.end);
      // The cover darkens over the old scene, is black at the middle and clears over the new.
      auto cover = harness::findAll([](const platform::DisplayObject& o) { return o.name == "sceneFade"; });
      ASSERT_EQ(cover.size(), f < c.end ? 1u : 0u);
      if (f >= c.end) continue;
      // Being the last child of the stage puts the cover above both scenes' views, including the
      // view that is added at the middle.
      EXPECT_EQ(platform::stage()->children().back(), cover.front());
      const double alpha = cover.front()->alpha;
      if (f < c.middle) {
        EXPECT_GT(alpha, lastAlpha);
      } else if (f == c.middle) {
        // With a linear fade of 500 ms, frame 8 is 16.7 ms past the middle, which leaves an alpha
        // of about 1 - 16.7/250 = 0.93.
        EXPECT_GT(alpha, 0.9);  // the frame's time is just past the middle
      } else {
        EXPECT_LT(alpha, lastAlpha);
      }
      lastAlpha = alpha;
    }
    EXPECT_EQ(platform::previousSceneName(), "a");
  }
}

// Asking for the scene already shown is a real change, not a no-op: it gets the full exit and
// create sequence and a new view. With 1000 ms the middle is frame 15 and enter comes at frame 30,
// hence the checks one frame before each.
TEST_F(ScenesFixture, ChangeToTheSceneShownEndsTheOldVisitAtTheMiddle) {
  int made = 0;
  add("world", [&](Scene&, Event&) { ++made; });
  platform::setPurgeOnSceneChange(true);
  gotoScene("world");
  auto first = platform::getScene("world")->view();
  take();
  ASSERT_TRUE(gotoScene("world", {"fade", 1000, {}}));
  EXPECT_TRUE(take().empty());
  p.frames(14);  // 467 ms
  EXPECT_TRUE(take().empty());
  EXPECT_FALSE(first->removed());
  p.frames(1);
  EXPECT_EQ(take(), (Log{"world:exit", "world:destroy", "world:create", "world:willEnter"}));
  EXPECT_TRUE(first->removed());
  EXPECT_NE(platform::getScene("world")->view(), first);
  EXPECT_EQ(made, 2);
  p.frames(14);
  EXPECT_TRUE(take().empty());
  p.frames(1);
  EXPECT_EQ(take(), (Log{"world:enter"}));
}

// Input must stay blocked through both halves of the fade. The first tap comes at about 100 ms,
// while "a" is shown; the second comes after the 250 ms middle, when the rectangle of "b" already
// lies under the point. Only the tap after the end may count.
TEST_F(ScenesFixture, RequestsDuringAFadeAreIgnoredAndTouchesReachNothing) {
  int touches = 0;
  add("a");
  add("b", [&](Scene& s, Event&) {
    auto r = platform::newRect(s.view(), 100, 100, 50, 50);
    r->addEventListener("touch", [&](Event&) { return ++touches, true; });
  });
  gotoScene("a");
  ASSERT_TRUE(gotoScene("b", {"fade", 500, {}}));
  take();
  p.clearConsole();
  EXPECT_FALSE(gotoScene("a", {"fade", 500, {}}));
  EXPECT_TRUE(p.printed("ignored"));
  EXPECT_TRUE(take().empty());

  p.frames(3);
  p.tap(120, 120);
  p.advance(300);
  p.tap(120, 120);
  EXPECT_EQ(touches, 0);
  p.advance(200);
  EXPECT_EQ(platform::currentSceneName(), "b");
  p.tap(120, 120);
  EXPECT_EQ(touches, 2);  // began and ended
  EXPECT_TRUE(gotoScene("a"));
}

// Both rectangles cover the same spot, and the change runs at once inside the "ended" handler. The
// tap belonging to that release must not be delivered to the rectangle that has just appeared
// there; a fresh tap must be.
TEST_F(ScenesFixture, ReleaseThatChangesSceneTapsNothingInTheNewOne) {
  int taps = 0;
  add("a", [](Scene& s, Event&) {
    auto r = platform::newRect(s.view(), 100, 100, 50, 50);
    r->addEventListener("touch", [](Event& e) {
      if (e.phase == "ended") gotoScene("b");
      return true;
    });
  });
  add("b", [&](Scene& s, Event&) {
    auto r = platform::newRect(s.view(), 100, 100, 50, 50);
    r->addEventListener("tap", [&](Event&) { return ++taps, true; });
  });
  gotoScene("a");
  p.tap(120, 120);
  EXPECT_EQ(platform::currentSceneName(), "b");
  EXPECT_EQ(taps, 0);
  p.tap(120, 120);
  EXPECT_EQ(taps, 1);
}

TEST_F(ScenesFixture, FadeDarkensTheRunningSceneThenUncoversTheNewOne) {
  platform::RectPtr red;
  add("red", [&](Scene& s, Event&) {
    paint(s, platform::rgb255(200, 0, 0));
    // Covers only the left half, so recolouring it changes the pixel at x = 120 while the one at x
    // = 360 keeps the red painted beneath.
    red = platform::newRect(s.view(), 0, 0, 240, 320);
    red->fill = platform::rgb255(200, 0, 0);
  });
  add("blue", [](Scene& s, Event&) { paint(s, platform::rgb255(0, 0, 200)); });
  platform::setPurgeOnSceneChange(true);
  gotoScene("red");
  p.frames(1);
  ASSERT_EQ(p.pixel(240, 160).r, 200);

  gotoScene("blue", {"fade", 600, {}});
  // The half is 300 ms, so one frame darkens by about 11%: 200 becomes roughly 178. After the
  // second frame about 156 is left, which is why the next bounds are 130.
  p.frames(1);
  auto early = p.pixel(120, 160);
  EXPECT_GT(early.r, 150);  // the old scene, a little darker
  EXPECT_EQ(early.b, 0);
  // It is no still picture: what the old scene changes now shows under the cover.
  red->fill = platform::rgb255(0, 200, 0);
  p.frames(1);
  EXPECT_GT(p.pixel(120, 160).g, 130);
  EXPECT_EQ(p.pixel(120, 160).r, 0);
  EXPECT_GT(p.pixel(360, 160).r, 130);
  // Brings the clock to about 307 ms, where the cover is almost opaque. The next step reaches
  // about 457 ms, roughly half uncovered, so blue is near 104; the last one passes 600 ms and
  // shows the full 200.
  p.advance(240);
  auto dark = p.pixel(240, 160);
  EXPECT_LT(dark.r + dark.b, 40);
  p.advance(150);
  auto rising = p.pixel(240, 160);
  EXPECT_EQ(rising.r, 0);
  EXPECT_GT(rising.b, 30);
  EXPECT_LT(rising.b, 170);
  p.advance(200);
  EXPECT_EQ(p.pixel(240, 160).b, 200);
}

// The name is checked at the request, not at the middle, so a failed call starts no fade and sends
// the shown scene no events.
TEST_F(ScenesFixture, UnregisteredSceneLeavesTheShownOne) {
  add("menu");
  gotoScene("menu");
  take();
  p.clearConsole();
  EXPECT_FALSE(gotoScene("battleScene", {"fade", 500, {}}));
  EXPECT_TRUE(p.printed("ERROR: gotoScene: no scene named \"battleScene\""));
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(platform::currentSceneName(), "menu");
  EXPECT_FALSE(platform::sceneTransitionRunning());
}

// Relies on purging being off unless a test turns it on. The old scene then gets exit but no
// destroy, and its return skips create: the same view object goes back on the stage. Here
// removed() on a view means taken off the stage, not lost for good.
TEST_F(ScenesFixture, WithoutPurgingTheViewIsKeptForTheNextVisit) {
  add("a");
  add("b");
  gotoScene("a");
  auto view = platform::getScene("a")->view();
  gotoScene("b");
  EXPECT_TRUE(view->removed());
  take();
  gotoScene("a");
  EXPECT_EQ(take(), (Log{"b:exit", "a:willEnter", "a:enter"}));
  EXPECT_EQ(platform::getScene("a")->view(), view);
  EXPECT_TRUE(view->isOnStage());
}

// An army menu below a modal overlay that puts its own objects on the stage.
struct OverlayFixture : ScenesFixture {
  int below = 0, stageBelow = 0, overlayOwn = 0;
  double paramSlot = 0;
  bool paramReserve = false;
  platform::DisplayObjectPtr overlayGroup;

  OverlayFixture() {
    platform::setPurgeOnSceneChange(true);
    add("menuScene", [this](Scene& s, Event&) {
      auto r = platform::newRect(s.view(), 0, 0, 480, 320);
      r->addEventListener("touch", [this](Event&) { return ++below, true; });
    });
    add("splitUnitScene", [this](Scene&, Event& e) {
      paramSlot = e.number("slot");
      paramReserve = e.flag("reserveSlot");
      // Purging the overlay's view cannot reach this group, so the scene must remove it itself in
      // the destroy listener below.
      auto g = platform::newGroup();  // on the stage, outside the view
      auto r = platform::newRect(g, 300, 200, 100, 40);
      r->addEventListener("touch", [this](Event&) { return ++overlayOwn, true; });
      overlayGroup = g;
    });
    platform::getScene("splitUnitScene")->addEventListener("destroy", [this](Event&) {
      overlayGroup->removeSelf();
      return false;
    });
    gotoScene("menuScene");
    // A group the menu left on the stage, above the scene views.
    auto left = platform::newRect(nullptr, 0, 0, 100, 100);
    left->addEventListener("touch", [this](Event&) { return ++stageBelow, true; });
    take();
  }
  void show(double fade = 0) {
    platform::OverlayOptions o;
    o.isModal = true;
    o.effect = fade > 0 ? "fade" : "";
    o.time = fade;
    o.params.number("slot", 3).flag("reserveSlot", true);
    // A failed ASSERT here only leaves this helper; the calling test carries on.
    ASSERT_TRUE(platform::showOverlay("splitUnitScene", o));
  }
};

TEST_F(OverlayFixture, ModalOverlayBlocksBelowWhileItsStageObjectsGetTouches) {
  show();
  EXPECT_EQ(take(), (Log{"splitUnitScene:load", "splitUnitScene:create", "splitUnitScene:willEnter",
                         "splitUnitScene:enter"}));
  EXPECT_EQ(paramSlot, 3);
  EXPECT_TRUE(paramReserve);
  EXPECT_EQ(platform::overlayName(), "splitUnitScene");
  // This point lies in both the stage group and the menu's view, so neither may count it. The
  // overlay's own touch adds 2, one for began and one for ended.
  p.tap(50, 50);    // the menu's stage group
  p.tap(200, 100);  // the menu's view
  p.tap(350, 220);  // the overlay's own group on the stage
  EXPECT_EQ(below, 0);
  EXPECT_EQ(stageBelow, 0);
  EXPECT_EQ(overlayOwn, 2);
}

// The scene below is told while the overlay's objects still exist, and destroy follows only then.
// Code reacting to overlayEnded can therefore still read them.
TEST_F(OverlayFixture, HideRunsExitThenOverlayEndedBelowThenDestroy) {
  show();
  take();
  std::string endedName;
  platform::getScene("menuScene")->addEventListener("overlayEnded", [&](Event& e) {
    endedName = e.text("sceneName");
    // The overlay's objects still stand while the scene below rebuilds.
    EXPECT_FALSE(overlayGroup->removed());
    return false;
  });
  platform::hideOverlay();
  EXPECT_EQ(take(), (Log{"splitUnitScene:exit", "menuScene:overlayEnded", "splitUnitScene:destroy"}));
  EXPECT_EQ(endedName, "splitUnitScene");
  EXPECT_FALSE(platform::overlayBlocker());
  EXPECT_EQ(platform::overlayName(), "");
  p.tap(200, 100);
  EXPECT_EQ(below, 2);
  platform::hideOverlay();  // nothing shown: nothing happens
  EXPECT_TRUE(take().empty());
}

TEST_F(OverlayFixture, OverlayFadesInAndEntersAtTheEnd) {
  // An overlay fade has no black middle: create and willEnter come at once with the view at alpha
  // 0, and enter waits until the 200 ms are over.
  show(200);
  EXPECT_EQ(take(), (Log{"splitUnitScene:load", "splitUnitScene:create", "splitUnitScene:willEnter"}));
  auto view = platform::getScene("splitUnitScene")->view();
  EXPECT_EQ(view->alpha, 0);
  EXPECT_FALSE(platform::showOverlay("unitInfoScene"));
  p.advance(210);
  EXPECT_EQ(take(), (Log{"splitUnitScene:enter"}));
  EXPECT_EQ(view->alpha, 1);
}

TEST_F(OverlayFixture, SceneChangeHidesTheOverlayFirst) {
  add("world");
  show();
  take();
  gotoScene("world");
  EXPECT_EQ(take(),
            (Log{"splitUnitScene:exit", "menuScene:overlayEnded", "splitUnitScene:destroy", "menuScene:exit",
                 "menuScene:destroy", "world:load", "world:create", "world:willEnter", "world:enter"}));
  EXPECT_FALSE(platform::overlayBlocker());
}

// The overlay belongs to the old scene's visit, so it closes in frame 8 together with it and
// before the menu's exit. The load step of "world" also waits for that frame, and its enter is
// still to come.
TEST_F(OverlayFixture, AFadingChangeKeepsTheOverlayUpUntilTheMiddle) {
  add("world");
  show();
  take();
  ASSERT_TRUE(gotoScene("world", {"fade", 500, {}}));
  p.frames(7);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(platform::overlayName(), "splitUnitScene");
  EXPECT_FALSE(overlayGroup->removed());
  p.frames(1);
  EXPECT_EQ(take(), (Log{"splitUnitScene:exit", "menuScene:overlayEnded", "splitUnitScene:destroy", "menuScene:exit",
                         "menuScene:destroy", "world:load", "world:create", "world:willEnter"}));
  EXPECT_TRUE(overlayGroup->removed());
  EXPECT_FALSE(platform::overlayBlocker());
}

}  // namespace
