/*
 * Keeps the frame clock and runs delayed calls and property tweens against it. timer() and
 * transitionTo() add entries that start from the stored frame time, and runTimers() and
 * runTweens() advance those that are due at the time they are given. Cancelling only marks an
 * entry dead; the run functions sweep dead entries out at their end, so callbacks may add or
 * cancel freely while a list is being worked through. Neither run function may be entered again
 * from one of its own callbacks, because each loops over a shared working list that it clears.
 */
#include "platform/time.hpp"

#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "platform/internal.hpp"

namespace platform {
namespace {
struct TimerEntry {
  TimerId id = 0;
  double due = 0, interval = 0;
  int remaining = 1;  // 0: for ever
  std::function<void()> fn;
  std::weak_ptr<DisplayObject> bound;
  bool hasBound = false;
  // The object's removal count when the timer was made. A different count later ends the timer,
  // even if the object is not removed at that moment.
  std::uint64_t boundRemovals = 0;
  bool alive = true;
};

struct TweenEntry {
  TweenId id = 0;
  std::weak_ptr<DisplayObject> obj;
  std::uint64_t removals = 0;
  TweenProps target;
  // Holds a value for each property set in target, filled in when the tween starts.
  TweenProps from;
  double start = 0, time = 0;
  bool started = false;
  EasingFn easing = nullptr;
  std::function<void(DisplayObject&)> onComplete;
  bool alive = true;
};

// The clock, the delayed calls and the tweens. resetTime() clears the first three; ids go on
// counting, so an id kept across a restart never names a new call, and the copies a frame runs
// from stay: they are empty between frames, and a reset from inside a call must not free them.
struct State {
  double frameMs = 0;
  std::uint64_t frames = 0;
  std::function<double()> clock;
  std::vector<std::shared_ptr<TimerEntry>> timers;
  std::vector<std::shared_ptr<TweenEntry>> tweens;
  TimerId lastTimer = 0;
  TweenId lastTween = 0;
  std::vector<std::shared_ptr<TimerEntry>> timersDue;
  std::vector<std::shared_ptr<TweenEntry>> tweensRun;
};
State st;

bool boundGone(const TimerEntry& t) {
  if (!t.hasBound) return false;
  auto o = t.bound.lock();
  return !o || o->removed() || o->removalCount() != t.boundRemovals;
}
}  // namespace

double frameRate() { return kFrameRate; }
// With a clock source this can differ from frameTime(); timers and tweens go by the frame time
// alone.
double now() { return st.clock ? st.clock() : st.frameMs; }
double frameTime() { return st.frameMs; }
std::uint64_t frameCount() { return st.frames; }

// The run functions do not store the time they are given, so this must be set first for calls made
// in callbacks to count from the current frame.
void setFrameClock(double frameMs, std::uint64_t frames) {
  st.frameMs = frameMs;
  st.frames = frames;
}

void setClockSource(std::function<double()> source) { st.clock = std::move(source); }

// Ids start at 1, so 0 means that nothing was scheduled. An iteration count of 0 repeats for ever
// and a negative one is taken as 1. If the bound object is already removed, an id is still
// returned but the call never runs.
TimerId timer(double ms, std::function<void()> fn, const DisplayObjectPtr& bound, int iterations) {
  if (!fn) return 0;
  if (!std::isfinite(ms) || ms < 0) {
    print("WARNING: timer delay " + fmtNum(ms) + " taken as 0");
    ms = 0;
  }
  auto t = std::make_shared<TimerEntry>();
  t->id = ++st.lastTimer;
  t->due = st.frameMs + ms;
  t->interval = ms;
  t->remaining = iterations < 0 ? 1 : iterations;
  t->fn = std::move(fn);
  if (bound) {
    t->bound = bound;
    t->hasBound = true;
    t->boundRemovals = bound->removalCount();
    if (bound->removed()) t->alive = false;
  }
  st.timers.push_back(t);
  return t->id;
}

void cancelTimer(TimerId id) {
  for (auto& t : st.timers)
    if (t->id == id) t->alive = false;
}

bool timerPending(TimerId id) {
  for (auto& t : st.timers)
    if (t->id == id) return t->alive && !boundGone(*t);
  return false;
}

void runTimers(double frameMs) {
  // Fire in due order; calls made meanwhile wait for a later frame.
  st.timersDue.clear();
  for (auto& t : st.timers)
    if (t->alive && t->due <= frameMs + 1e-9) st.timersDue.push_back(t);
  // Equal due times fire in the order the timers were made, as ids only grow.
  std::sort(st.timersDue.begin(), st.timersDue.end(),
            [](const auto& a, const auto& b) { return a->due < b->due || (a->due == b->due && a->id < b->id); });
  for (auto& t : st.timersDue) {
    // An earlier call in this same pass may have cancelled this timer.
    if (!t->alive) continue;
    if (boundGone(*t)) {
      t->alive = false;
      continue;
    }
    // Marked dead before the call, so timerPending() is already false inside the last one. With 3
    // iterations, remaining goes 3, 2, 1 and the third call ends the timer; 0 is never counted
    // down.
    if (t->remaining == 1) {
      t->alive = false;
    } else {
      if (t->remaining > 1) --t->remaining;
      // Counted from the old due time, not from this frame, so lateness does not add up: due at
      // 100 with interval 100 and fired at 116, it is next due at 200. A timer fires at most once
      // per pass, even when several intervals have gone by.
      t->due += std::max(t->interval, 1e-6);
    }
    auto fn = t->fn;  // the call may cancel its own timer
    fn();
  }
  st.timersDue.clear();
  std::erase_if(st.timers, [](const auto& t) { return !t->alive || boundGone(*t); });
}

namespace {
// Indexes 0 to 5 are plain fields. Width and height, 6 and 7, go through methods in read() and
// write(). The order must match the array in slot(), and kProps must equal that array's length.
double* prop(DisplayObject& o, int i) {
  switch (i) {
    case 0: return &o.x;
    case 1: return &o.y;
    case 2: return &o.alpha;
    case 3: return &o.xScale;
    case 4: return &o.yScale;
    case 5: return &o.rotation;
    default: return nullptr;
  }
}
std::optional<double>& slot(TweenProps& p, int i) {
  std::optional<double>* s[] = {&p.x, &p.y, &p.alpha, &p.xScale, &p.yScale, &p.rotation, &p.width, &p.height};
  return *s[i];
}
double read(DisplayObject& o, int i) {
  if (i == 6) return o.width();
  if (i == 7) return o.height();
  return *prop(o, i);
}
void write(DisplayObject& o, int i, double v) {
  if (i == 6) return o.setWidth(v);
  if (i == 7) return o.setHeight(v);
  *prop(o, i) = v;
}
constexpr int kProps = 8;
}  // namespace

TweenId transitionTo(const DisplayObjectPtr& obj, const TweenProps& props, TweenOptions options) {
  if (!obj) {
    print("WARNING: transitionTo without an object");
    return 0;
  }
  auto t = std::make_shared<TweenEntry>();
  t->id = ++st.lastTween;
  t->obj = obj;
  t->removals = obj->removalCount();
  t->target = props;
  for (int i = 0; i < kProps; ++i) {
    auto& s = slot(t->target, i);
    if (s && !std::isfinite(*s)) {
      print("WARNING: transitionTo target is not a number; left out");
      s.reset();
    }
  }
  double delay = std::isfinite(options.delay) && options.delay > 0 ? options.delay : 0;
  t->time = std::isfinite(options.time) && options.time > 0 ? options.time : 0;
  t->start = st.frameMs + delay;
  t->easing = options.easing ? options.easing : &easing::linear;
  t->onComplete = std::move(options.onComplete);
  // Without a delay the start values are read now; with one, runTweens() reads them at the first
  // frame that reaches the start, so changes made during the delay count.
  if (delay == 0) {
    for (int i = 0; i < kProps; ++i)
      if (slot(t->target, i)) slot(t->from, i) = read(*obj, i);
    t->started = true;
  }
  if (obj->removed()) t->alive = false;
  st.tweens.push_back(t);
  return t->id;
}

void cancelTween(TweenId id) {
  for (auto& t : st.tweens)
    if (t->id == id) t->alive = false;
}

void cancelTweens(const DisplayObject* obj) {
  for (auto& t : st.tweens)
    if (t->obj.lock().get() == obj) t->alive = false;
}

bool tweenActive(TweenId id) {
  for (auto& t : st.tweens)
    if (t->id == id) {
      auto o = t->obj.lock();
      return t->alive && o && !o->removed() && o->removalCount() == t->removals;
    }
  return false;
}

void runTweens(double frameMs) {
  // A copy is walked because onComplete may call transitionTo(), which can reallocate st.tweens;
  // such a new tween first runs in the next pass. Tweens on the same property run in the order
  // they were made, so the last one's value stands.
  st.tweensRun.assign(st.tweens.begin(), st.tweens.end());
  for (auto& t : st.tweensRun) {
    if (!t->alive) continue;
    auto o = t->obj.lock();
    if (!o || o->removed() || o->removalCount() != t->removals) {
      t->alive = false;
      continue;
    }
    if (frameMs < t->start) continue;
    if (!t->started) {
      for (int i = 0; i < kProps; ++i)
        if (slot(t->target, i)) slot(t->from, i) = read(*o, i);
      t->started = true;
    }
    double el = std::min(frameMs - t->start, t->time);
    bool done = el >= t->time;
    for (int i = 0; i < kProps; ++i) {
      auto& to = slot(t->target, i);
      if (!to) continue;
      double b = *slot(t->from, i);
      // From 10 to 30 over 200 ms, 50 ms in, the easing gets (50, 200, 10, 20), and a linear one
      // gives 15. The last step writes the target itself, so it ends exactly there, and a time of
      // 0 never reaches the easing.
      write(*o, i, done ? *to : t->easing(el, t->time, b, *to - b));
    }
    if (done) {
      t->alive = false;
      if (t->onComplete) {
        // Runs only for a tween that reached its end, not for one cancelled or whose object was
        // removed.
        auto fn = std::move(t->onComplete);
        fn(*o);
      }
    }
  }
  st.tweensRun.clear();
  std::erase_if(st.tweens, [](const auto& t) { return !t->alive; });
}

void resetTime() {
  st.frameMs = 0;
  st.frames = 0;
  st.clock = nullptr;
  st.timers.clear();
  st.tweens.clear();
}

}  // namespace platform
