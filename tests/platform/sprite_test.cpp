/*
 * Plays sprites on the fixture sheet through virtual time and checks which frame they show and
 * when their "ended" event comes. The tests make sprites with the fixture, start them, and move
 * the clock by whole frames of 1000/30 ms or by a span of milliseconds. Listeners count the
 * events, and several tests remove or create sprites in the middle of a frame, from inside such a
 * listener. The last test compares two ways of removing children from a group and expects the same
 * end state from both.
 */
#include <gtest/gtest.h>

#include "platform/input.hpp"
#include "platform/sheet.hpp"
#include "sprite_fixture.hpp"
#include "support/harness.hpp"

using namespace platform;

TEST_F(Sprites, StartPausedAndLoopForEver) {
  auto s = make();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->sequence(), "wait");
  EXPECT_EQ(s->width(), 16);
  // Ten frames are 333 ms, and each frame of "wait" lasts 200 ms, so a sprite that was running
  // would have reached its second frame.
  p.frames(10);
  EXPECT_EQ(s->frame(), 1);
  s->play();
  p.frames(6);  // 200 ms: second frame of 400 ms
  EXPECT_EQ(s->sheetFrame(), 2);
  p.frames(6);  // 400 ms: round again
  EXPECT_EQ(s->sheetFrame(), 1);
  s->pause();
  p.frames(6);
  EXPECT_EQ(s->sheetFrame(), 1);
}

TEST_F(Sprites, FiniteSequenceEndsOnceAndRests) {
  auto s = make();
  int c = ended(s);
  s->setSequence("attack");
  s->play();
  // Three frames in 300 ms, played twice, make 600 ms; 17 steps of 33.3 ms stop one step short of
  // that.
  p.frames(17);  // 566.7 ms
  EXPECT_EQ(*counters[c], 0);
  EXPECT_TRUE(s->isPlaying());
  p.frames(1);  // 600 ms = two passes
  EXPECT_EQ(*counters[c], 1);
  EXPECT_FALSE(s->isPlaying());
  // It rests on the last frame of the sequence {5, 6, 7} and does not go back to the first.
  EXPECT_EQ(s->sheetFrame(), 7);
  p.advance(1000);
  EXPECT_EQ(*counters[c], 1);
  EXPECT_EQ(s->sheetFrame(), 7);
  s->play();  // played again: a fresh pass from where it rests
  p.advance(1000);
  EXPECT_EQ(*counters[c], 2);
}

TEST_F(Sprites, RemovedSpriteNeverEnds) {
  auto s = make();
  int c = ended(s);
  s->setSequence("once");
  s->play();
  // One step is 33.3 of the 100 ms, so the sprite is removed while it is still playing.
  p.frames(1);
  s->removeSelf();
  p.advance(500);
  EXPECT_EQ(*counters[c], 0);
  EXPECT_FALSE(s->isPlaying());
  s->play();  // removed: stays still
  p.advance(500);
  EXPECT_EQ(*counters[c], 0);
}

TEST_F(Sprites, EndedHandlerMayRemoveTheSprite) {
  auto effect = make();
  auto other = make();
  effect->setSequence("once");
  other->setSequence("once");
  int otherEnded = ended(other);
  effect->addEventListener("sprite", [&](Event& e) {
    if (e.phase == "ended") {
      effect->removeSelf();
      // Drops the test's own handle while this sprite's listener is still running, so the dispatch
      // must cope with losing that owner.
      effect.reset();
      // Both sprites run 100 ms from the same moment and so are due in the same frame. The one
      // removed here must not report an end any more.
      other->removeSelf();  // another sprite removed during the same frame
    }
    return false;
  });
  effect->play();
  other->play();
  p.advance(200);
  EXPECT_EQ(effect, nullptr);
  EXPECT_EQ(*counters[otherEnded], 0);
}

// Sprites made while the frame's sprites play (an ended handler spawning effects) neither disturb
// the sprites still to play in that frame nor miss the frames after it.
TEST_F(Sprites, EndedHandlerMayMakeManySprites) {
  // Made before the spawned sprites and started together with them out of the way, so both are due
  // in the frame in which the 200 new ones appear.
  auto effect = make();
  auto other = make();
  effect->setSequence("once");
  other->setSequence("once");
  int otherEnded = ended(other);
  std::vector<SpritePtr> spawned;
  int spawnedEnded = 0;
  effect->addEventListener("sprite", [&](Event& e) {
    if (e.phase != "ended") return false;
    for (int i = 0; i < 200; ++i) {
      auto s = make();
      s->setSequence("once");
      s->addEventListener("sprite", [&](Event& f) {
        spawnedEnded += f.phase == "ended";
        return false;
      });
      s->play();
      spawned.push_back(s);
    }
    return false;
  });
  effect->play();
  other->play();
  // The first sprites end at 100 ms and the spawned ones need about 100 ms more, so 400 ms covers
  // both generations.
  p.advance(400);
  EXPECT_EQ(*counters[otherEnded], 1);
  EXPECT_EQ(spawned.size(), 200u);
  EXPECT_EQ(spawnedEnded, 200);
}

TEST_F(Sprites, BadSequencesAndFrames) {
  // The sheet has frames 1 to 8, so "walk" keeps {1, 2} out of {0, 1, 2, 9} and "none" keeps
  // nothing.
  auto s = newSprite(nullptr, sheet, {{"walk", {0, 1, 2, 9}, 300, 0}, {"none", {99}, 100, 0}});
  EXPECT_TRUE(p.printed("frame 0 is outside the sheet"));
  EXPECT_TRUE(p.printed("frame 9 is outside the sheet"));
  EXPECT_TRUE(p.printed("\"none\" has no frames"));
  EXPECT_EQ(s->numFrames(), 2);
  // An unknown name is reported and leaves the current sequence in place.
  s->setSequence("run");
  EXPECT_TRUE(p.printed("no sequence \"run\""));
  EXPECT_EQ(s->sequence(), "walk");
  s->setFrame(2);
  EXPECT_EQ(s->sheetFrame(), 2);
  s->setFrame(7);
  EXPECT_EQ(s->frame(), 2);
  // Without a sheet there is no frame to show: playing must do no harm, and the sheet frame reads
  // 0.
  auto empty = newSprite(nullptr, nullptr, {{"a", {1}, 100, 0}});
  empty->play();
  p.frames(3);
  EXPECT_EQ(empty->sheetFrame(), 0);
}

// Children removed together (as a map's teardown removes its layer groups) go as they go one by
// one: detached and marked removed, sprites paused, the touch focus let go, no events after.
TEST_F(Sprites, ChildrenRemovedTogetherGoAsTheyGoOneByOne) {
  for (const bool together : {false, true}) {
    SCOPED_TRACE(together ? "together" : "one by one");
    auto g = newGroup();
    auto first = newRect(g, 0, 0, 4, 4);
    auto sprite = make();
    g->insert(sprite);
    auto held = newRect(g, 0, 0, 4, 4);
    auto last = newRect(g, 0, 0, 4, 4);
    auto inner = newRect(newGroup(g), 0, 0, 4, 4);
    int heard = 0;
    held->addEventListener("touch", [&heard](Event&) { return ++heard > 0; });
    setFocus(held);
    sprite->play();
    ASSERT_TRUE(sprite->isPlaying());
    // Children count from 0 in the order they were added: first, sprite, held, last, then the
    // group around inner.
    const auto innerGroup = g->child(4);
    if (together) {
      // True means remove. The two that stay lie on both sides of removed ones, so the comparison
      // below also checks that their order is kept.
      g->removeChildren([&](const DisplayObject& c) { return &c != first.get() && &c != last.get(); });
    } else {
      for (const DisplayObjectPtr& c : {DisplayObjectPtr(sprite), DisplayObjectPtr(held), innerGroup}) c->removeSelf();
    }
    EXPECT_EQ(g->children(), (std::vector<DisplayObjectPtr>{first, last}));
    for (const DisplayObjectPtr& c : {DisplayObjectPtr(sprite), DisplayObjectPtr(held), innerGroup}) {
      EXPECT_EQ(c->parent(), nullptr);
      EXPECT_TRUE(c->removed());
    }
    // This one was not removed directly; the mark has to reach it through its group.
    EXPECT_TRUE(inner->removed());
    EXPECT_FALSE(first->removed());
    EXPECT_FALSE(sprite->isPlaying());
    EXPECT_EQ(focus(), nullptr);
    Event touch;
    touch.name = "touch";
    touch.phase = "began";
    // Sent straight to the object, past any hit testing: the listener is still attached, yet a
    // removed object must not run it.
    EXPECT_FALSE(held->dispatchEvent(touch));
    EXPECT_EQ(heard, 0);
    g->removeSelf();
  }
}
