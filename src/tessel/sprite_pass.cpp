// The sprite pass of the frame update: sprite lights, placement from level positions, read-back of sprites
// driven by physics, the camera on a physics-driven focus, and depth rows.
#include <algorithm>
#include <cmath>

#include "platform/colour.hpp"
#include "platform/physics.hpp"
#include "tessel/internal.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/motion_state.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// Brings the sprites up to date for one frame. spritePass walks a copy of the object list and
// takes one of two paths: a sprite without an active body is placed from its level position, while
// one with an active body has its level position and location read back from the display. On the
// second path a focus sprite may also pull the camera along. Depth rows and light casting come
// afterwards, as they use the level position settled by then. The camera focus and the held sprite
// are looked up once, before the walk.
const LayerPhysics* layerPhysicsOf(int layer) {
  const auto& m = state().physicsData.layer;
  auto it = m.find(layer);
  return it == m.end() ? nullptr : &it->second;
}

// Gives the sprite its layer's light colour. The read-back path uses this, while placed sprites go
// through litColour.
void baseColour(MapSprite& sp) {
  if (!sp.lighting || sp.kind == "line" || !sp.display) return;
  if (auto l = state().map->layer(sp.layer)) sp.display->fill = platform::rgb255(l->redLight, l->greenLight, l->blueLight);
}

// Colours the sprite by the light at its tile, so it needs a location and runs after placeSprite.
// The id list is a shared buffer: it is cleared first, filled by the hook and then copied to the
// sprite.
void litColour(MapSprite& sp) {
  auto& s = state();
  auto& hooks = state().lighting;
  if (!sp.lighting || !sp.display || sp.kind == "line") return;
  if (!s.enableLighting || !hooks.litColor || !sp.locX || !sp.locY) return;
  auto& ids = state().motion.litBy;
  ids.clear();
  const auto c = hooks.litColor(sp.layer, static_cast<int>(*sp.locX), static_cast<int>(*sp.locY), ids);
  sp.display->fill = platform::rgb255(c[0], c[1], c[2]);
  if (!sp.litBy) sp.litBy.emplace();
  sp.litBy->assign(ids.begin(), ids.end());
}

// Camera follow of a focus sprite driven by physics; `threshold` is the distance it needs.
void follow(MapSprite& sp, double threshold) {
  auto& s = state();
  const int L = sp.layer;
  const auto& cam = cameraOf(L);
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const double sfX = s.scaleFactorX.value_or(1), sfY = s.scaleFactorY.value_or(1);
  const double cx = cam.cameraX.value_or(0), cy = cam.cameraY.value_or(0);
  const double lx = sp.levelPosX.value_or(0), ly = sp.levelPosY.value_or(0);
  // The distance from the camera to the sprite's centre. With the camera at 100, a sprite at 120
  // and a scaled width of 32, vx is 120 + 16 - 100 = 36.
  double vx = lx + sp.levelWidth * sfX / 2 - cx;
  double vy = ly + sp.levelHeight * sfY / 2 - cy;
  holdByBounds(L, vx, vy, platform::Point{lx + bx / 2, ly + by / 2});
  // Written as a negation so that a distance that is not a number also ends here.
  if (!(std::fabs(vx) > threshold || std::fabs(vy) > threshold)) return;
  CameraMove r;
  // Turns the distance back into a position for the sprite's corner. If the bounds left vx at 36
  // in the example above, this gives 100 - 16 + 36 = 120, the sprite's own position.
  r.levelPosX = cx - sp.levelWidth * sfX / 2 + vx;
  r.levelPosY = cy - sp.levelHeight * sfY / 2 + vy;
  moveCameraTo2(r);
}

// Derives the sprite's level position and tile location from where it stands on the screen. A
// resting sprite wholly outside the screen goes the other way: its body sleeps and it is placed
// from its stored position.
void readBack(MapSprite& sp, platform::Body& body, bool isFocus, bool isHeld) {
  auto& s = state();
  auto& vs = state().view;
  auto& ms = state().motion;
  const int L = sp.layer;
  const platform::Point c = sp.display->localToContent(0, 0);
  if (isHeld) {
    // The held sprite stays where the focus was, or where it was itself when it is not the focus.
    const platform::Point pin = isFocus || !ms.holdPos ? vs.prevPos : *ms.holdPos;
    // spritePass updates prevPos only after this call, so a held focus is put back where it stood
    // at the end of its last read-back.
    sp.display->x = pin.x;
    sp.display->y = pin.y;
  }
  const double zx = s.masterGroup ? s.masterGroup->xScale : 1, zy = s.masterGroup ? s.masterGroup->yScale : 1;
  // A map zoomed to nothing has no position to read.
  if (std::fabs(zx) < 1e-9 || std::fabs(zy) < 1e-9) return;
  // The zoom is undone about the centre of the viewable area, the master group's pivot.
  const platform::Point mc = viewCentre();
  // With the centre at 512 and zoom 2, a sprite seen at 712 lies at (712 - 512) / 2 + 512 = 612.
  const double sxp = (c.x - mc.x) / zx + mc.x;
  const double syp = (c.y - mc.y) / zy + mc.y;
  // A mirrored sprite has a negative scale, so the half sizes use its absolute value.
  const double hw = sp.display->width() * std::fabs(sp.display->xScale) / 2;
  const double hh = sp.display->height() * std::fabs(sp.display->yScale) / 2;
  const bool off = sxp - hw > s.screen.right || sxp + hw < s.screen.left || syp - hh > s.screen.bottom ||
                   syp + hh < s.screen.top;
  const auto* lp = layerPhysicsOf(L);
  const bool follows = isFocus && !isHeld;
  if (!sp.isMoving && off) {
    body.setAwake(false);
    // Outside orientation 1, parking is switched off just for this placement and then put back, so
    // the sprite's own setting survives.
    const bool park = sp.park;
    if (orientation() != 1) sp.park = false;
    placeSprite(sp);
    sp.park = park;
    baseColour(sp);
    if (follows) follow(sp, 1);
  } else {
    // Wakes a body that was put to sleep off the screen, provided the layer's bodies are meant to
    // be awake.
    if (lp && lp->isAwake) body.setAwake(true);
    const auto& win = windowOf(L);
    const double bx = *s.blockScaleX, by = *s.blockScaleY;
    const double mx = s.scaleFactorX.value_or(1) * layerScaleX(L), my = s.scaleFactorY.value_or(1) * layerScaleY(L);
    if (orientation() == 1) {
      const XY q = IntCon("screenPosToLevelPos", sxp + bx / 2 - sp.offsetX * mx, syp - sp.offsetY * my, referenceLayer());
      // The conversion may give no position; the sprite then keeps its old one.
      if (q.x && q.y) {
        const auto u = isoUntransform2(*q.x, *q.y);
        sp.levelPosX = u[0];
        sp.levelPosY = u[1];
      }
    } else {
      // Inverts the placement of the layer's tile window, whose anchor is the centre of its first
      // tile. With 32-unit blocks, layer scale 2, anchor 32 and first tile 5, screen x 160 gives
      // (128 / 64 + 5 - 0.5) * 32 = 208 before the sprite's offset is taken off.
      const double Tx = bx * layerScaleX(L), Ty = by * layerScaleY(L);
      sp.levelPosX = ((sxp - win.anchorX) / Tx + win.rect1LocX - 0.5) * bx - sp.offsetX * mx;
      sp.levelPosY = ((syp - win.anchorY) / Ty + win.rect1LocY - 0.5) * by - sp.offsetY * my;
    }
    // The location is renewed only from a finite position; otherwise the last one stays.
    if (sp.levelPosX && sp.levelPosY && std::isfinite(*sp.levelPosX) && std::isfinite(*sp.levelPosY)) {
      const XY l = IntCon("levelPosToLoc", *sp.levelPosX, *sp.levelPosY, L, true, true);
      sp.locX = l.x;
      sp.locY = l.y;
      if (orientation() == 1 && sp.locX && sp.locY && *sp.locX >= 1 && *sp.locY >= 1 && !sp.isMoving)
        if (auto g = spriteDepthGroup(sp, *sp.locX, *sp.locY); g && sp.display->parent() != g.get())
          g->insert(sp.display);
    }
    baseColour(sp);
    if (follows) follow(sp, 0);
  }
}

}  // namespace

// Finds the group that puts a sprite at the right depth, for orientation 1 only. It returns null
// when no such group exists, and callers must test for that.
platform::GroupPtr spriteDepthGroup(const MapSprite& sp, double locX, double locY) {
  const auto& s = state();
  if (orientation() != 1) return nullptr;
  const double W = s.worldSizeX.value_or(0), H = s.worldSizeY.value_or(0);
  if (s.isoSort == 1) {
    if (sp.layer < 1 || static_cast<std::size_t>(sp.layer) >= s.displayGroups.size()) return nullptr;
    const auto& rows = s.displayGroups[sp.layer].row;
    if (rows.size() < 2) return nullptr;
    // Tiles on one diagonal share a row: (3, 4) belongs to row 6. Rows count from 1, and a
    // location off the map is clamped to the nearest row.
    const double d = std::clamp(locX + locY - 1, 1.0, std::min(W + H, double(rows.size() - 1)));
    return rows[static_cast<std::size_t>(d)];
  }
  const auto& diag = s.diagonalGroups;
  if (diag.size() < 2) return nullptr;
  const double top = std::min(W + H + layerCount(), double(diag.size() - 1));
  // Here the diagonals are shared by the layers, and each level moves a sprite two diagonals on:
  // (3, 4) on level 2 goes to 8. The inner max keeps the upper limit from falling below 1, which
  // std::clamp requires.
  const double d = std::clamp(locX + locY + 2 * (sp.level - 1) - 1, 1.0, std::max(1.0, top));
  const auto& g = diag[static_cast<std::size_t>(d)];
  if (sp.layer < 0 || static_cast<std::size_t>(sp.layer) >= g.layers.size()) return nullptr;
  return g.layers[sp.layer];
}

void spritePass() {
  auto& s = state();
  auto& ms = state().motion;
  auto& vs = state().view;
  auto& hooks = state().lighting;
  const bool refreshFrame = s.lightingData.refreshCounter == 1;
  const auto focus = cameraFocus();
  const auto held = holdSpriteOf();
  // Hooks and camera moves run inside the loop, so it walks a copy that stays whole if the object
  // list changes. The removed test below is made afresh for each sprite.
  ms.snapshot.assign(s.objects.begin(), s.objects.end());
  for (const auto& spp : ms.snapshot) {
    MapSprite& sp = *spp;
    if (sp.removed || !sp.display || !validLayer(sp.layer)) continue;
    // Sprite light
    if (sp.light) {
      if (!sp.light->created) {
        if (hooks.registerLight) hooks.registerLight(sp, *sp.light);
        else sp.addLight(sp.light);
      } else if (refreshFrame) {
        // A light marked for removal is dropped only on a refresh frame, after its area has been
        // cleared.
        if (hooks.clearLightArea) hooks.clearLightArea(*sp.light);
        if (sp.toggleRemoveLight) {
          sp.light = nullptr;
          sp.toggleRemoveLight = false;
        }
      }
    }
    auto body = platform::physics().bodyFor(sp.display.get());
    if (body && !body->valid()) body = nullptr;
    const bool isFocus = focus && focus.get() == &sp;
    if (!body || !body->isActive()) {
      // Placed from its level position
      placeSprite(sp);
      litColour(sp);
      if (body) {
        // An inactive body is switched on only after its sprite has been placed, so read-back
        // starts on a later frame.
        const auto* lp = layerPhysicsOf(sp.layer);
        if (lp && lp->isActive) body->setActive(true);
      }
    } else {
      // Read back from the display
      readBack(sp, *body, isFocus, held && held.get() == &sp);
      if (isFocus && sp.display) vs.prevPos = {sp.display->x, sp.display->y};
    }
    // Depth rows
    if (sp.sortSprite && sp.levelPosY && s.blockScaleY && static_cast<std::size_t>(sp.layer) < s.displayGroups.size()) {
      const auto& rows = s.displayGroups[sp.layer].depthBuffer;
      const int res = std::max(1, s.spriteSortResolution);
      const long n = static_cast<long>(layerH(sp.layer)) * res;
      // Each row covers a block's height divided by the resolution. With blocks of 32 and
      // resolution 2 that is 16 units, so level position 100 gives 6.25 and row 7.
      const double v = std::ceil(std::round(*sp.levelPosY) / (*s.blockScaleY / res));
      // The value must be finite and of moderate size before it is converted to an integer, as an
      // out-of-range conversion is undefined.
      if (n > 0 && rows.size() > 1 && std::isfinite(v) && std::fabs(v) < 1e12) {
        const long row = static_cast<long>(wrapLoc(static_cast<long long>(v), n));
        if (row >= 1 && static_cast<std::size_t>(row) < rows.size() && rows[row] &&
            sp.display->parent() != rows[row].get())
          rows[row]->insert(sp.display);
      }
    }
    // Sprite light casting
    if (s.enableLighting && sp.light) {
      // The light takes the sprite's position before it is cast, and it is cast only from inside
      // the world.
      if (refreshFrame && sp.levelPosX && sp.levelPosY) {
        sp.light->levelPosX = sp.levelPosX;
        sp.light->levelPosY = sp.levelPosY;
        const double bx = *s.blockScaleX, by = *s.blockScaleY;
        if (*sp.levelPosX > 0 && *sp.levelPosX <= s.worldSizeX.value_or(0) * bx && *sp.levelPosY > 0 &&
            *sp.levelPosY <= s.worldSizeY.value_or(0) * by && hooks.castLight)
          hooks.castLight(*sp.light);
      }
      // Runs after the placing or read-back colour, so a sprite that carries a light shows that
      // light's own colour. Unlike casting, this is not limited to refresh frames.
      if (sp.lighting && sp.light && sp.light->source.size() >= 3)
        sp.display->fill = platform::rgb255(sp.light->source[0], sp.light->source[1], sp.light->source[2]);
    }
  }
  // Emptied so that the copy holds no sprites between frames.
  ms.snapshot.clear();
}

}  // namespace tessel
