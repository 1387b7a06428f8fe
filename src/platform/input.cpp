/*
 * Turns a stream of touch points into touch and tap events for display objects. sendTouch is the
 * way in: Began opens a touch, other phases count only while one is open, and Ended or Cancelled
 * closes it. Touch events go to the focused object alone if there is one, otherwise to the objects
 * under the point, top-most first, until a listener returns true. The state is shared, so
 * listeners may move the focus or block input in the middle of a touch.
 */
#include "platform/input.hpp"

#include <cmath>

#include "platform/console.hpp"
#include "platform/internal.hpp"
#include "platform/renderer.hpp"
#include "platform/time.hpp"

namespace platform {
namespace {
// The focus, the block and the touch under way. resetInput() clears it all but the touch ids,
// which go on counting.
struct State {
  std::weak_ptr<DisplayObject> focus;
  // Compared but never followed: an object on its way out is known by its address even when the
  // weak pointer can no longer be locked.
  const DisplayObject* focusRaw = nullptr;
  bool blocked = false;
  bool active = false;
  bool swallow = false;  // the touch under way reaches nothing
  int touchId = 0;
  double xStart = 0, yStart = 0;
  double lastX = 0, lastY = 0;
};
State st;

// Brings the point into the object's own coordinates, so a turned object is tested against its own
// box and not the larger upright one around it.
bool hits(const DisplayObject& o, double cx, double cy) {
  Bounds b = o.localBounds();
  if (b.empty || b.width() <= 0 || b.height() <= 0) return false;
  const Affine m = o.contentTransform();
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;  // scaled to nothing: not on screen
  Point l = m.inverse().apply(cx, cy);
  return b.contains(l.x, l.y);
}

// Top-most first; a group follows the children that were hit.
bool collect(const DisplayObjectPtr& o, double cx, double cy, bool parentShown, std::vector<DisplayObjectPtr>& out) {
  bool shown = parentShown && o->visible;
  // hitTestable lets an object be hit while hidden, as the touch blocker is. For a child of a
  // hidden group to be hit, both the group and the child need it.
  if (!shown && !o->hitTestable) return false;
  if (o->kind() == Kind::Group) {
    auto& g = static_cast<const Group&>(*o);
    if (g.clip) {
      Point l = o->contentToLocal(cx, cy);
      if (g.clip->empty || !g.clip->contains(l.x, l.y)) return false;
    }
    auto& kids = g.children();
    bool any = false;
    // Goes on after a hit, so overlapping objects are all listed: with B above A in group G, the
    // order is B, A, G.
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
  st.focus.reset();
  st.focusRaw = nullptr;
}

Event touchEvent(const char* name, TouchPhase phase, double x, double y) {
  Event e(name);
  e.phase = phaseName(phase);
  e.x = x;
  e.y = y;
  e.xStart = st.xStart;
  e.yStart = st.yStart;
  e.id = st.touchId;
  e.time = now();
  return e;
}

void deliver(const std::vector<DisplayObjectPtr>& targets, Event& e) {
  for (const auto& t : targets) {
    // A listener earlier in the list may have removed this object since the hit test.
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
  st.focus = obj;
  st.focusRaw = obj.get();
}

DisplayObjectPtr focus() {
  auto f = st.focus.lock();
  if (!f || f->removed()) {
    clearFocus();
    return nullptr;
  }
  return f;
}

bool isFocused(const DisplayObject* obj) { return obj && focus().get() == obj; }

void inputObjectGone(const DisplayObject* obj) {
  if (obj && obj == st.focusRaw) clearFocus();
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
  // newRect gives the default anchor; with 0 the rectangle starts at the origin corner and covers
  // the viewable area.
  r->anchorX = r->anchorY = 0;
  r->visible = false;
  r->hitTestable = true;
  r->name = "touchBlocker";
  r->addEventListener("touch", [](Event&) { return true; });
  r->addEventListener("tap", [](Event&) { return true; });
  return r;
}

// The focused object hears Cancelled before the block takes hold. swallow lasts until the touch
// ends, so lifting the block midway does not bring the same touch back to life.
void setInputBlocked(bool blocked) {
  if (blocked && !st.blocked && st.active && !st.swallow) {
    if (auto f = focus()) {
      Event e = touchEvent("touch", TouchPhase::Cancelled, st.xStart, st.yStart);
      e.target = f.get();
      f->dispatchEvent(e);
    }
    clearFocus();
    st.swallow = true;
  }
  st.blocked = blocked;
}

bool inputBlocked() { return st.blocked; }
bool touchActive() { return st.active; }

void cancelTouch() {
  if (st.active) sendTouch(TouchPhase::Cancelled, st.lastX, st.lastY);
}

void resetInput() {
  const int touchId = st.touchId;
  st = State{};
  st.touchId = touchId;
}

void sendTouch(TouchPhase phase, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (phase == TouchPhase::Began) {
    if (st.active) return;  // one touch at a time
    st.active = true;
    st.swallow = st.blocked;
    ++st.touchId;
    st.xStart = x;
    st.yStart = y;
    clearFocus();
  } else if (!st.active) {
    return;
  }
  st.lastX = x;
  st.lastY = y;
  const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  if (!st.swallow && !st.blocked) {
    Event e = touchEvent("touch", phase, x, y);
    if (auto f = focus()) {
      e.target = f.get();
      f->dispatchEvent(e);
    } else {
      deliver(hitTest(x, y), e);
    }
    // A release that started a scene change taps nothing in the new scene.
    if (phase == TouchPhase::Ended && !st.swallow && !st.blocked &&
        std::hypot(x - st.xStart, y - st.yStart) <= kTapSlop) {
      // A tap goes by a fresh hit test and not to the focus, since touch listeners may have
      // changed the tree. Its phase is left empty.
      Event tap = touchEvent("tap", phase, x, y);
      tap.phase.clear();
      tap.numTaps = 1;
      deliver(hitTest(x, y), tap);
    }
  }
  if (last) {
    // Closed only after delivery, so a Began sent from inside a listener is ignored.
    st.active = false;
    st.swallow = false;
    clearFocus();
  }
}

}  // namespace platform
