// Sprite moves: placements at once, eased moves that the frame update carries out, one-frame
// velocity moves and cancels.
#include <cmath>

#include "platform/console.hpp"
#include "platform/physics.hpp"
#include "tessel/easing_steps.hpp"
#include "tessel/loc_wrap.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/motion_state.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// Completion listeners of jumps run on the call stack of the jump before, so this bounds the
// recursion.
constexpr int kMaxJumpDepth = 16;

// Compares by pointer identity in a linear scan of the registered objects; null and a sprite
// marked removed fail before it.
bool registered(const MapSpritePtr& sp) {
  if (!sp || sp->removed) return false;
  for (const auto& o : state().objects)
    if (o == sp) return true;
  return false;
}

// An absent, NaN or infinite coordinate counts as not given, so callers fall through to the next
// form of destination.
bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

platform::BodyPtr bodyOf(const MapSprite& sp) {
  if (!sp.display) return nullptr;
  auto b = platform::physics().bodyFor(sp.display.get());
  return b && b->valid() ? b : nullptr;
}

// The request's own flags win over the sprite's; with neither, all four sides constrain.
std::array<bool, 4> flagsOf(const SpriteMove& r) {
  if (r.constrainToMap) return *r.constrainToMap;
  if (r.sprite && r.sprite->constrainToMap) return *r.sprite->constrainToMap;
  return {true, true, true, true};
}

// A walk of one queued step after another refills its lists in place, so it allocates nothing
// once they have grown.
void fillList(StepList& l, double distance, int n, std::string_view easing, double end) {
  l.next = 0;
  l.target = end;
  fillEasingSteps(l.steps, distance, n, easing);
}

bool isFocus(const MapSprite& sp) {
  auto f = cameraFocus();
  return f && f.get() == &sp;
}

}  // namespace

// Shifts all layers by the sprite's own displacement, measured from the camera of the sprite's
// layer, so the sprite keeps its place in the view.
void cameraFollowsJump(const MapSprite& sp, double mx, double my) {
  if (mx == 0 && my == 0) return;
  const auto& cam = cameraOf(sp.layer);
  PlaceOptions o;
  o.levelPosX = cam.cameraX.value_or(0) + mx;
  o.levelPosY = cam.cameraY.value_or(0) + my;
  gotoAll(o);
}

// Places the sprite at once and leaves isMoving and the step lists alone. A loc wins over a level
// position, and whichever was given yields the other, so both describe the same spot.
void sendSpriteToScaled(const SpritePlacement& r, bool toggle1) {
  auto& s = state();
  if (!registered(r.sprite)) {
    platform::print("WARNING(sendSpriteTo): Sprite is not registered.");
    return;
  }
  if (!s.blockScaleX || !s.blockScaleY) return;
  MapSprite& sp = *r.sprite;
  if (finite(r.locX) && finite(r.locY)) {
    sp.locX = r.locX;
    sp.locY = r.locY;
    const XY p = IntCon("locToLevelPos", *r.locX, *r.locY, referenceLayer(), true, true);
    sp.levelPosX = p.x;
    sp.levelPosY = p.y;
  } else if (finite(r.levelPosX) && finite(r.levelPosY)) {
    sp.levelPosX = r.levelPosX;
    sp.levelPosY = r.levelPosY;
    const XY l = IntCon("levelPosToLoc", *r.levelPosX, *r.levelPosY, sp.layer, true, true);
    sp.locX = l.x;
    sp.locY = l.y;
  } else {
    platform::print("WARNING(sendSpriteTo): No destination specified.");
    return;
  }
  if (sp.locX && sp.locY) {
    const XY q = IntCon("locToScreenPos", *sp.locX, *sp.locY, sp.layer);
    if (q.x && q.y) {
      sp.sX = *q.x + sp.offsetX * s.scaleFactorX.value_or(1) * layerScaleX(sp.layer);
      sp.sY = *q.y + sp.offsetY * s.scaleFactorY.value_or(1) * layerScaleY(sp.layer);
    }
  }
  // Only a sprite with a valid body has its display object written here. sX and sY are relative to
  // the layer's group, so the group's position is added.
  if (!toggle1 && sp.display && bodyOf(sp)) {
    const auto& gd = groupData(sp.layer);
    sp.display->x = sp.sX + gd.sX;
    sp.display->y = sp.sY + gd.sY;
  }
}

// The request is a copy, so scaling it leaves the caller's values alone. At a scale factor of 2,
// levelPosX 100 becomes 200.
void sendSpriteTo(SpritePlacement r) {
  auto& s = state();
  if (r.levelPosX) *r.levelPosX *= s.scaleFactorX.value_or(1);
  if (r.levelPosY) *r.levelPosY *= s.scaleFactorY.value_or(1);
  sendSpriteToScaled(r, false);
}

// Scales and limits the destination, then hands it to moveSpriteToScaled. Scaling comes first
// because the limits are in scaled units.
void moveSpriteTo(SpriteMove r) {
  auto& s = state();
  if (!registered(r.sprite)) {
    platform::print("WARNING(moveSpriteTo): Sprite is not registered.");
    return;
  }
  if (!s.blockScaleX || !s.blockScaleY) return;
  const auto f = flagsOf(r);  // left, top, right, bottom
  const int L = r.sprite->layer;
  const double W = layerW(L), H = layerH(L), bx = *s.blockScaleX, by = *s.blockScaleY;
  if (r.levelPosX) *r.levelPosX *= s.scaleFactorX.value_or(1);
  if (r.levelPosY) *r.levelPosY *= s.scaleFactorY.value_or(1);
  // With 50 columns and a scaled block of 32 the right limit is 1600, so 1700 becomes 1600. A NaN
  // passes both comparisons unchanged and is rejected later by finite().
  if (!s.worldWrapX && r.levelPosX) {
    if (f[2] && *r.levelPosX > W * bx) r.levelPosX = W * bx;
    if (f[0] && *r.levelPosX < 1) r.levelPosX = 1;
  }
  if (!s.worldWrapY && r.levelPosY) {
    if (f[3] && *r.levelPosY > H * by) r.levelPosY = H * by;
    if (f[1] && *r.levelPosY < 1) r.levelPosY = 1;
  }
  if (!s.worldWrapX && r.locX) {
    if (f[2] && *r.locX > W) r.locX = W;
    if (f[0] && *r.locX < 1) r.locX = 1;
  }
  if (!s.worldWrapY && r.locY) {
    if (f[3] && *r.locY > H) r.locY = H;
    if (f[1] && *r.locY < 1) r.locY = 1;
  }
  moveSpriteToScaled(std::move(r));
}

namespace {

// One axis of an eased move, in scaled units: where it starts and is to end, whether the world
// wraps on it, its span and block, the constrain flags at its low and high end, and the sprite's
// half size and offset on it.
struct AxisMove {
  bool isX = true;
  double start = 0, target = 0;
  bool wraps = false;
  double span = 0, block = 0;
  bool lowFlag = false, highFlag = false;
  double half = 0, off = 0;
};

// Where an axis ends, and whether it ends by a jump (`far`: more than four blocks in one frame).
struct AxisPlan {
  bool far = false;
  double target = 0;
};

// The steps of one axis of the move `r` over `frames` frames, written into the sprite's list in
// place: held inside the map where it does not wrap; where it wraps, across the seam when that way
// is shorter, or by a jump when far in one frame (the camera following a focus sprite). A jump or
// an ignored move leaves the list unused (the sprite is idle, so nothing reads it).
AxisPlan planAxis(const SpriteMove& r, int frames, bool focus, const AxisMove& a) {
  MapSprite& sp = *r.sprite;
  StepList& list = a.isX ? sp.deltaX : sp.deltaY;
  AxisPlan out;
  double target = a.target;
  if (!a.wraps) {
    if (a.highFlag && target > a.span - a.half - a.off) target = a.span - a.half - a.off;
    if (a.lowFlag && target < a.half - a.off) target = a.half - a.off;
    const double dist = target - a.start;
    out.far = std::fabs(dist) > 4 * a.block && frames < 2;
    out.target = target;
    fillList(list, dist, frames, r.easing, target);
    return out;
  }
  double t = target;
  if (t > a.span) t -= a.span;
  else if (t < 1) t += a.span;
  const double t2 = a.start < t ? t - a.span : (t < a.start ? t + a.span : t);
  if (std::fabs(a.start - t2) < std::fabs(a.start - t)) {
    const double moved = a.start < t ? a.span : -a.span;
    SpritePlacement p;
    p.sprite = r.sprite;
    p.levelPosX = a.isX ? a.start + moved : *sp.levelPosX;
    p.levelPosY = a.isX ? *sp.levelPosY : a.start + moved;
    sendSpriteToScaled(p, true);
    if (focus) cameraFollowsJump(sp, a.isX ? moved : 0, a.isX ? 0 : moved);
    const double from = a.start + moved;
    out.target = t;
    fillList(list, t - from, frames, r.easing, t);
    return out;
  }
  const double dist = target - a.start;
  if (std::fabs(dist) > 4 * a.block && frames < 2) {
    SpritePlacement p;
    p.sprite = r.sprite;
    p.levelPosX = a.isX ? target : *sp.levelPosX;
    p.levelPosY = a.isX ? *sp.levelPosY : target;
    sendSpriteToScaled(p, false);
    if (focus) cameraFollowsJump(sp, a.isX ? dist : 0, a.isX ? 0 : dist);
    out.target = target;
    fillList(list, 0, 1, "linear", target);
    return out;
  }
  out.target = target;
  fillList(list, dist, frames, r.easing, target);
  return out;
}

}  // namespace

void moveSpriteToScaled(SpriteMove r) {
  auto& s = state();
  auto& ms = state().motion;
  if (!registered(r.sprite)) {
    platform::print("WARNING(moveSpriteTo): Sprite is not registered.");
    return;
  }
  if (!s.blockScaleX || !s.blockScaleY || !validLayer(r.sprite->layer)) return;
  MapSprite& sp = *r.sprite;
  if (sp.isMoving || holdSpriteOf() == r.sprite) return;
  const int n = framesFor(r.time && *r.time >= 1 ? *r.time : 1, s.frameTime);
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  // The target level position, from a loc or the level position given (a target needs both coordinates).
  std::optional<double> tx, ty;
  if (finite(r.locX) && finite(r.locY)) {
    const XY p = IntCon("locToLevelPos", *r.locX, *r.locY, sp.layer, true, true);
    tx = p.x;
    ty = p.y;
  } else if (finite(r.levelPosX) && finite(r.levelPosY)) {
    tx = r.levelPosX;
    ty = r.levelPosY;
  }
  if (!tx || !ty || !sp.levelPosX || !sp.levelPosY) {
    platform::print("WARNING(moveSpriteTo): No destination specified.");
    return;
  }
  const int L = sp.layer;
  const auto& cam = cameraOf(L);
  const double dX = cam.cameraX.value_or(0) - (*sp.levelPosX + bx / 2);
  const double dY = cam.cameraY.value_or(0) - (*sp.levelPosY + by / 2);
  const auto f = flagsOf(r);
  const double sfX = s.scaleFactorX.value_or(1), sfY = s.scaleFactorY.value_or(1);
  const bool focus = isFocus(sp);

  const bool iso = orientation() == 1;
  const AxisPlan ax = planAxis(r, n, focus,
                               AxisMove{true, *sp.levelPosX, *tx, s.worldWrapX, layerW(L) * bx, bx, f[0], f[2],
                                        sp.levelWidth * sfX / 2, sp.offsetX * sfX});
  const AxisPlan ay = planAxis(r, n, focus,
                               AxisMove{false, *sp.levelPosY, *ty, s.worldWrapY, layerH(L) * by, by, f[1], f[3],
                                        iso ? sp.levelWidth * sfX / 2 : sp.levelHeight * sfY / 2,
                                        iso ? sp.offsetX * sfX : sp.offsetY * sfY});
  // A jump
  if (ax.far || ay.far) {
    const double fromX = *sp.levelPosX, fromY = *sp.levelPosY;
    SpritePlacement p;
    p.sprite = r.sprite;
    p.levelPosX = ax.target;
    p.levelPosY = ay.target;
    sendSpriteToScaled(p, false);
    if (focus) {
      const double mx = *sp.levelPosX - fromX, my = *sp.levelPosY - fromY;
      if (mx != 0 || my != 0) {
        PlaceOptions o;
        o.levelPosX = *sp.levelPosX + bx / 2 + dX;
        o.levelPosY = *sp.levelPosY + by / 2 + dY;
        gotoAll(o);
      }
    }
    sp.deltaX.steps.clear();
    sp.deltaY.steps.clear();
    if (r.onComplete) {
      // A listener that jumps again from inside a jump ends after a fixed depth.
      if (ms.jumpDepth >= kMaxJumpDepth) {
        platform::print("WARNING(moveSpriteTo): Too many nested jumps. Listener not called.");
        return;
      }
      ++ms.jumpDepth;
      auto fn = std::move(r.onComplete);
      fn();
      --ms.jumpDepth;
    }
    return;
  }
  sp.isMoving = true;
  sp.onComplete = std::move(r.onComplete);
  bool listed = false;
  for (const auto& m : s.movingSprites)
    if (m == r.sprite) listed = true;
  if (!listed) s.movingSprites.push_back(r.sprite);
}

// Moves by a velocity in map pixels for one frame: at scale factor 2, velX 5 aims 10 units
// further. Edge limits are left to moveSpriteToScaled, and a zero velocity returns early so the
// sprite is not marked as moving.
void moveSprite(const MapSpritePtr& sprite, double velX, double velY) {
  auto& s = state();
  if (!registered(sprite)) {
    platform::print("WARNING(moveSprite): Sprite is not registered.");
    return;
  }
  if (!std::isfinite(velX) || !std::isfinite(velY)) {
    platform::print("WARNING(moveSprite): Velocity is not a finite number.");
    return;
  }
  velX *= s.scaleFactorX.value_or(1);
  velY *= s.scaleFactorY.value_or(1);
  if (velX == 0 && velY == 0) return;
  if (!sprite->levelPosX || !sprite->levelPosY) return;
  SpriteMove r;
  r.sprite = sprite;
  r.levelPosX = *sprite->levelPosX + velX;
  r.levelPosY = *sprite->levelPosY + velY;
  r.time = s.frameTime;
  moveSpriteToScaled(std::move(r));
}

// Stops the sprite where it stands, without calling its completion listener. A sprite that is not
// in the moving list is left untouched.
void cancelSpriteMove(const MapSpritePtr& sprite) {
  auto& s = state();
  if (!sprite) return;
  auto it = std::find(s.movingSprites.begin(), s.movingSprites.end(), sprite);
  if (it == s.movingSprites.end()) return;
  s.movingSprites.erase(it);
  sprite->isMoving = false;
  sprite->deltaX = {};
  sprite->deltaY = {};
  if (sprite->levelPosX && sprite->levelPosY && s.blockScaleX && s.blockScaleY) {
    const XY l = IntCon("levelPosToLoc", *sprite->levelPosX, *sprite->levelPosY, sprite->layer, true, true);
    if (l.x && l.y) {
      // The loc is cut to a whole number and wrapped into the layer: with 50 columns, 51 becomes 1
      // and 0 becomes 50.
      sprite->locX = static_cast<double>(wrapLoc(static_cast<long long>(*l.x), layerW(sprite->layer)));
      sprite->locY = static_cast<double>(wrapLoc(static_cast<long long>(*l.y), layerH(sprite->layer)));
    }
  }
}

}  // namespace tessel
