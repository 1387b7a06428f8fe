// Camera constraints: bounds that keep each layer's camera inside a rectangle of the map, the
// correcting moves that bring the cameras inside, parallax alignment and the camera read-out.
#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/motion_state.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// Range allowed for the camera's centre, not the edges of the rectangle itself: half a view is
// already taken off at either side. Values are in the unit of cameraX and cameraY, that is level
// pixels times the scale factor plus half a block; getCamera undoes both.
struct Bounds {
  double top = 0, bottom = 0, left = 0, right = 0;
};

double tileW() {
  const auto& s = state();
  return s.worldScaleX.value_or(s.map->tilewidth > 0 ? s.map->tilewidth : 1);
}
// With orientation 1 a tile counts as high as it is wide, so vertical locations are measured by
// the width.
double tileH() {
  const auto& s = state();
  if (orientation() == 1) return tileW();
  return s.worldScaleY.value_or(s.map->tileheight > 0 ? s.map->tileheight : 1);
}

// Must pass before blockScaleX and blockScaleY are dereferenced, as they are empty optionals until
// set.
bool ready(std::string_view fn) {
  const auto& s = state();
  if (layerCount() == 0 || !s.blockScaleX || !s.blockScaleY) {
    platform::print("WARNING(" + std::string(fn) + "): No map is shown.");
    return false;
  }
  return true;
}

// Slots are top, left, bottom, right, unlike the left, top, right, bottom order of
// ConstrainOptions::edges. An entry pairs the layer number with its bound, and a layer without
// that bound has no entry.
BoundTables tables() {
  BoundTables t;
  for (int i = 1; i <= layerCount(); ++i) {
    const auto& c = cameraOf(i);
    if (c.constrainTop) t[0].emplace_back(i, *c.constrainTop);
    if (c.constrainLeft) t[1].emplace_back(i, *c.constrainLeft);
    if (c.constrainBottom) t[2].emplace_back(i, *c.constrainBottom);
    if (c.constrainRight) t[3].emplace_back(i, *c.constrainRight);
  }
  return t;
}

bool isParallax(int i) { return layerParallaxX(i) != 1 || layerParallaxY(i) != 1; }

// Whole-map bounds of a layer by its own scale, without the screen origin.
Bounds wholeMap(int i) {
  // Half the view is divided by the layer's scale, since a magnified layer shows less of the map.
  // With a 320 wide view, scale 1, blocks of 32 and a map 3200 wide, hx is 160, so left is 176 and
  // right 3056; getCamera reports these as 160 and 3040.
  const auto& s = state();
  const auto vm = viewMetrics();
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const double W = s.worldSizeX.value_or(0) * bx, H = s.worldSizeY.value_or(0) * by;
  const double hx = vm.width / 2 / layerScaleX(i), hy = vm.height / 2 / layerScaleY(i);
  return {hy + by / 2, H - (hy - by / 2), hx + bx / 2, W - (hx - bx / 2)};
}

double alignAxis(const std::optional<std::string>& how, bool isX, double m, const Bounds& b, double span,
                 double parallax, double current) {
  if (!how) return current;
  if (*how == "center") return span / 2 + (m - span / 2) * parallax;
  if (isX && *how == "left") return b.left + (m - b.left) * parallax;
  if (isX && *how == "right") return b.right + (m - b.right) * parallax;
  if (!isX && *how == "top") return b.top + (m - b.top) * parallax;
  if (!isX && *how == "bottom") return b.bottom + (m - b.bottom) * parallax;
  return current;
}

BoundTables constrain(const ConstrainOptions& o, bool toScreen, std::string_view fn) {
  auto& s = state();
  auto& ms = state().motion;
  if (!ready(fn)) return {};
  if (o.layer && !validLayer(*o.layer)) {
    platform::print("WARNING(" + std::string(fn) + "): Layer " + platform::fmtNum(*o.layer) + " doesn't exist.");
    return tables();
  }
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const double sfX = s.scaleFactorX.value_or(1), sfY = s.scaleFactorY.value_or(1);
  const double W = s.worldSizeX.value_or(0) * bx, H = s.worldSizeY.value_or(0) * by;
  // Edges given, in map pixels
  std::optional<double> eL, eT, eR, eB;
  bool gL = false, gT = false, gR = false, gB = false;
  if (toScreen) {
    // Here the flags only choose which edges of the whole map take effect; all four do when none
    // are passed.
    const auto e = o.edges.value_or(std::array<bool, 4>{true, true, true, true});
    gL = e[0];
    gT = e[1];
    gR = e[2];
    gB = e[3];
  } else {
    // A NaN or infinite edge is treated as not given, so it neither clamps nor leaves a bound
    // behind.
    auto fin = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
    if (o.loc) {
      if (auto v = fin(o.loc->left)) eL = *v * tileW();
      if (auto v = fin(o.loc->top)) eT = *v * tileH();
      if (auto v = fin(o.loc->right)) eR = *v * tileW();
      if (auto v = fin(o.loc->bottom)) eB = *v * tileH();
    } else if (o.levelPos) {
      eL = fin(o.levelPos->left);
      eT = fin(o.levelPos->top);
      eR = fin(o.levelPos->right);
      eB = fin(o.levelPos->bottom);
    }
    gL = eL.has_value();
    gT = eT.has_value();
    gR = eR.has_value();
    gB = eB.has_value();
  }
  // Kept in the shared motion state, so a later call without alignment reuses the last one. This
  // is stored even when the unchanged-bounds return below is taken.
  if (o.xAlign) ms.xAlign = o.xAlign;
  if (o.yAlign) ms.yAlign = o.yAlign;
  // Missing edges fall back to the map's own, which keeps the arithmetic below defined; the bounds
  // they yield are cleared again at the end.
  const double L = eL ? *eL * sfX : 0, T = eT ? *eT * sfY : 0, R = eR ? *eR * sfX : W, B = eB ? *eB * sfY : H;
  // Master bounds, from the reference layer
  const int ref = referenceLayer();
  auto& rc = cameraOf(ref);
  const auto vm = viewMetrics();
  const double hx = vm.width / 2 / layerScaleX(ref), hy = vm.height / 2 / layerScaleY(ref);
  Bounds mb;
  if (orientation() == 1) {
    // Dividing the view by the scale is not used for this orientation. The reach of the view is
    // measured instead, as the distance from the camera to screen corners converted to level
    // positions.
    const XY p = convert("screenPosToLevelPos", vm.width, 0.0);
    const XY q = convert("screenPosToLevelPos", 0.0, 0.0);
    const double dy = rc.cameraY.value_or(0) - p.y.value_or(0) * sfY;
    const double dx = rc.cameraX.value_or(0) - q.x.value_or(0) * sfX;
    if (toScreen) mb = {dy + by / 2, H - dy + 2 * by, dx + bx / 2, W - dx + 2 * bx};
    else mb = {T + dy - by / 2, B - (dy - 2 * by), L + dx - bx / 2, R - (dx - 2 * bx)};
  } else if (toScreen) {
    mb = {hy + by / 2 - vm.originY, H - (hy - by / 2) + vm.originY, hx + bx / 2 - vm.originX,
          W - (hx - bx / 2) + vm.originX};
  } else {
    // A location times the tile size is the tile's far edge, hence minus half a block on the left.
    // With tiles and blocks of 32, scale factor 1, a 320 view and no origin offset, location 1
    // gives 32 + 160 - 16 = 176, the same as the whole map's left bound.
    mb = {T + hy - by / 2 - vm.originY, B - (hy - by / 2) + vm.originY, L + hx - bx / 2 - vm.originX,
          R - (hx - bx / 2) + vm.originX};
  }
  // A rectangle smaller than the view would give crossed bounds, so both collapse to their
  // midpoint. With a map 200 wide, a 320 view and blocks of 32, 176 and 56 become 116, which is
  // level position 100, the middle of the map.
  if (mb.bottom < mb.top) mb.top = mb.bottom = (mb.top + mb.bottom) / 2;
  if (mb.right < mb.left) mb.left = mb.right = (mb.left + mb.right) / 2;
  // Repeated calls with the same result stop here, without restarting moves or changing the held
  // sprite. An empty bound equals no number, so this needs all four stored on the reference layer.
  if (rc.constrainTop == mb.top && rc.constrainBottom == mb.bottom && rc.constrainLeft == mb.left &&
      rc.constrainRight == mb.right)
    return tables();
  const double rx = rc.cameraX.value_or(0), ry = rc.cameraY.value_or(0);
  double mX = rx, mY = ry;
  const double rpx = layerParallaxX(ref), rpy = layerParallaxY(ref);
  // mX and mY are the master position that parallax layers align to. The reference camera is
  // divided by its parallax before the comparison, and a factor of 0 is left out because it can't
  // be divided by.
  if (rpy != 0 && ry / rpy < mb.top) mY = mb.top;
  else if (rpy != 0 && ry / rpy > mb.bottom) mY = mb.bottom;
  if (rpx != 0 && rx / rpx < mb.left) mX = mb.left;
  else if (rpx != 0 && rx / rpx > mb.right) mX = mb.right;
  // With a single layer named, alignment starts from where the reference camera stands now, not
  // from a corrected position.
  if (o.layer) {
    mX = rx;
    mY = ry;
  }
  const int first = o.layer ? *o.layer : 1, last = o.layer ? *o.layer : layerCount();
  // Bounds first, then the correcting moves
  for (int i = first; i <= last; ++i) {
    auto& c = cameraOf(i);
    const Bounds b = isParallax(i) ? wholeMap(i) : mb;
    // All four bounds are stored for now, even those not asked for; the second loop empties the
    // surplus after the layer's move is issued.
    c.constrainTop = b.top;
    c.constrainBottom = b.bottom;
    c.constrainLeft = b.left;
    c.constrainRight = b.right;
  }
  for (int i = first; i <= last; ++i) {
    auto& c = cameraOf(i);
    const double cx = c.cameraX.value_or(0), cy = c.cameraY.value_or(0);
    double tx = cx, ty = cy;
    if (isParallax(i)) {
      const Bounds b = wholeMap(i);
      // Parallax layers are not clamped to their bounds but placed from the master position.
      // Without a stored alignment the target is their present position.
      tx = alignAxis(ms.xAlign, true, mX, b, W, layerParallaxX(i), cx);
      ty = alignAxis(ms.yAlign, false, mY, b, H, layerParallaxY(i), cy);
    } else {
      // Only requested edges pull the camera in, and a camera already inside keeps its position as
      // the target.
      if (gL && cx < *c.constrainLeft) tx = *c.constrainLeft;
      if (gR && cx > *c.constrainRight) tx = *c.constrainRight;
      if (gT && cy < *c.constrainTop) ty = *c.constrainTop;
      if (gB && cy > *c.constrainBottom) ty = *c.constrainBottom;
    }
    // Cancelling comes first, as doing it after moveCameraTo2 would hit the new move too.
    cancelCameraMove(i);
    CameraMove r;
    r.layer = i;
    r.levelPosX = tx;
    r.levelPosY = ty;
    r.time = o.time;
    r.easing = o.easing;
    // alignAxis has already applied the parallax factor, so applying it again would shift the
    // target.
    r.disableParallax = true;
    moveCameraTo2(r);
    c.override = true;
    // This also drops a bound left by an earlier call: the new set of edges replaces the old one
    // and is not merged with it.
    if (!gL) c.constrainLeft.reset();
    if (!gR) c.constrainRight.reset();
    if (!gT) c.constrainTop.reset();
    if (!gB) c.constrainBottom.reset();
  }
  // The hold position is taken from the display object at this moment and stays empty if the
  // sprite has none. Without a usable sprite in the options, the one already held remains.
  if (o.holdSprite && !o.holdSprite->removed) {
    ms.holdSprite = o.holdSprite;
    ms.holdPos.reset();
    if (o.holdSprite->display) ms.holdPos = platform::Point{o.holdSprite->display->x, o.holdSprite->display->y};
  }
  return tables();
}

}  // namespace

// Edges come from loc or levelPos; if both are passed, loc wins and levelPos is ignored.
BoundTables constrainCamera(const ConstrainOptions& o) { return constrain(o, false, "constrainCamera"); }

BoundTables constrainCameraToScreen(const ConstrainOptions& o) {
  return constrain(o, true, "constrainCameraToScreen");
}

// Without a layer all are freed, and a number that matches none does nothing. No camera is moved,
// and the stored alignment and held sprite remain.
void removeCameraConstraints(std::optional<int> layer) {
  for (int i = 1; i <= layerCount(); ++i) {
    if (layer && i != *layer) continue;
    auto& c = cameraOf(i);
    c.constrainLeft.reset();
    c.constrainTop.reset();
    c.constrainRight.reset();
    c.constrainBottom.reset();
  }
}

// Aligns one layer to the reference camera as it stands. The alignment is used for this move only
// and does not replace the one constrain keeps in the motion state.
void alignParallaxLayer(int layer, std::optional<std::string> xAlign, std::optional<std::string> yAlign) {
  auto& s = state();
  if (!ready("alignParallaxLayer")) return;
  if (!validLayer(layer)) {
    platform::print("WARNING(alignParallaxLayer): Layer " + platform::fmtNum(layer) + " doesn't exist.");
    return;
  }
  if (layerParallaxX(layer) == 1 || layerParallaxY(layer) == 1) return;
  const Bounds b = wholeMap(layer);
  const auto& rc = cameraOf(referenceLayer());
  const auto& c = cameraOf(layer);
  const double W = s.worldSizeX.value_or(0) * *s.blockScaleX, H = s.worldSizeY.value_or(0) * *s.blockScaleY;
  CameraMove r;
  r.layer = layer;
  r.levelPosX = alignAxis(xAlign, true, rc.cameraX.value_or(0), b, W, layerParallaxX(layer), c.cameraX.value_or(0));
  r.levelPosY = alignAxis(yAlign, false, rc.cameraY.value_or(0), b, H, layerParallaxY(layer), c.cameraY.value_or(0));
  r.time = 1;
  r.disableParallax = true;
  moveCameraTo2(r);
}

std::optional<CameraView> getCamera(std::optional<int> layer) {
  auto& s = state();
  if (!ready("getCamera")) return std::nullopt;
  int L = referenceLayer();
  if (layer) {
    if (!validLayer(*layer)) {
      platform::print("WARNING(getCamera): Layer " + platform::fmtNum(*layer) + " doesn't exist.");
      return std::nullopt;
    }
    L = *layer;
  }
  const auto& c = cameraOf(L);
  const double cx = c.cameraX.value_or(0), cy = c.cameraY.value_or(0);
  const double sfX = s.scaleFactorX.value_or(1), sfY = s.scaleFactorY.value_or(1);
  const double tw = tileW(), th = tileH();
  CameraView v;
  v.levelPosX = (cx - *s.blockScaleX / 2) / sfX;
  v.levelPosY = (cy - *s.blockScaleY / 2) / sfY;
  // Rounding up makes locations start at 1 and gives a tile its far edge. With tiles of 32 and
  // scale factor 1, cx 176 gives 160 / 32 = 5, while 177 gives 161 / 32, just over 5, so location
  // 6.
  v.locX = std::ceil((cx / sfX - tw / 2) / tw);
  v.locY = std::ceil((cy / sfY - th / 2) / th);
  return v;
}

}  // namespace tessel
