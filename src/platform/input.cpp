/*
 * Turns raw touch phases into "touch" and "tap" events on display objects. sendTouch() drives it:
 * a began opens the touch and records its start, later points go to the focused object or through
 * a hit test of the stage, and ended or cancelled closes it. The state is a set of globals for one
 * touch. Listeners run in the middle of sendTouch(), so they may change the focus or the blocking
 * while it is at work.
 */
#include "platform/input.hpp"

#include <cmath>

#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "platform/time.hpp"

namespace platform {
namespace {
std::weak_ptr<DisplayObject> g_focus;
// Address of the focused object, compared but not dereferenced, so inputObjectGone() can match an
// object whose weak pointer no longer locks.
const DisplayObject* g_focusRaw = nullptr;
bool g_blocked = false;
bool g_active = false;
bool g_swallow = false;  // the touch under way reaches nothing
int g_touchId = 0;
double g_xStart = 0, g_yStart = 0;
double g_lastX = 0, g_lastY = 0;

bool hits(const DisplayObject& o, double cx, double cy) {
  Bounds b = o.localBounds();
  if (b.empty || b.width() <= 0 || b.height() <= 0) return false;
  Point l = o.contentToLocal(cx, cy);
  return b.contains(l.x, l.y);
}

// Top-most first; a group follows the children that were hit.
bool collect(const DisplayObjectPtr& o, double cx, double cy, bool parentShown, std::vector<DisplayObjectPtr>& out) {
  bool shown = parentShown && o->visible;
  // A hidden object still takes part when it is hitTestable. A hidden group without that flag ends
  // the descent, so hit-testable children inside it are not reached.
  if (!shown && !o->hitTestable) return false;
  if (o->kind() == Kind::Group) {
    auto& kids = static_cast<const Group&>(*o).children();
    bool any = false;
    // The |= calls collect() for every child, so siblings under a hit are listed too and get their
    // turn if the top one declines the event.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) any |= collect(*it, cx, cy, shown, out);
    if (any) out.push_back(o);
    return any;
  }
  if (hits(*o, cx, cy)) {
    out.push_back(o);
    return true;
  }
  return false;
}

void clearFocus() {
  g_focus.reset();
  g_focusRaw = nullptr;
}

Event touchEvent(const char* name, TouchPhase phase, double x, double y) {
  Event e(name);
  e.phase = phaseName(phase);
  e.x = x;
  e.y = y;
  e.xStart = g_xStart;
  e.yStart = g_yStart;
  e.id = g_touchId;
  e.time = now();
  return e;
}

// The list holds shared pointers, so a listener may remove a later target without leaving a
// dangling one; the removed target is skipped.
void deliver(const std::vector<DisplayObjectPtr>& targets, Event& e) {
  for (const auto& t : targets) {
    if (t->removed() || !t->hasEventListener(e.name)) continue;
    e.target = t.get();
    if (t->dispatchEvent(e)) return;
  }
}
}  // namespace

const char* phaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "?";
}

void setFocus(const DisplayObjectPtr& obj) {
  if (obj && obj->removed()) {
    print("WARNING: focus on a removed object ignored");
    clearFocus();
    return;
  }
  g_focus = obj;
  g_focusRaw = obj.get();
}

DisplayObjectPtr focus() {
  auto f = g_focus.lock();
  if (!f || f->removed()) {
    clearFocus();
    return nullptr;
  }
  return f;
}

bool isFocused(const DisplayObject* obj) { return obj && focus().get() == obj; }

void inputObjectGone(const DisplayObject* obj) {
  if (obj && obj == g_focusRaw) clearFocus();
}

std::vector<DisplayObjectPtr> hitTest(double x, double y) {
  std::vector<DisplayObjectPtr> out;
  collect(stage(), x, y, true, out);
  if (!out.empty() && out.back() == stage()) out.pop_back();  // the stage itself is never a target
  return out;
}

RectPtr newTouchBlocker(const GroupPtr& parent) {
  const ScreenMetrics& m = screenMetrics();
  auto r = newRect(parent, m.originX, m.originY, m.viewableWidth, m.viewableHeight);
  r->anchorX = r->anchorY = 0;
  r->visible = false;
  r->hitTestable = true;
  r->name = "touchBlocker";
  r->addEventListener("touch", [](Event&) { return true; });
  r->addEventListener("tap", [](Event&) { return true; });
  return r;
}

void setInputBlocked(bool blocked) {
  if (blocked && !g_blocked && g_active && !g_swallow) {
    if (auto f = focus()) {
      Event e = touchEvent("touch", TouchPhase::Cancelled, g_xStart, g_yStart);
      e.target = f.get();
      f->dispatchEvent(e);
    }
    clearFocus();
    // Stays set until the touch ends, so unblocking in the middle of a drag does not hand the rest
    // of it to objects.
    g_swallow = true;
  }
  g_blocked = blocked;
}

bool inputBlocked() { return g_blocked; }
bool touchActive() { return g_active; }

void cancelTouch() {
  if (g_active) sendTouch(TouchPhase::Cancelled, g_lastX, g_lastY);
}

void resetInput() {
  clearFocus();
  g_active = false;
  g_swallow = false;
  g_blocked = false;
}

void sendTouch(TouchPhase phase, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (phase == TouchPhase::Began) {
    if (g_active) return;  // one touch at a time
    g_active = true;
    g_swallow = g_blocked;
    ++g_touchId;
    g_xStart = x;
    g_yStart = y;
    clearFocus();
  } else if (!g_active) {
    return;
  }
  g_lastX = x;
  g_lastY = y;
  const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  if (!g_swallow && !g_blocked) {
    Event e = touchEvent("touch", phase, x, y);
    if (auto f = focus()) {
      e.target = f.get();
      f->dispatchEvent(e);
    } else {
      deliver(hitTest(x, y), e);
    }
    // From 100, 100 to 106, 108 is exactly 10 units and taps; to 108, 108 is about 11.3 and does
    // not. The tap makes a fresh hit test and ignores the focus, so it sees the stage as the touch
    // listeners left it.
    if (phase == TouchPhase::Ended && std::hypot(x - g_xStart, y - g_yStart) <= kTapSlop) {
      Event tap = touchEvent("tap", phase, x, y);
      tap.phase.clear();
      tap.numTaps = 1;
      deliver(hitTest(x, y), tap);
    }
  }
  if (last) {
    g_active = false;
    g_swallow = false;
    clearFocus();
  }
}

}  // namespace platform
