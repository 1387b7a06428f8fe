// The sprite registry: display objects standing on the map.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/colour.hpp"
#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/time.hpp"
#include "tessel/internal.hpp"
#include "tessel/lighting.hpp"
#include "tessel/tessel.hpp"

namespace tessel {
namespace {

using platform::fmtNum;
using platform::print;

// A missing layer or key counts as scale 1. The layer must have a property table, which
// `setLayerProperties` ensures by making one when given none.
double layerScale(int layer, const char* key) {
  auto l = state().map->layer(layer);
  return l ? l->properties->number(key).value_or(1) : 1;
}

// Picks the parent group by sorting mode: a diagonal shared by all layers, a row within the layer,
// or the layer's plain group. Null tells the caller to leave the display object where it is.
platform::GroupPtr groupFor(const MapSprite& sp) {
  const State& s = state();
  const MapRecord& m = *s.map;
  const int W = s.worldSizeX.value_or(m.width), H = s.worldSizeY.value_or(m.height);
  const int L = static_cast<int>(m.layers.size());
  // A non-finite loc (a caller's NaN) goes to the first row or diagonal.
  const double lx = std::isfinite(sp.locX.value_or(1)) ? sp.locX.value_or(1) : 1;
  const double ly = std::isfinite(sp.locY.value_or(1)) ? sp.locY.value_or(1) : 1;
  const double level = std::isfinite(sp.level) ? sp.level : 1;
  if (m.orient() == 1 && s.isoSort == 2) {
    // Each level counts as two diagonals: loc 3, 4 on level 2 gives 3 + 4 + 2 - 1 = 8. The inner
    // max keeps the upper bound from falling below the lower one, which clamp requires.
    const double d = std::clamp(lx + ly + 2 * (level - 1) - 1, 1.0, double(std::max(1, W + H + L)));
    const auto di = static_cast<std::size_t>(d);
    if (di < s.diagonalGroups.size() && sp.layer < static_cast<int>(s.diagonalGroups[di].layers.size()))
      return s.diagonalGroups[di].layers[sp.layer];
    return nullptr;
  }
  if (sp.layer < 1 || sp.layer >= static_cast<int>(s.displayGroups.size())) return nullptr;
  const LayerGroup& g = s.displayGroups[sp.layer];
  if (m.orient() == 1 && s.isoSort == 1 && !g.row.empty()) {
    // Here the level plays no part: loc 3, 4 gives row 6. A row that does not exist falls through
    // to the layer's whole group.
    const double d = std::clamp(lx + ly - 1, 1.0, double(std::max(1, W + H)));
    const auto di = static_cast<std::size_t>(d);
    if (di < g.row.size()) return g.row[di];
  }
  return g.group;
}

// Lines and sprites with lighting off keep their own fill.
void colourFromLayer(MapSprite& sp) {
  if (!sp.lighting || sp.kind == "line" || !sp.display) return;
  auto l = state().map->layer(sp.layer);
  if (!l) return;
  sp.display->fill = platform::rgb255(l->redLight, l->greenLight, l->blueLight);
}

// Leaves the entry in `s.objects` to the callers, since `removeAllSprites` is walking that list
// when it calls this. `removed` tells holders of the pointer that the sprite is gone.
void unregister(MapSprite& sp) {
  State& s = state();
  sp.isMoving = false;
  std::erase_if(s.movingSprites, [&](const MapSpritePtr& p) { return p.get() == &sp; });
  if (sp.display) sp.display->removeSelf();
  sp.display.reset();
  sp.removed = true;
}

}  // namespace

// Turns the size wanted on the map into a display scale: levelWidth 64 at factor 0.5 from a source
// 32 wide gives 1, times the layer's scale. Orientation 2 uses the X factor on both axes. A source
// size of 0 leaves that axis alone and avoids the division.
void scaleSpriteDisplay(MapSprite& sp, int layer) {
  if (!sp.display) return;
  const State& s = state();
  const double kx = s.scaleFactorX.value_or(1);
  const double ky = s.map->orient() == 2 ? kx : s.scaleFactorY.value_or(1);
  if (sp.sourceWidth > 0) sp.display->xScale = sp.levelWidth * kx / sp.sourceWidth * layerScale(layer, "scaleX");
  if (sp.sourceHeight > 0) sp.display->yScale = sp.levelHeight * ky / sp.sourceHeight * layerScale(layer, "scaleY");
}


// Positions are stored multiplied by the scale factor and divided by it here: 100 at factor 0.5 is
// stored as 50 and returned as 100. An unset position or factor gives 0, the same as a sprite
// really at 0.
double MapSprite::getLevelPosX() const {
  const auto k = state().scaleFactorX;
  return levelPosX && k && *k != 0 ? *levelPosX / *k : 0;
}

double MapSprite::getLevelPosY() const {
  const auto k = state().scaleFactorY;
  return levelPosY && k && *k != 0 ? *levelPosY / *k : 0;
}

void MapSprite::addLight(const LightPtr& l) {
  if (!l) return;
  light = l;
  registerLight(*this, *l);
}

// The area is cleared first because that needs the light, which may end with the pointer.
void MapSprite::removeLight() {
  if (!light) return;
  clearLightArea(*light);
  light = nullptr;
}

MapSpritePtr spriteOf(const platform::DisplayObject* display) {
  for (const auto& sp : state().objects)
    if (sp->display.get() == display) return sp;
  return nullptr;
}

// Registers a display object, or sets up its existing record afresh when it is already registered,
// so pointers to that record stay valid. A bad layer or level is reported and replaced by the
// reference layer; an unknown kind or a missing display gives null without a message.
MapSpritePtr addSprite(const std::shared_ptr<platform::DisplayObject>& display, SpriteSetup& setup) {
  State& s = state();
  const MapRecord& m = *s.map;
  const int ref = s.refLayer.value_or(1);
  const int numLayers = static_cast<int>(m.layers.size());
  int layer = ref;
  if (setup.level) {
    const double n = *setup.level;
    // A level wins over a layer and must be a whole number from 1, so 2.5 is refused rather than
    // cut to 2. NaN fails the comparisons and takes the error branch too.
    if (n >= 1 && n <= static_cast<double>(s.spriteLayers.size()) && n == std::trunc(n)) {
      layer = s.spriteLayers[static_cast<std::size_t>(n) - 1];
    } else {
      print("ERROR: No Sprite Layer at level " + fmtNum(n) + ". Defaulting to " + fmtNum(ref) + ".");
    }
  } else if (setup.layer) {
    if (*setup.layer >= 1 && *setup.layer <= numLayers)
      layer = *setup.layer;
    else
      print("ERROR: Layer out of bounds. Defaulting to " + fmtNum(ref) + ".");
  } else {
    print("ERROR: You forgot to specify a Layer or level. Defaulting to " + fmtNum(ref) + ".");
  }
  if (setup.kind != "sprite" && setup.kind != "imageRect" && setup.kind != "line") return nullptr;
  if (!display || !m.layer(layer)) return nullptr;

  MapSpritePtr sp = spriteOf(display.get());
  if (!sp) {
    sp = std::make_shared<MapSprite>();
    sp->display = display;
    s.objects.push_back(sp);
    // Room for every sprite moving at once, so a first walk grows nothing in its frames.
    if (s.movingSprites.capacity() < s.objects.size())
      s.movingSprites.reserve(std::max(s.objects.size(), 2 * s.movingSprites.capacity()));
  }
  sp->kind = setup.kind;
  sp->layer = layer;
  sp->name = setup.name;
  sp->park = setup.park;
  sp->lighting = setup.kind == "line" ? false : setup.lighting.value_or(true);
  sp->sortSprite = setup.sortSprite;
  sp->constrainToMap = setup.constrainToMap ? setup.constrainToMap
                                            : std::make_shared<std::array<bool, 4>>(std::array<bool, 4>{true, true, true, true});
  sp->offsetX = setup.offsetX;
  sp->offsetY = setup.offsetY;
  sp->sourceWidth = setup.sourceWidth.value_or(display->width());
  sp->sourceHeight = setup.sourceHeight.value_or(display->height());
  sp->levelWidth = setup.levelWidth;
  sp->levelHeight = setup.levelHeight;
  // Old positions are dropped so that a display registered again without one is not placed at its
  // former spot.
  sp->locX.reset();
  sp->locY.reset();
  sp->levelPosX.reset();
  sp->levelPosY.reset();
  // `groupFor` reads the level and loc to choose a diagonal, so both are set before the insert
  // below.
  sp->level = m.layer(layer)->properties->number("level").value_or(1);

  scaleSpriteDisplay(*sp, layer);
  const double kx = s.scaleFactorX.value_or(1), ky = s.scaleFactorY.value_or(1);

  // No move queued, and room for a move of a second, so a first walk grows nothing in its frames.
  for (StepList* l : {&sp->deltaX, &sp->deltaY}) {
    *l = {};
    l->steps.reserve(static_cast<std::size_t>(platform::kFrameRate));
  }
  sp->isMoving = false;

  // A level position wins over a loc, and either counts only when both axes are given. The scaled
  // values are written back into `setup`, which then no longer holds map units.
  if (setup.levelPosX && setup.levelPosY) {
    setup.levelPosX = *setup.levelPosX * kx;
    setup.levelPosY = *setup.levelPosY * ky;
    sp->levelPosX = setup.levelPosX;
    sp->levelPosY = setup.levelPosY;
    XY loc = IntCon("levelPosToLoc", *sp->levelPosX, *sp->levelPosY, layer);
    sp->locX = loc.x;
    sp->locY = loc.y;
  } else if (setup.locX && setup.locY) {
    sp->locX = setup.locX;
    sp->locY = setup.locY;
    XY pos = IntCon("locToLevelPos", *sp->locX, *sp->locY, layer);
    sp->levelPosX = pos.x;
    sp->levelPosY = pos.y;
  }

  if (auto g = groupFor(*sp)) g->insert(display);
  colourFromLayer(*sp);
  if (s.enableLighting) sp->litBy.emplace();
  placeSprite(*sp);
  return sp;
}

// Works out the screen position from the stored level position and moves the display there. It
// does nothing until the sprite has a position and the map has block scales.
void placeSprite(MapSprite& sp) {
  State& s = state();
  if (!sp.display || !sp.levelPosX || !sp.levelPosY || !s.blockScaleX || !s.blockScaleY) return;
  const MapRecord& m = *s.map;
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  double px = *sp.levelPosX, py = *sp.levelPosY;
  const double lw = sp.layer < static_cast<int>(s.layerWidth.size()) ? s.layerWidth[sp.layer] : 0;
  const double lh = sp.layer < static_cast<int>(s.layerHeight.size()) ? s.layerHeight[sp.layer] : 0;
  const LayerCamera* cam = sp.layer < static_cast<int>(s.cameras.size()) ? &s.cameras[sp.layer] : nullptr;
  if (s.worldWrapX && cam && cam->cameraX) {
    // With wrapping on, a sprite more than about half a world from the camera is drawn one world
    // over. For 100 tiles of 32 the limit is 1584: camera 100 and sprite 3000 give 3000 - 3200 =
    // -200, just left of the camera. Only the local `px` shifts; the stored position stays.
    const double limit = (lw - 1) * bx / 2;
    if (px - *cam->cameraX > limit)
      px -= lw * bx;
    else if (*cam->cameraX - px > limit)
      px += lw * bx;
  }
  if (s.worldWrapY && cam && cam->cameraY) {
    const double limit = lh * by / 2;
    if (py - *cam->cameraY > limit)
      py -= lh * by;
    else if (*cam->cameraY - py > limit)
      py += lh * by;
  }
  const double modX = s.scaleFactorX.value_or(1) * layerScale(sp.layer, "scaleX");
  const double modY = s.scaleFactorY.value_or(1) * layerScale(sp.layer, "scaleY");
  XY p;
  if (m.orient() == 1) {
    auto iso = isoTransform2(px, py);
    // Isometric sprites are converted through the reference layer, others through their own.
    XY q = IntCon("levelPosToScreenPos", iso[0], iso[1], s.refLayer.value_or(1));
    if (q.x && q.y) p = XY{*q.x - bx / 2 + sp.offsetX * modX, *q.y + sp.offsetY * modY};
    // A moving sprite keeps its group until it stops. The parent test avoids inserting a display
    // again into the group it is already in.
    if (sp.locX && sp.locY && *sp.locX >= 1 && *sp.locY >= 1 && !sp.isMoving)
      if (auto g = groupFor(sp); g && sp.display->parent() != g.get()) g->insert(sp.display);
  } else {
    XY q = IntCon("levelPosToScreenPos", px, py, sp.layer);
    if (q.x && q.y) p = XY{*q.x + sp.offsetX * modX, *q.y + sp.offsetY * modY};
  }
  if (!p.x || !p.y) return;
  sp.sX = *p.x;
  sp.sY = *p.y;
  double scrollX = 0, scrollY = 0;
  if (sp.layer < static_cast<int>(s.displayGroupData.size())) {
    scrollX = s.displayGroupData[sp.layer].sX;
    scrollY = s.displayGroupData[sp.layer].sY;
  }
  bool show = true;
  // A parked sprite beyond the screen by its full size keeps its last display position, though
  // `sX` and `sY` are updated. With the left edge at 0 and a scaled width of 64, -60 is still
  // moved and -70 is not.
  if (sp.park) {
    show = sp.sX + sp.levelWidth * modX > s.screen.left && sp.sX - sp.levelWidth * modX < s.screen.right &&
           sp.sY + sp.levelHeight * modY > s.screen.top && sp.sY - sp.levelHeight * modY < s.screen.bottom;
  }
  if (show) {
    // The layer's scroll is added only here, so `sX` and `sY` stay screen positions for the test
    // above.
    sp.display->x = sp.sX + scrollX;
    sp.display->y = sp.sY + scrollY;
  }
  colourFromLayer(sp);
}

// A sprite that is not registered is ignored, so removing twice does no harm. The erase comes last
// because `sprite` may refer to the very list element being erased.
void removeSprite(const MapSpritePtr& sprite) {
  if (!sprite) return;
  State& s = state();
  auto it = std::find(s.objects.begin(), s.objects.end(), sprite);
  if (it == s.objects.end()) return;
  unregister(*sprite);
  s.objects.erase(it);
}

void removeAllSprites() {
  State& s = state();
  for (auto& sp : s.objects) unregister(*sp);
  s.objects.clear();
  s.movingSprites.clear();
}

// A sprite must pass every criterion that is set; an empty filter returns all, in order of
// registration. The result is a separate list, so callers can remove sprites while walking it.
std::vector<MapSpritePtr> getSprites(const SpriteFilter& f) {
  const State& s = state();
  std::vector<MapSpritePtr> out;
  for (const auto& sp : s.objects) {
    if (f.name && sp->name != f.name) continue;
    if (f.locX && sp->locX != f.locX) continue;
    if (f.locY && sp->locY != f.locY) continue;
    // Compared exactly, in unscaled map units as the getters return them.
    if (f.levelPosX && sp->getLevelPosX() != *f.levelPosX) continue;
    if (f.levelPosY && sp->getLevelPosY() != *f.levelPosY) continue;
    if (f.layer && sp->layer != *f.layer) continue;
    if (f.level) {
      // The level tested is the layer's current property, not the copy `addSprite` stored in the
      // sprite.
      auto l = s.map->layer(sp->layer);
      auto lv = l ? l->properties->number("level") : std::nullopt;
      if (lv && *lv != *f.level) continue;
    }
    out.push_back(sp);
  }
  return out;
}

}  // namespace tessel
