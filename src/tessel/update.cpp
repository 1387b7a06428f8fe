// The frame update: every queued timed change advances by one frame, in a fixed order.
#include <algorithm>
#include <cmath>

#include "platform/colour.hpp"
#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "platform/time.hpp"
#include "tessel/easing_steps.hpp"
#include "tessel/light_grid.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/motion_state.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// A finished list yields 0, so an axis that runs out of steps simply adds no movement.
double front(const StepList& l) { return l.done() ? 0.0 : l.steps[l.next]; }
void pop(StepList& l) {
  if (!l.done()) ++l.next;
}

// Gives the sprite's physics body only while it is valid and active. A null result sends the
// sprite down the level-position path in stepSpriteMoves.
platform::BodyPtr activeBody(const MapSprite& sp) {
  if (!sp.display) return nullptr;
  auto b = platform::physics().bodyFor(sp.display.get());
  return b && b->valid() && b->isActive() ? b : nullptr;
}

// Looks the sprite up in the live list by pointer, because an onComplete listener may have dropped
// it after the snapshot was taken.
bool stillMoving(const MapSpritePtr& sp) {
  const auto& v = state().movingSprites;
  return std::find(v.begin(), v.end(), sp) != v.end();
}

// A step of more sub-steps than this (over twelve tiles in a frame) is taken whole, as a jump: a
// position from data may lie arbitrarily far away, and past about 1e17 units a sub-step no longer
// changes what is left of the step.
constexpr double kMaxSubSteps = 64;

// True when each axis needs at most kMaxSubSteps sub-steps. With a scaled block of 32 units a
// sub-step is 6.4, so up to 409.6 units on an axis fits. It reads both block scales unchecked;
// update() returns early while either is unset.
bool fitsSubSteps(double dx, double dy) {
  const auto& s = state();
  return !(std::fabs(dx) / (*s.blockScaleX / 5) > kMaxSubSteps) &&
         !(std::fabs(dy) / (*s.blockScaleY / 5) > kMaxSubSteps);
}

// Adds the whole step to the level position instead of going through moveSpriteStep, and hands the
// step to the camera when this sprite is its focus. A non-finite step changes nothing, yet the
// caller still pops it, so the move runs to its end.
void jumpSprite(MapSprite& sp, double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  if (sp.levelPosX) *sp.levelPosX += dx;
  if (sp.levelPosY) *sp.levelPosY += dy;
  if (cameraFocus().get() == &sp) cameraFollowsJump(sp, dx, dy);
}

// Sub-steps of at most a fifth of a tile per axis; a step of 0 counts as positive. A step too
// long for kMaxSubSteps is taken in one call.
template <class F>
void subSteps(double dx, double dy, F&& take) {
  const auto& s = state();
  if (!fitsSubSteps(dx, dy)) {
    take(dx, dy);
    return;
  }
  // With fx = fy = 6.4, a step of (16, -3) becomes (6.4, -3), (6.4, 0), (3.2, 0): both axes
  // advance together and the shorter one then waits at 0. A step of (0, 0) never calls take.
  const double fx = *s.blockScaleX / 5, fy = *s.blockScaleY / 5;
  double rx = std::fabs(dx), ry = std::fabs(dy);
  const double sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  while (rx > 0 || ry > 0) {
    const double ax = rx > fx ? fx : rx;
    const double ay = ry > fy ? fy : ry;
    rx -= ax;
    ry -= ay;
    take(sx * ax, sy * ay);
  }
}

void stepSpriteMoves() {
  auto& s = state();
  auto& ms = state().motion;
  const bool iso = orientation() == 1;
  // The loop walks a copy because listeners may queue or cancel moves and so change movingSprites
  // under it. A sprite newly added during the pass takes its first step next frame.
  ms.snapshot.assign(s.movingSprites.begin(), s.movingSprites.end());
  for (const auto& sp : ms.snapshot) {
    if (sp->removed || !sp->isMoving || !stillMoving(sp)) continue;
    const double dx = front(sp->deltaX), dy = front(sp->deltaY);
    if (activeBody(*sp)) {
      // A body the engine drives moves on the display; the read-back gives its level position.
      if (iso) {
        // The level step is projected to the isometric display: (10, 0) moves the object by about
        // 7.07 in x and 3.54 in y.
        if (dx != 0 || dy != 0) {
          sp->display->x += (dx - dy) * std::cos(M_PI / 4);
          sp->display->y += (dx + dy) * std::sin(M_PI / 4) / 2;
        }
      } else {
        sp->display->x += dx;
        sp->display->y += dy;
      }
      pop(sp->deltaX);
      pop(sp->deltaY);
    } else {
      // The length is tested here as well as in subSteps, since an overlong step has to go to
      // jumpSprite and not to moveSpriteStep in one piece.
      if (fitsSubSteps(dx, dy)) subSteps(dx, dy, [&](double a, double b) { moveSpriteStep(*sp, a, b); });
      else jumpSprite(*sp, dx, dy);
      pop(sp->deltaX);
      pop(sp->deltaY);
      // The last element lands exactly on the end position (no float residue).
      if (sp->deltaX.done() && sp->levelPosX && sp->levelPosY) {
        // Only a gap under 1e-6 on both axes is treated as rounding residue and closed. A larger
        // gap means the sprite is not where its steps alone would have put it, and it stays there.
        const double ex = sp->deltaX.target ? *sp->deltaX.target - *sp->levelPosX : 0;
        const double ey = sp->deltaY.target ? *sp->deltaY.target - *sp->levelPosY : 0;
        if ((ex != 0 || ey != 0) && std::fabs(ex) < 1e-6 && std::fabs(ey) < 1e-6) moveSpriteStep(*sp, ex, ey);
      }
      if (iso && sp->display && sp->levelPosX && sp->levelPosY) {
        const XY l = IntCon("levelPosToLoc", *sp->levelPosX, *sp->levelPosY, sp->layer);
        // The conversion may give no loc. The sprite is re-inserted only when its depth group
        // differs from its present parent.
        if (l.x && l.y)
          if (auto g = spriteDepthGroup(*sp, *l.x, *l.y); g && sp->display->parent() != g.get()) g->insert(sp->display);
      }
    }
    // The x list decides the end of the move for both axes; y steps still left at that point are
    // cleared below.
    if (!sp->deltaX.done()) continue;
    sp->isMoving = false;
    if (sp->levelPosX && sp->levelPosY) {
      const XY l = IntCon("levelPosToLoc", *sp->levelPosX, *sp->levelPosY, sp->layer, !s.worldWrapX, !s.worldWrapY);
      sp->locX = l.x;
      sp->locY = l.y;
    }
    // The sprite leaves the live list and its step lists are emptied before the listener runs, so
    // a move queued from the listener is not wiped by this clean-up.
    std::erase(s.movingSprites, sp);
    // Emptied, storage kept for the next move.
    sp->deltaX.steps.clear();
    sp->deltaX.next = 0;
    sp->deltaY.steps.clear();
    sp->deltaY.next = 0;
    if (sp->onComplete) {
      // Cleared before the call, so a move queued by the listener keeps its own listener.
      auto fn = std::move(sp->onComplete);
      // A moved-from std::function has an unspecified value, so it is emptied explicitly.
      sp->onComplete = nullptr;
      fn();
    }
  }
  ms.snapshot.clear();
}

// Puts a layer's camera back to rest. Clearing override matters for the next move, which would
// otherwise skip the bound check in stepCameraMoves.
void endCameraMove(LayerCamera& cam) {
  cam.isCameraMoving = false;
  cam.override = false;
  cam.parallaxToggle = true;
  cam.deltaX = {};
  cam.deltaY = {};
  clearHoldSprite();
}

// The bound rule of a camera move's step. The step carries what the bounds held back of the move's
// earlier steps: a camera thrown onto a bound takes up the move's own track again once that lies
// inside the bounds, and a move aimed beyond a bound ends on it.
void holdMoveStep(int layer, double& vx, double& vy) {
  auto& cam = cameraOf(layer);
  vx += cam.heldBackX;
  vy += cam.heldBackY;
  const double wantX = vx, wantY = vy;
  holdByBounds(layer, vx, vy);
  cam.heldBackX = wantX - vx;
  cam.heldBackY = wantY - vy;
}

void stepCameraMoves() {
  auto& s = state();
  const int n = layerCount();
  if (s.refMove) {
    const int ref = referenceLayer();
    double vx = front(cameraOf(ref).deltaX), vy = front(cameraOf(ref).deltaY);
    holdMoveStep(ref, vx, vy);
    subSteps(vx, vy, [&](double a, double b) {
      for (int i = 1; i <= n; ++i)
        if (cameraOf(i).isCameraMoving) moveCameraLayer(i, a, b);
    });
    for (int i = 1; i <= n; ++i) {
      auto& cam = cameraOf(i);
      pop(cam.deltaX);
      pop(cam.deltaY);
      if (cam.deltaX.done()) {
        endCameraMove(cam);
        s.refMove = false;
      }
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    auto& cam = cameraOf(i);
    if (!cam.isCameraMoving) continue;
    double vx = front(cam.deltaX), vy = front(cam.deltaY);
    if (!cam.override) holdMoveStep(i, vx, vy);
    subSteps(vx, vy, [&](double a, double b) { moveCameraLayer(i, a, b); });
    pop(cam.deltaX);
    pop(cam.deltaY);
    if (cam.deltaX.done()) endCameraMove(cam);
  }
}

// Counts in updates, not in time units: a group with time 8 and 4 frames holds each frame for 8
// updates and repeats after 32. currentFrame is 1-based and wraps to 1.
void tickSyncGroups() {
  for (auto& [id, g] : state().syncData) {
    g.counter -= 1;
    if (g.counter <= 0) {
      g.counter = g.time;
      ++g.currentFrame;
      if (g.currentFrame > static_cast<int>(g.frames.size())) g.currentFrame = 1;
    }
  }
}

void showAnimatedFrames() {
  const auto& sync = state().syncData;
  for (TileObj* t : state().view.animatedTiles.items()) {
    if (!t->sync || !t->sprite) continue;
    auto it = sync.find(*t->sync);
    if (it == sync.end()) continue;
    const int count = t->sprite->numFrames();
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0) continue;
    // A tile whose own sequence is shorter than its group's shows the frame at the same place
    // of its own cycle.
    const int f = (std::max(1, it->second.currentFrame) - 1) % count + 1;
    // With the group on frame 5, a tile of 3 frames shows (5 - 1) % 3 + 1 = 2. The frame is set
    // only when it differs.
    if (t->sprite->frame() != f) t->sprite->setFrame(f);
  }
}

// Calls fn on the layer's own group or, when there is none, on the layer's sub-group in each
// diagonal group that has one.
template <class F>
void forLayerGroups(int L, F&& fn) {
  if (auto g = layerGroup(L)) {
    fn(*g);
    return;
  }
  for (auto& d : state().diagonalGroups)
    if (L >= 0 && static_cast<std::size_t>(L) < d.layers.size() && d.layers[L]) fn(*d.layers[L]);
}

void stepLayers() {
  auto& s = state();
  for (int L = 1; L <= layerCount(); ++L) {
    auto& gd = groupData(L);
    if (gd.deltaFade) {
      // The clamp holds a step that overshoots within the valid alpha range. The result also goes
      // to gd.alpha, which the visibility check below reads in the same frame.
      const double a = std::clamp(takeStep(*gd.deltaFade, gd.tempAlpha.value_or(gd.alpha)), 0.0, 1.0);
      gd.tempAlpha = a;
      forLayerGroups(L, [&](platform::Group& g) { g.alpha = a; });
      gd.alpha = a;
      if (gd.deltaFade->done()) {
        gd.deltaFade.reset();
        gd.tempAlpha.reset();
      }
    }
    if (gd.deltaTint) {
      auto l = s.map->layer(L);
      if (l) {
        l->redLight = takeStep((*gd.deltaTint)[0], l->redLight);
        l->greenLight = takeStep((*gd.deltaTint)[1], l->greenLight);
        l->blueLight = takeStep((*gd.deltaTint)[2], l->blueLight);
        const auto fill = platform::rgb255(l->redLight, l->greenLight, l->blueLight);
        const auto& win = windowOf(L);
        for (int x = 1; x <= win.rectsWidth; ++x)
          for (int y = 1; y <= win.rectsHeight; ++y)
            if (TileObj* t = cellTile(L, x, y)) {
              if (t->node) t->node->fill = fill;
              if (!t->currentColor) t->currentColor = std::array<double, 3>{l->redLight, l->greenLight, l->blueLight};
            }
      }
      // The red list stands for all three channels, so the three must be of equal length.
      if ((*gd.deltaTint)[0].done()) gd.deltaTint.reset();
    }
    // Runs every frame, not just during a fade: a group's visible flag changed elsewhere is
    // brought back in line with the layer's alpha.
    const bool hide = gd.alpha <= 0;
    bool changed = false;
    forLayerGroups(L, [&](platform::Group& g) {
      if (hide && g.visible) {
        g.visible = false;
        changed = true;
      } else if (!hide && !g.visible) {
        g.visible = true;
        changed = true;
      }
    });
    if (changed) gd.isVisible = !hide;
  }
}

void stepTiles() {
  auto& vs = state().view;
  auto& fading = vs.fadingTiles;
  // Walks backwards because finished tiles are removed on the way; entries that a removal moves
  // have already been stepped.
  for (std::size_t i = fading.size(); i-- > 0;) {
    TileObj* t = fading.items()[i];
    t->tempAlpha = std::clamp(takeStep(t->deltaFade, t->tempAlpha), 0.0, 1.0);
    if (t->node) t->node->alpha = t->tempAlpha;
    if (t->deltaFade.done()) {
      t->deltaFade = {};
      // Only the working value returns to 1; the node keeps the alpha it reached.
      t->tempAlpha = 1;
      fading.remove(t);
    }
  }
  auto& tinting = vs.tintingTiles;
  for (std::size_t i = tinting.size(); i-- > 0;) {
    TileObj* t = tinting.items()[i];
    // A tile with no recorded colour starts its tint from white. As stepTiles runs after
    // stepLayers, a tile's own tint paints over the layer's tint in the same frame.
    auto c = t->currentColor.value_or(std::array<double, 3>{255, 255, 255});
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(takeStep(t->deltaTint[k], c[k]), 0.0, 255.0);
    t->currentColor = c;
    if (t->node) t->node->fill = platform::rgb255(c[0], c[1], c[2]);
    if (t->deltaTint[0].done()) {
      t->deltaTint = {};
      tinting.remove(t);
    }
  }
}

void stepZoom() {
  auto& s = state();
  if (!s.deltaZoom) return;
  s.currentScale = takeStep(*s.deltaZoom, s.currentScale.value_or(1));
  if (s.masterGroup) s.masterGroup->xScale = s.masterGroup->yScale = *s.currentScale;
  if (s.deltaZoom->done()) s.deltaZoom.reset();
}

void refreshLighting() {
  auto& s = state();
  auto& hooks = state().lighting;
  auto& ld = s.lightingData;
  if (layerCount() == 0) return;
  const auto& w1 = windowOf(1);
  if (w1.rectsWidth <= 0 || w1.rectsHeight <= 0) return;
  int first = 1, every = 1;
  if (ld.refreshStyle == 1) {
  } else if (ld.refreshStyle == 2) {
    const int alt = std::max(1, ld.refreshAlternator);
    first = std::clamp(ld.refreshCounter, 1, alt);
    every = alt;
    ld.refreshCounter = ld.refreshCounter + 1 > alt ? 1 : ld.refreshCounter + 1;
  } else {
    return;
  }
  auto& m = *s.map;
  if (!hooks.litColor || !m.lightToggle) return;
  // Read through const: a read fills no block of the stamps.
  const StampGrid& stamps = *m.lightToggle;
  const StampGrid* done2 = m.lightToggle2.get();
  auto& litBy = state().motion.litBy;
  for (int gx = first; gx <= w1.rectsWidth; gx += every) {
    for (int gy = 1; gy <= w1.rectsHeight; ++gy) {
      const XY loc = IntCon("gridToLoc", gx, gy, 1);
      if (!loc.x || !loc.y) continue;
      const int x = static_cast<int>(*loc.x), y = static_cast<int>(*loc.y);
      if (!stamps.has(x, y)) continue;
      const double stamp = stamps.at(x, y);
      const double done = done2 && done2->has(x, y) ? done2->at(x, y) : -1;
      if (!(stamp > done)) continue;
      bool arrived = true, refreshed = false;
      for (int i = 1; i <= layerCount(); ++i) {
        if (x > layerW(i) || y > layerH(i)) continue;
        const XY g = IntCon("locToGrid", x, y, i);
        if (!g.x || !g.y) continue;
        TileObj* t = cellTile(i, static_cast<int>(*g.x), static_cast<int>(*g.y));
        if (!t) continue;
        refreshed = true;
        litBy.clear();
        const auto target = hooks.litColor(i, x, y, litBy);
        t->litBy.assign(litBy.begin(), litBy.end());
        // The tile's lit colour: its own field when the draw gave one, else its fill.
        std::array<double, 3> fromFill{};
        std::array<double, 3>* lit = t->color ? &*t->color : nullptr;
        if (!lit) {
          if (!t->node) continue;
          fromFill = {t->node->fill.r * 255.0, t->node->fill.g * 255.0, t->node->fill.b * 255.0};
          lit = &fromFill;
        }
        auto& c = *lit;
        int ok = 0;
        for (int k = 0; k < 3; ++k) {
          const double d = target[k] - c[k];
          // A fill holds floats: a channel within a thousandth of its target has arrived.
          if (std::fabs(d) < 1e-3) c[k] = target[k];
          else if (d > 0) c[k] = d <= ld.fadeIn ? target[k] : c[k] + ld.fadeIn;
          else c[k] = -d <= ld.fadeOut ? target[k] : c[k] - ld.fadeOut;
          if (c[k] == target[k]) ++ok;
          c[k] = std::clamp(c[k], 0.0, 255.0);
        }
        if (ok < 3) arrived = false;
        if (t->node) t->node->fill = platform::rgb255(c[0], c[1], c[2]);
      }
      if (refreshed && arrived && m.lightToggle2 && m.lightToggle2->has(x, y)) m.lightToggle2->at(x, y) = stamp;
    }
  }
}

}  // namespace

// Advances everything by one frame. It does nothing until a map has layers, the block size is set
// and window records exist.
void update() {
  auto& s = state();
  if (layerCount() == 0 || !s.blockScaleX || !s.blockScaleY || s.windows.size() <= 1) return;
  if (refuseWhileBusy("update")) return;
  for (int i = 1; i <= layerCount(); ++i) renewIsoOffsets(i);
  // A frozen kind is skipped without popping its steps, so it resumes where it stopped. Sprites go
  // before cameras.
  if (!s.spritesFrozen) stepSpriteMoves();
  if (!s.cameraFrozen) stepCameraMoves();
  // Freezing stops only the counters; showAnimatedFrames still runs, so tiles drawn meanwhile take
  // their group's current frame.
  if (!s.tileAnimsFrozen) tickSyncGroups();
  spritePass();
  showAnimatedFrames();
  stepLayers();
  stepTiles();
  stepZoom();
  // Lighting comes last, so on tiles it refreshes its fill replaces the one set by a layer or tile
  // tint in this frame.
  if (s.enableLighting) refreshLighting();
}

}  // namespace tessel
