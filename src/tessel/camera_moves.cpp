// Camera moves: requests become per-layer step lists that the frame update carries out; far
// one-frame moves place the camera at once, and wrapping worlds take the short way over the seam.
#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "tessel/easing_steps.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/motion_state.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// A missing, NaN or infinite coordinate counts as not given, so the request falls back to another
// target or is refused.
bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

StepList listOf(double distance, int n, std::string_view easing) {
  StepList l;
  l.steps = easingSteps(distance, n, easing);
  return l;
}

// The single zero step keeps the list non-empty while adding no distance, for an axis whose target
// is reached by placing the camera.
StepList placedList() {
  StepList l;
  l.steps = {0.0};
  return l;
}

bool registeredSprite(const MapSpritePtr& sp) {
  if (!sp || sp->removed) return false;
  return std::find(state().objects.begin(), state().objects.end(), sp) != state().objects.end();
}

// The target of a request in camera coordinates; a tile wins over a sprite, a sprite over a
// position. `viewCentre`: a position is the view centre (half a tile is added).
std::optional<std::pair<double, double>> targetOf(const CameraMove& r, bool viewCentre) {
  // The block scales are read unchecked; moveCameraTo2 returns early when either is unset.
  const auto& s = state();
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const double sfX = s.scaleFactorX.value_or(1), sfY = s.scaleFactorY.value_or(1);
  std::optional<std::pair<double, double>> t;
  // The three cases run from weakest to strongest and each overwrites the one before, so their
  // order is the priority.
  if (finite(r.levelPosX) && finite(r.levelPosY))
    t = {*r.levelPosX + (viewCentre ? bx / 2 : 0), *r.levelPosY + (viewCentre ? by / 2 : 0)};
  if (registeredSprite(r.sprite) && r.sprite->levelPosX && r.sprite->levelPosY)
    t = {*r.sprite->levelPosX + r.sprite->levelWidth * sfX / 2 + r.sprite->offsetX * sfX,
         *r.sprite->levelPosY + r.sprite->levelHeight * sfY / 2 + r.sprite->offsetY * sfY};
  if (finite(r.locX) && finite(r.locY)) t = {*r.locX * bx, *r.locY * by};
  return t;
}

void placeLayer(int layer, double x, double y, bool disableParallax) {
  PlaceOptions o;
  o.levelPosX = x;
  o.levelPosY = y;
  o.disableParallax = disableParallax;
  gotoLayer(o, layer);
  // A placement inside a request keeps the request's parallax switch.
  cameraOf(layer).parallaxToggle = !disableParallax;
}

void placeAllLayers(double x, double y, bool disableParallax) {
  PlaceOptions o;
  o.levelPosX = x;
  o.levelPosY = y;
  o.disableParallax = disableParallax;
  gotoAll(o);
  for (int i = 1; i <= layerCount(); ++i) cameraOf(i).parallaxToggle = !disableParallax;
}

// Measures each axis from the layer's own camera. A layer that is still moving ignores the
// request; nothing is queued.
void perLayer(const CameraMove& r, int L, int n) {
  auto& s = state();
  auto& cam = cameraOf(L);
  if (cam.isCameraMoving) return;
  const auto t = targetOf(r, false);
  if (!t) {
    platform::print("WARNING(moveCameraTo): No destination specified.");
    return;
  }
  // Parallax is touched only once a target is known, so a refused request leaves it as it was.
  if (r.disableParallax) cam.parallaxToggle = false;
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  std::optional<double> placeX, placeY;
  auto axis = [&](bool isX, double target, bool wraps, double span) {
    const double start = isX ? cam.cameraX.value_or(0) : cam.cameraY.value_or(0);
    StepList& list = isX ? cam.deltaX : cam.deltaY;
    if (wraps && span > 0) {
      // Brings the target into the layer by one span at most: with a span of 1000, 1200 becomes
      // 200 and -30 becomes 970.
      double T = target > span ? target - span : (target < 1 ? target + span : target);
      // T2 is the same spot one span away, on the other side of the start. With span 1000, start
      // 900 and T 100, T2 is 1100: 200 away instead of 800. The camera is then re-placed at -100
      // and the steps cover 200 up to 100.
      const double T2 = start < T ? T - span : (T < start ? T + span : T);
      if (std::fabs(start - T2) < std::fabs(start - T)) {
        // Re-placed one span over, where the repeating layer looks the same.
        const double moved = start < T ? start + span : start - span;
        placeLayer(L, isX ? moved : cam.cameraX.value_or(0), isX ? cam.cameraY.value_or(0) : moved, true);
        // The re-placement above passes true and so leaves the parallax switch off; it goes back
        // on unless the request disables it.
        if (!r.disableParallax) cam.parallaxToggle = true;
        list = listOf(T - moved, n, r.easing);
        return;
      }
      // The direct way aims at the target's image inside the layer.
      target = T;
    } else {
      // The inner max keeps the upper bound at 1 or more, since std::clamp needs ordered bounds
      // even when the span is 0.
      target = std::clamp(target, 1.0, std::max(1.0, span));
    }
    // A one-frame move is placed whatever its distance. Both axes only note their coordinate here,
    // so that one placement after them serves both.
    if (n == 1) {
      (isX ? placeX : placeY) = target;
      list = placedList();
    } else {
      list = listOf(target - start, n, r.easing);
    }
  };
  axis(true, t->first, s.worldWrapX, layerW(L) * bx);
  axis(false, t->second, s.worldWrapY, layerH(L) * by);
  // An axis that is not placed keeps its current camera coordinate.
  if (placeX || placeY)
    placeLayer(L, placeX.value_or(cam.cameraX.value_or(0)), placeY.value_or(cam.cameraY.value_or(0)),
               r.disableParallax);
  cam.heldBackX = cam.heldBackY = 0;
  cam.isCameraMoving = true;
}

// Measures the move on one reference layer and gives every layer a copy of the same step lists.
// One layer still moving is enough to drop the whole request.
void allLayers(const CameraMove& r, int n) {
  auto& s = state();
  for (int i = 1; i <= layerCount(); ++i)
    if (cameraOf(i).isCameraMoving) return;
  const auto t = targetOf(r, true);
  if (!t) {
    platform::print("WARNING(moveCameraTo): No destination specified.");
    return;
  }
  int ref = referenceLayer();
  // A registered sprite's own layer supplies the start coordinate and the span.
  if (registeredSprite(r.sprite) && validLayer(r.sprite->layer)) ref = r.sprite->layer;
  if (r.disableParallax)
    for (int i = 1; i <= layerCount(); ++i) cameraOf(i).parallaxToggle = false;
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  auto& rc = cameraOf(ref);
  auto setAll = [&](bool isX, const StepList& l) {
    for (int i = 1; i <= layerCount(); ++i) (isX ? cameraOf(i).deltaX : cameraOf(i).deltaY) = l;
  };
  auto axis = [&](bool isX, double target, bool wraps, double span, double b) {
    const double start = isX ? rc.cameraX.value_or(0) : rc.cameraY.value_or(0);
    auto place = [&](double v) {
      placeAllLayers(isX ? v : rc.cameraX.value_or(0), isX ? rc.cameraY.value_or(0) : v, r.disableParallax);
    };
    double limit = 5 * b;
    if (wraps && span > 0) {
      const double T = target > span ? target - span : (target < 1 ? target + span : target);
      const double T2 = start < T ? T - span : (T < start ? T + span : T);
      if (std::fabs(start - T2) < std::fabs(start - T)) {
        place(start < T ? start + span : start - span);
        // Read again after the placement, so the steps start from where the camera now stands.
        const double from = isX ? rc.cameraX.value_or(0) : rc.cameraY.value_or(0);
        setAll(isX, listOf(T - from, n, r.easing));
        return;
      }
      target = T;
      limit = 4 * b;
    } else {
      target = std::clamp(target, 1.0, std::max(1.0, span));
    }
    // Only a one-frame move beyond the limit is placed. With a block of 32 the limit is 160, or
    // 128 on a wrapping axis, so a distance of 150 is stepped on the first and placed on the
    // second.
    if (n == 1 && std::fabs(target - start) > limit) {
      setAll(isX, placedList());
      place(target);
    } else {
      setAll(isX, listOf(target - start, n, r.easing));
    }
  };
  axis(true, t->first, s.worldWrapX, layerW(ref) * bx, bx);
  axis(false, t->second, s.worldWrapY, layerH(ref) * by, by);
  for (int i = 1; i <= layerCount(); ++i) {
    auto& cam = cameraOf(i);
    cam.heldBackX = cam.heldBackY = 0;
    cam.isCameraMoving = true;
  }
  // Makes cancelCameraMove stop all layers, even when it is asked for one.
  s.refMove = true;
}

}  // namespace

void moveCameraTo2(const CameraMove& r) {
  auto& s = state();
  if (layerCount() == 0 || !s.blockScaleX || !s.blockScaleY) {
    platform::print("WARNING(moveCameraTo): No map is shown.");
    return;
  }
  // A time that is missing, NaN or below 1 counts as 1.
  const int n = framesFor(r.time && *r.time >= 1 ? *r.time : 1, s.frameTime);
  if (r.layer) {
    int L = *r.layer;
    if (!validLayer(L)) {
      platform::print("WARNING(moveCameraTo): Layer out of bounds. Defaulting to layer " +
                      platform::fmtNum(referenceLayer()) + ".");
      L = referenceLayer();
    }
    perLayer(r, L, n);
  } else {
    allLayers(r, n);
  }
}

// Only the level position is scaled here, in the by-value copy; moveCameraTo2 expects it already
// scaled.
void moveCameraTo(CameraMove r) {
  auto& s = state();
  if (r.levelPosX) *r.levelPosX *= s.scaleFactorX.value_or(1);
  if (r.levelPosY) *r.levelPosY *= s.scaleFactorY.value_or(1);
  moveCameraTo2(r);
}

void moveCamera(double velX, double velY, std::optional<int> layer) {
  auto& s = state();
  if (layerCount() == 0 || !s.blockScaleX || !s.blockScaleY) return;
  // Checked here because targetOf would treat such a position as missing.
  if (!std::isfinite(velX) || !std::isfinite(velY)) {
    platform::print("WARNING(moveCamera): Velocity is not a finite number.");
    return;
  }
  const int L = layer && validLayer(*layer) ? *layer : referenceLayer();
  const auto& cam = cameraOf(L);
  CameraMove r;
  r.time = s.frameTime;
  // Half a block is taken off because the request names no layer, and allLayers adds it back:
  // camera 100, velocity 5 and block 32 at scale 1 give 89, then 105.
  r.levelPosX = cam.cameraX.value_or(0) + velX * s.scaleFactorX.value_or(1) - *s.blockScaleX / 2;
  r.levelPosY = cam.cameraY.value_or(0) + velY * s.scaleFactorY.value_or(1) - *s.blockScaleY / 2;
  moveCameraTo2(r);
}

void cancelCameraMove(std::optional<int> layer) {
  auto& s = state();
  const bool all = s.refMove || !layer;
  bool cancelled = false;
  for (int i = 1; i <= layerCount(); ++i) {
    if (!all && i != *layer) continue;
    auto& cam = cameraOf(i);
    if (cam.deltaX.steps.empty() && cam.deltaY.steps.empty()) continue;
    // A layer is skipped only when both axes are done; one unfinished axis is enough to cancel
    // both.
    if (cam.deltaX.done() && cam.deltaY.done()) continue;
    cam.deltaX = {};
    cam.deltaY = {};
    cam.isCameraMoving = false;
    cam.parallaxToggle = true;
    cam.override = false;
    cancelled = true;
  }
  // With nothing left to cancel, the held sprite and refMove stay as they are.
  if (cancelled) {
    clearHoldSprite();
    if (all) s.refMove = false;
  }
}

}  // namespace tessel
