// The camera step: scroll a layer, keep the anchor on the scrolled cells and shift the window by
// one row and/or column when the camera crosses into another tile.
#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "tessel/internal.hpp"
#include "tessel/lighting.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

enum class Dir { No, Back, Forward };  // Back: up or left; Forward: down or right

// Compares only the sign of the change, so a jump of three tiles reads the same as one. That is
// why moveCameraProc hands stepOnce pieces shorter than a tile.
Dir direction(long prev, long now) {
  if (now == prev) return Dir::No;
  return now < prev ? Dir::Back : Dir::Forward;
}

// One step shorter than a tile on both axes.
int stepOnce(int L, double velX, double velY, bool toggle1) {
  // Returns 1 when the camera loc changed on either axis, even if the window has no cells to
  // shift, and 0 when the step stayed within the same tile.
  auto& s = state();
  auto& cam = cameraOf(L);
  auto& win = windowOf(L);
  // Both scales are dereferenced without a test; moveCameraProc returns early when either is
  // unset.
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const double sx = layerScaleX(L), sy = layerScaleY(L);
  // T and U are the width and height of one cell of this layer on screen. A block of 32 at layer
  // scale 2 gives 64.
  const double T = bx * sx, U = by * sy;
  // The camera moves by the step and its loc follows; the loc before is kept for the direction.
  cam.cameraX = cam.cameraX.value_or(0) + velX;
  cam.cameraY = cam.cameraY.value_or(0) + velY;
  if (!toggle1) renewIsoOffsets(L);
  // The old locs are saved before the next lines overwrite them, since the directions below come
  // from comparing the two. An unset loc counts as 0.
  cam.prevLocX = cam.cameraLocX.value_or(0);
  cam.prevLocY = cam.cameraLocY.value_or(0);
  // Floor rather than truncation, so crossing zero still changes the loc: with a block of 32,
  // camera 100 gives 3 and camera -1 gives -1, not 0.
  cam.cameraLocX = clampToWhole<int>(std::floor(*cam.cameraX / bx));
  cam.cameraLocY = clampToWhole<int>(std::floor(*cam.cameraY / by));
  // Scroll the layer the other way
  double tx, ty;
  // In orientation 1 each velocity moves both screen axes. With velX 4 and velY 0, tx is -4h and
  // ty is -2h; elsewhere the axes stay separate.
  if (orientation() == 1) {
    const double h = isoMod();
    tx = (velY - velX) * h;
    ty = -(velX + velY) * h / 2;
  } else {
    tx = -velX * sx;
    ty = -velY * sy;
  }
  scrollLayer(L, tx, ty);
  auto& gd = groupData(L);
  // Outside orientation 1 this rises by exactly what the anchor falls by: velX 4 at scale 1 gives
  // sX + 4 and anchorX - 4. Their sum is unchanged, so a cell drawn after the scroll lines up with
  // cells drawn before it.
  gd.sX -= tx;
  gd.sY -= ty;
  // Anchor
  win.anchorX -= velX * sx;
  win.anchorY -= velY * sy;
  // Directions, by the sign of the change of the camera loc
  const Dir v = direction(*cam.prevLocY, *cam.cameraLocY);
  const Dir hz = direction(*cam.prevLocX, *cam.cameraLocX);
  // Only the axis that crossed a tile takes the new loc; the other keeps the value its cells were
  // laid out with.
  if (v != Dir::No) cam.tempLocY = cam.cameraLocY;
  if (hz != Dir::No) cam.tempLocX = cam.cameraLocX;
  if (v == Dir::No && hz == Dir::No) return 0;
  const int W = win.rectsWidth, H = win.rectsHeight;
  if (W <= 0 || H <= 0) return 1;
  // Taken before cells are destroyed and redrawn, because updateBlock can dispatch property events
  // to listeners in the middle of a pass. Calls such as updateTile and moveSpriteStep ask
  // refuseWhileBusy first.
  BusyScope busy;
  const long tLX = cam.tempLocX.value_or(0), tLY = cam.tempLocY.value_or(0);
  const long oX = win.rectsOffsetX, oY = win.rectsOffsetY;
  // Sets the map loc shown by window cell 1, 1. With tLX 10 and oX 4 it is 7, the same loc the
  // passes below compute for column 1. updateBlock reads it to place tiles in orientation 1, so it
  // must be current before each draw.
  auto resetRect1 = [&] {
    win.rect1LocX = static_cast<int>(1 + tLX - oX);
    win.rect1LocY = static_cast<int>(1 + tLY - oY);
  };
  // A layer without tiles draws nothing, yet its cells still shift and its anchor still moves,
  // which keeps the window in step with the camera.
  const bool drawable = layerW(L) > 0 && layerH(L) > 0;
  // Column pass first, at the row alignment from before the step
  if (hz != Dir::No) {
    // tLY already holds the new row, but the rows have not shifted yet, so k undoes the change.
    // Moving up from 10 to 9 with oY 4, row 1 still shows 1 + 9 - 4 + 1 = 7, as before the step.
    const long k = v == Dir::Back ? 1 : v == Dir::Forward ? -1 : 0;
    // Edge codes tell updateBlock which side a cell enters from: 1 top, 2 bottom, 3 left, 4 right.
    // In a diagonal step the column pass uses 5, 7, 9 or 11 and the row pass 6, 8, 10 or 12.
    const int code = hz == Dir::Back ? (v == Dir::No ? 3 : v == Dir::Back ? 5 : 9)
                                     : (v == Dir::No ? 4 : v == Dir::Back ? 7 : 11);
    // The leaving column is destroyed while it still has its old index. Its tiles can return to
    // the layer's pools, where the entering column may pick them up again.
    const int leaving = hz == Dir::Back ? W : 1;
    for (int y = H; y >= 1; --y) destroyCell(L, leaving, y);
    if (hz == Dir::Back) win.rects.colsRight();
    else win.rects.colsLeft();
    const int col = hz == Dir::Back ? 1 : W;
    // The new column is placed one cell beyond the old window. With anchorX -16, T 32 and W 10, a
    // column entering at the right stands at 304.
    const double px = hz == Dir::Back ? win.anchorX - T : win.anchorX + W * T;
    for (int y = 1; y <= H && drawable; ++y) {
      resetRect1();
      updateBlock(col + tLX - oX, y + tLY - oY + k, std::nullopt, px, win.anchorY + (y - 1) * U, col, y,
                  code, L);
    }
    // Moved only after the column is drawn: px and the edge shifts in updateBlock both count from
    // the old anchor.
    win.anchorX += hz == Dir::Back ? -T : T;
  }
  // The row pass comes second and needs no correction like k, as the columns are aligned by now.
  // It covers the full width, so the corner cell of a diagonal step gets its final tile here.
  if (v != Dir::No) {
    const int code = v == Dir::Back ? (hz == Dir::No ? 1 : hz == Dir::Back ? 6 : 8)
                                    : (hz == Dir::No ? 2 : hz == Dir::Back ? 10 : 12);
    const int row = v == Dir::Back ? 1 : H;
    const double py = v == Dir::Back ? win.anchorY - U : win.anchorY + H * U;
    const int leaving = v == Dir::Back ? H : 1;
    for (int x = 1; x <= W; ++x) destroyCell(L, x, leaving);
    if (v == Dir::Back) win.rects.rowsDown();
    else win.rects.rowsUp();
    for (int x = 1; x <= W && drawable; ++x) {
      resetRect1();
      updateBlock(x + tLX - oX, row + tLY - oY, std::nullopt, win.anchorX + (x - 1) * T, py, x, row, code, L);
    }
    win.anchorY += v == Dir::Back ? -U : U;
  }
  // Repeated because the loops above do not run when the layer is not drawable, and the window's
  // first loc must still follow the camera.
  resetRect1();
  return 1;
}

// The camera step a walk asks for on one axis: the sprite's step, or, at the step that brings the
// sprite back inside a bound (where the camera waited), the way to the sprite, which picks the
// sprite up where it crosses instead of a whole step past the bound.
double carry(const std::optional<double>& low, const std::optional<double>& high, double before, double after,
             double camera, double scale, double parallax, double step) {
  if ((low && before < *low && !(after < *low)) || (high && before > *high && !(after > *high)))
    stepToBound(after, camera, scale, parallax, step);
  return step;
}

// While a correcting move slides a camera in from outside a bound, the walk takes it towards the
// bound no further than the bound, and not at all while the sprite lies beyond it: thrown onto the
// bound, the correcting move would carry it past. `held` is the step the bound rule gave.
void shortOfBound(const std::optional<double>& low, const std::optional<double>& high, double camera, double sprite,
                  double scale, double parallax, double step, double& held) {
  const bool below = low && camera < *low, above = high && camera > *high;
  if (!below && !above) return;
  const double bound = above ? *high : *low;
  if ((above ? sprite > bound : sprite < bound) || scale == 0 || parallax == 0) {
    held = 0;
    return;
  }
  double room = 0;
  stepToBound(bound, camera, scale, parallax, room);
  held = room > 0 ? std::clamp(step, 0.0, room) : std::clamp(step, room, 0.0);
}

}  // namespace

void stepToBound(double bound, double camera, double scale, double parallax, double& step) {
  // Divides by the parallax because the step is multiplied by it later. At scale 1 and parallax
  // 0.5, going from camera 90 to bound 100 gives a step of 20, which then moves the layer 10. A
  // zero scale or parallax leaves the step as it was.
  if (scale != 0 && parallax != 0) step = (bound - camera) / scale / parallax;
}

// Shortens vx and vy in place. An unset bound is skipped, and a sprite beyond a bound pulls the
// step to that bound even when the camera itself would stay inside.
void holdByBounds(int layer, double& vx, double& vy, std::optional<platform::Point> sprite) {
  const auto& cam = cameraOf(layer);
  const double cx = cam.cameraX.value_or(0), cy = cam.cameraY.value_or(0);
  const double sx = layerScaleX(layer), sy = layerScaleY(layer);
  const double px = layerParallaxX(layer), py = layerParallaxY(layer);
  const bool held = sprite.has_value();
  const double spriteX = held ? sprite->x : 0, spriteY = held ? sprite->y : 0;
  // With bound 100, camera 110 and vx -20 at scale and parallax 1, the camera would reach 90, so
  // vx becomes -10.
  if (cam.constrainLeft && ((held && spriteX / sx < *cam.constrainLeft / sx) || (cx + vx) / sx < *cam.constrainLeft / sx))
    stepToBound(*cam.constrainLeft, cx, sx, px, vx);
  // Tested with the vx the left bound may just have rewritten, so when both apply the right bound
  // decides.
  if (cam.constrainRight &&
      ((held && spriteX / sx > *cam.constrainRight / sx) || (cx + vx) / sx > *cam.constrainRight / sx))
    stepToBound(*cam.constrainRight, cx, sx, px, vx);
  if (cam.constrainTop && ((held && spriteY / sy < *cam.constrainTop / sy) || (cy + vy) / sy < *cam.constrainTop / sy))
    stepToBound(*cam.constrainTop, cy, sy, py, vy);
  if (cam.constrainBottom &&
      ((held && spriteY / sy > *cam.constrainBottom / sy) || (cy + vy) / sy > *cam.constrainBottom / sy))
    stepToBound(*cam.constrainBottom, cy, sy, py, vy);
}

int moveCameraProc(int layer, double velX, double velY, bool toggle1) {
  auto& s = state();
  if (!validLayer(layer) || !s.blockScaleX || !s.blockScaleY) return 0;
  // Refused here because the camera coordinates are running sums: one NaN would stay in them
  // through all later steps.
  if (!std::isfinite(velX) || !std::isfinite(velY)) {
    platform::print("WARNING(moveCameraProc): Camera step is not a finite number. Ignored.");
    return 0;
  }
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  // A step of a tile or more is split, so the window never falls out of step with the camera.
  int pieces = 1;
  // Pieces aim at a fifth of a tile or less. With a block of 32 and velX 40, 40 / 6.4 rounds up to
  // 7 and the doubling stops at 8 pieces of 5. The cap of 1 << 20 bounds the loop for enormous
  // steps.
  if (std::fabs(velX) >= bx || std::fabs(velY) >= by) {
    // A power of two, so that pieces of a step exact in binary add up exactly.
    const double n = std::ceil(std::max(std::fabs(velX) / (bx / 5), std::fabs(velY) / (by / 5)));
    while (pieces < n && pieces < (1 << 20)) pieces *= 2;
  }
  int shifted = 0;
  for (int i = 0; i < pieces; ++i)
    shifted |= stepOnce(layer, velX / pieces, velY / pieces, toggle1);
  return shifted;
}

void moveCameraLayer(int layer, double velX, double velY) {
  if (!validLayer(layer)) return;
  // Parallax is applied here and not in moveCameraProc, so callers of the latter must pass steps
  // already multiplied by it.
  if (cameraOf(layer).parallaxToggle) {
    velX *= layerParallaxX(layer);
    velY *= layerParallaxY(layer);
  }
  moveCameraProc(layer, velX, velY, false);
}

void moveCameraLayerStep(int layer, double velX, double velY) {
  if (refuseWhileBusy("moveCameraLayer")) return;
  moveCameraLayer(layer, velX, velY);
}

void setCameraFocus(const MapSpritePtr& sprite) {
  auto& vs = state().view;
  // A null or removed sprite clears the focus. The previous position is then left as it was, as it
  // is for a sprite without a display object.
  if (!sprite || sprite->removed) {
    vs.cameraFocus.reset();
    return;
  }
  vs.cameraFocus = sprite;
  if (sprite->display) vs.prevPos = {sprite->display->x, sprite->display->y};
}

MapSpritePtr cameraFocus() {
  // The focus does not keep its sprite alive. The removed flag is checked on each read too, since
  // a sprite may be removed after it was given the focus.
  auto sp = state().view.cameraFocus.lock();
  return sp && !sp->removed ? sp : nullptr;
}

platform::Point focusPrevPos() { return state().view.prevPos; }

void changeSpriteLayer(const MapSpritePtr& sprite, std::optional<int> layer) {
  auto& s = state();
  if (!sprite || sprite->removed) {
    platform::print("WARNING(changeSpriteLayer): Sprite is not registered.");
    return;
  }
  if (!layer || !validLayer(*layer)) {
    platform::print("WARNING(changeSpriteLayer): Layer " + (layer ? platform::fmtNum(*layer) : std::string("(none)")) +
                    " doesn't exist.");
    return;
  }
  const int L = *layer;
  sprite->layer = L;
  sprite->level = layerLevel(L);
  const double sfX = s.scaleFactorX.value_or(1), sfY = s.scaleFactorY.value_or(1);
  const double sx = layerScaleX(L), sy = layerScaleY(L);
  // Orientation 1 converts the position through the reference layer and files the display under
  // the group of its tile. The other orientations rescale the display and use the layer's own
  // group.
  if (orientation() == 1) {
    if (sprite->levelPosX && sprite->levelPosY && s.blockScaleX) {
      const auto p = isoTransform2(*sprite->levelPosX, *sprite->levelPosY);
      const XY q = IntCon("levelPosToScreenPos", p[0], p[1], referenceLayer());
      // If the conversion gives no result, the old screen position stays.
      if (q.x && q.y) {
        sprite->sX = *q.x - *s.blockScaleX / 2 + sprite->offsetX * sfX * sx;
        sprite->sY = *q.y + sprite->offsetY * sfY * sy;
      }
    }
    // A moving sprite, or one whose loc lies below 1, is not inserted into a tile group here.
    if (sprite->display && sprite->locX && sprite->locY && *sprite->locX >= 1 && *sprite->locY >= 1 &&
        !sprite->isMoving) {
      const auto g = tileGroup(L, static_cast<long>(*sprite->locX), static_cast<long>(*sprite->locY));
      if (g) g->insert(sprite->display);
    }
  } else {
    scaleSpriteDisplay(*sprite, L);
    if (sprite->levelPosX && sprite->levelPosY && s.blockScaleX) {
      const XY q = IntCon("levelPosToScreenPos", *sprite->levelPosX, *sprite->levelPosY, L);
      if (q.x && q.y) {
        sprite->sX = *q.x + sprite->offsetX * sfX * sx;
        sprite->sY = *q.y + sprite->offsetY * sfY * sy;
      }
    }
    if (sprite->display) {
      auto g = layerGroup(L);
      if (g) g->insert(sprite->display);
    }
  }
  if (sprite->lighting && sprite->display) {
    auto l = s.map->layer(L);
    // Layer light runs from 0 to 255 and a fill from 0 to 1, so 127.5 becomes 0.5; values outside
    // the range are clamped first.
    sprite->display->fill = platform::Color{static_cast<float>(std::clamp(l->redLight, 0.0, 255.0) / 255),
                                            static_cast<float>(std::clamp(l->greenLight, 0.0, 255.0) / 255),
                                            static_cast<float>(std::clamp(l->blueLight, 0.0, 255.0) / 255), 1};
  }
  // Its light leaves the old layer at once and is cast on the new one at the next refresh frame.
  if (s.enableLighting && sprite->light) {
    clearLightArea(*sprite->light);
    sprite->light->layer = L;
    sprite->light->level = sprite->level;
  }
}

void moveSpriteStep(MapSprite& sprite, double dx, double dy) {
  if (refuseWhileBusy("moveSpriteStep")) return;
  auto& s = state();
  if (!std::isfinite(dx) || !std::isfinite(dy) || !s.blockScaleX || !s.blockScaleY) return;
  if (sprite.levelPosX) *sprite.levelPosX += dx;
  if (sprite.levelPosY) *sprite.levelPosY += dy;
  const auto focus = cameraFocus();
  if (!focus || focus.get() != &sprite || !validLayer(sprite.layer)) return;
  const int L = sprite.layer;
  const auto& cam = cameraOf(L);
  const double camX = cam.cameraX.value_or(0), camY = cam.cameraY.value_or(0);
  const double px = sprite.levelPosX.value_or(0) + *s.blockScaleX / 2;
  const double py = sprite.levelPosY.value_or(0) + *s.blockScaleY / 2;
  // A bound stops the camera, never the sprite.
  double cx = carry(cam.constrainLeft, cam.constrainRight, px - dx, px, camX, layerScaleX(L), layerParallaxX(L), dx);
  double cy = carry(cam.constrainTop, cam.constrainBottom, py - dy, py, camY, layerScaleY(L), layerParallaxY(L), dy);
  holdByBounds(L, cx, cy, platform::Point{px, py});
  if (cam.override) {
    shortOfBound(cam.constrainLeft, cam.constrainRight, camX, px, layerScaleX(L), layerParallaxX(L), dx, cx);
    shortOfBound(cam.constrainTop, cam.constrainBottom, camY, py, layerScaleY(L), layerParallaxY(L), dy, cy);
  }
  // moveCameraProc splits a step of a tile or more (a far bound), so no window falls behind.
  for (int i = 1; i <= layerCount(); ++i) moveCameraProc(i, cx * layerParallaxX(i), cy * layerParallaxY(i), false);
}

}  // namespace tessel
