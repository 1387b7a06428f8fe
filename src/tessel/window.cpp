// goto and its family: block size, scale factors, each layer's camera jump and window fill.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "tessel/internal.hpp"
#include "tessel/lighting.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"
#include "tessel/window_geometry.hpp"

namespace tessel {

namespace {

bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

// The width is a divisor in the scale factors, so an unusable one becomes 1.
double mapTileW() {
  const double w = state().map->tilewidth;
  return w > 0 && std::isfinite(w) ? w : 1;
}
double mapTileH() {
  const double h = state().map->tileheight;
  return h > 0 && std::isfinite(h) ? h : 1;
}

// Block size from options, as goto and gotoAll take it.
void takeBlockSize(std::optional<double> bs, std::optional<double> bx, std::optional<double> by) {
  // A size for one axis wins over the common size. When neither is usable, the block size from an
  // earlier call stays.
  auto& s = state();
  auto usable = [](const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0; };
  if (usable(bx)) s.blockScaleX = bx;
  else if (usable(bs)) s.blockScaleX = bs;
  if (orientation() == 2) {
    // Staggered maps ignore a given y size and derive it from x: a block of 64 gets a y size of
    // 16.
    if (s.blockScaleX) s.blockScaleY = *s.blockScaleX / 4;
  } else if (usable(by)) {
    s.blockScaleY = by;
  } else if (usable(bs)) {
    s.blockScaleY = bs;
  }
}

// Both block sizes must be set, which placeable ensures. A block of 64 on a 32 pixel tile gives a
// factor of 2.
void computeScaleFactors() {
  auto& s = state();
  s.scaleFactorX = *s.blockScaleX / mapTileW();
  s.scaleFactorY = *s.blockScaleY / mapTileH();
}

// Has to run before computeScaleFactors, or the previous factors would equal the new ones and
// sprites and lights would not be rescaled. Before the first placement there is nothing to save,
// and the previous factors stay unset.
void saveScaleFactors() {
  auto& s = state();
  if (s.scaleFactorX) s.prevScaleFactorX = s.scaleFactorX;
  if (s.scaleFactorY) s.prevScaleFactorY = s.scaleFactorY;
}

// Camera coordinate of one layer for a target, before the core runs.
CoreParams layerTarget(const PlaceOptions& o, int layer) {
  // A cell target wins over a level position, and a target with neither becomes 0. Parallax then
  // scales the coordinate: cell 10 at block 32 is 320, and with a parallax of 0.5 it is 160, which
  // gotoLayerCore turns into cell 5.
  const auto& s = state();
  CoreParams p;
  p.layer = layer;
  double vx = 0, vy = 0;
  if (o.locX && o.locY) {
    vx = *o.locX * *s.blockScaleX;
    vy = *o.locY * *s.blockScaleY;
  } else {
    vx = o.levelPosX.value_or(0);
    vy = o.levelPosY.value_or(0);
  }
  if (!o.disableParallax) {
    vx *= layerParallaxX(layer);
    vy *= layerParallaxY(layer);
  }
  p.levelPosX = vx;
  p.levelPosY = vy;
  return p;
}

// Places every layer; goto passes its culling margin and rotation margin, the jumps pass none.
void placeAll(const PlaceOptions& o, bool ext, const std::optional<Margins>& margins = std::nullopt,
              bool rotationMargin = false) {
  // With ext the caller has already saved the factors. Saving here again would overwrite the
  // previous ones with those just computed.
  if (!ext) saveScaleFactors();
  computeScaleFactors();
  for (int i = 1; i <= layerCount(); ++i) {
    CoreParams p = layerTarget(o, i);
    p.cullingMargin = margins;
    p.rotationMargin = rotationMargin;
    gotoLayerCore(p);
  }
  // gotoLayerCore takes these offsets before it scrolls the remainder, so they are renewed from
  // where each camera ended up.
  for (int i = 1; i <= layerCount(); ++i) renewIsoOffsets(i);
}

bool placeable(std::string_view fn) {
  // When this returns true, the map has layers and both block sizes are set, so callers may
  // dereference them. If either size is unset, both are replaced by the default.
  if (refuseWhileBusy(fn)) return false;
  if (layerCount() == 0) {
    platform::print("WARNING(" + std::string(fn) + "): No map is loaded.");
    return false;
  }
  if (!state().blockScaleX || !state().blockScaleY) {
    platform::print("WARNING(" + std::string(fn) + "): No block size given. Using the map's tile size.");
    state().blockScaleX = mapTileW();
    state().blockScaleY = orientation() == 2 ? mapTileW() / 4 : mapTileH();
  }
  return true;
}

}  // namespace

namespace {

// Staggered rows overlap, so the fill goes row by row there.
bool fillsByRows() { return orientation() == 2; }

// The place of a cell in the fill's order, fillCell's inverse.
long fillRank(int w, int h, const Cell& c) {
  return fillsByRows() ? static_cast<long>(c.y - 1) * w + c.x - 1 : static_cast<long>(c.x - 1) * h + c.y - 1;
}

// The cells that share a tile group, in the fill's order: the whole window, or on isometric maps
// the diagonal (x + y fixed) through one cell, whose depth group holds it.
struct GroupCells {
  int w = 0, h = 0;
  bool diagonal = false;
  int sum = 0;  // x + y of the diagonal
  // Position of a cell among them; where its tile stands when every cell before it holds one.
  long position(const Cell& c) const {
    if (diagonal) return c.x - std::max(1, sum - h);
    return fillRank(w, h, c);
  }
  // The cell `k` places after (before, for a negative k) a cell; none beyond the window.
  std::optional<Cell> next(const Cell& c, int k) const {
    if (diagonal) {
      const Cell n{c.x + k, c.y - k};
      if (n.x < 1 || n.x > w || n.y < 1 || n.y > h) return std::nullopt;
      return n;
    }
    const long i = position(c) + k;
    if (i < 0 || i >= static_cast<long>(w) * h) return std::nullopt;
    return fillCell(w, h, static_cast<int>(i));
  }
};

// Index of a child, searched outward from where it is expected; -1 when it is no child.
int indexNear(const platform::Group& g, const platform::DisplayObject* child, long expected) {
  const auto& kids = g.children();
  const int n = static_cast<int>(kids.size());
  const int hint = static_cast<int>(std::clamp<long>(expected, 0, std::max(0, n - 1)));
  for (int d = 0; hint + d < n || hint - d >= 0; ++d) {
    if (hint + d < n && kids[static_cast<std::size_t>(hint + d)].get() == child) return hint + d;
    if (d && hint - d >= 0 && kids[static_cast<std::size_t>(hint - d)].get() == child) return hint - d;
  }
  return -1;
}

}  // namespace

Cell fillCell(int w, int h, int i) {
  if (fillsByRows()) return {i % w + 1, i / w + 1};
  return {i / h + 1, i % h + 1};
}

void keepFillOrder(int layer, int gx, int gy, const platform::DisplayObjectPtr& node) {
  platform::Group* group = node ? node->parent() : nullptr;
  if (!group) return;
  const auto& cells = windowOf(layer).rects;
  const GroupCells line{cells.width, cells.height, orientation() == 1, gx + gy};
  const Cell at{gx, gy};
  for (int k = 1;; ++k) {
    bool inside = false;
    for (const int side : {-1, 1}) {
      const auto c = line.next(at, side * k);
      if (!c) continue;
      inside = true;
      const TileObj* t = cells.at(c->x, c->y).get();
      if (!t || !t->node || t->node == node || t->node->parent() != group) continue;
      const int neighbour = indexNear(*group, t->node.get(), line.position(*c));
      const int from = indexNear(*group, node.get(), group->numChildren() - 1);
      if (neighbour < 0 || from < 0) return;
      int to = side < 0 ? neighbour + 1 : neighbour;
      if (from < to) --to;  // the tile leaves its own place first
      if (to != from) group->insert(to, node);
      return;
    }
    if (!inside) return;  // no other drawn cell in its group: it stays where it is
  }
}

void renewIsoOffsets(int layer) {
  // The offsets hold how far the isometric projection moves the camera point, and have to be
  // renewed after the camera changes. An unset coordinate counts as 0.
  auto& cam = cameraOf(layer);
  const double cx = cam.cameraX.value_or(0), cy = cam.cameraY.value_or(0);
  const auto p = isoProject(cx, cy);
  cam.cameraXoffset = p.x - cx;
  cam.cameraYoffset = p.y - cy;
}

bool refuseWhileBusy(std::string_view fn) {
  if (state().view.busy <= 0) return false;
  platform::print("WARNING(" + std::string(fn) +
                  "): The view is being drawn; a listener cannot change it now. Call ignored.");
  return true;
}

void gotoView(GotoOptions o) {
  if (refuseWhileBusy("goto")) return;
  auto& s = state();
  auto& vs = state().view;
  if (layerCount() == 0) {
    platform::print("WARNING(goto): No map is loaded.");
    return;
  }
  // Master group
  if (o.parentGroup && o.parentGroup != s.masterGroup) {
    if (s.masterGroup) {
      // The children are listed in a copy and moved across before the old group is removed, so the
      // loop does not depend on a list that changes under it.
      const auto kids = s.masterGroup->children();
      for (const auto& k : kids) o.parentGroup->insert(k);
      s.masterGroup->removeSelf();
    }
    s.masterGroup = o.parentGroup;
    pivotAtViewCentre(*s.masterGroup);
    vs.masterSupplied = true;
  }
  // Overdraw and block size from the options, then the scale factors they give.
  if (finite(o.overDraw)) s.overDraw = *o.overDraw;
  takeBlockSize(o.blockScale, o.blockScaleX, o.blockScaleY);
  if (!placeable("goto")) return;
  // The order matters: the old factors are saved, then the new ones computed, and the shape
  // sources below are made at the new x factor.
  saveScaleFactors();
  computeScaleFactors();
  // Shape data of the tilesets that name a source, for every map's tilesets (not only the first
  // map of a run) and made again when the scale changed
  for (auto& ts : s.map->tilesets) {
    // Shapes already made at this scale are kept. A source that was not found leaves null data, so
    // it is looked up again at the next goto.
    if (!ts->properties || (ts->physicsData && ts->physicsDataScale == *s.scaleFactorX)) continue;
    if (const PropValue* src = ts->properties->find("physicsSource"); src && src->text()) {
      ts->physicsData = findShapeSource(*src->text(), *s.scaleFactorX, "goto");
      ts->physicsDataScale = *s.scaleFactorX;
    }
  }
  // Read after saveScaleFactors on purpose: an earlier gotoAll or gotoLayer has left factors that
  // are now the previous ones, so this goto does not count as the first. It only decides whether
  // the load time is printed.
  const bool firstOfRun = !vs.firstGotoDone && !s.prevScaleFactorX && !s.prevScaleFactorY;
  // A level-position target converts with the block as given (before the isometric reduction).
  const double givenBlockX = *s.blockScaleX, givenBlockY = *s.blockScaleY;
  const double givenFactorX = *s.scaleFactorX, givenFactorY = *s.scaleFactorY;
  // gotoAll: isometric blocks shrink by cos 45 when a size is given.
  if (orientation() == 1 && (o.blockScale || (o.blockScaleX && o.blockScaleY))) {
    // The reduced block is stored back, so this must not run for a goto without a size: at cos 45
    // a block of 100 becomes 71, and a second reduction would make it 50. Both axes take the x
    // size, and a result rounded to 0 is dropped.
    const double b = std::round(*s.blockScaleX * isoMod());
    if (b > 0) s.blockScaleX = s.blockScaleY = b;
  }
  // The first placement after each load casts that map's tile lights, and only those, at the
  // block the placement uses (isometric blocks are reduced by now); a later placement at another
  // block size moves their stored positions with the scale.
  const auto t0 = std::chrono::steady_clock::now();
  if (s.enableLighting && s.mapLightsPending) {
    castMapLights(*s.map);
  } else if (s.enableLighting && s.prevScaleFactorX && s.prevScaleFactorY && *s.prevScaleFactorX > 0 &&
             *s.prevScaleFactorY > 0) {
    // The ratio of the new scale to the previous one: a block of 64 on a 32 pixel tile after a
    // factor of 1 gives 2. It is worked out from the block because scaleFactorX still holds the
    // value from before the isometric reduction.
    const double kx = *s.blockScaleX / mapTileW() / *s.prevScaleFactorX;
    const double ky = orientation() == 1 ? kx : *s.blockScaleY / mapTileH() / *s.prevScaleFactorY;
    rescaleTileLights(*s.map, kx, ky);
  }
  s.mapLightsPending = false;
  if (firstOfRun) {
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    platform::print("Light Load Time(ms): " + platform::fmtNum(std::floor(ms)));
  }
  vs.firstGotoDone = true;
  // Left empty when the caller gives no margin, so that gotoLayerCore keeps the stored one. In a
  // given margin, sides left out count as 0.
  std::optional<Margins> margins;
  if (o.cullingMargin) {
    margins.emplace();
    margins->left = o.cullingMargin->left.value_or(0);
    margins->top = o.cullingMargin->top.value_or(0);
    margins->right = o.cullingMargin->right.value_or(0);
    margins->bottom = o.cullingMargin->bottom.value_or(0);
  }

  PlaceOptions p;
  p.disableParallax = o.disableParallax;
  // The targets are tried in order: sprite, cell, level position, map centre. A pair with only one
  // finite coordinate is passed over.
  if (o.sprite && finite(o.sprite->locX) && finite(o.sprite->locY)) {
    p.locX = o.sprite->locX;
    p.locY = o.sprite->locY;
  } else if (finite(o.locX) && finite(o.locY)) {
    p.locX = o.locX;
    p.locY = o.locY;
  } else if (finite(o.levelPosX) && finite(o.levelPosY)) {
    // A native level position becomes a camera coordinate
    p.levelPosX = *o.levelPosX * givenFactorX + givenBlockX / 2;
    // Half a block is added because camera coordinate n * block stands for the centre of cell n.
    // With factor 2 and block 64, native position 112, the centre of cell 4 on 32 pixel tiles,
    // gives 224 + 32 = 256 = 4 * 64.
    p.levelPosY = *o.levelPosY * givenFactorY + givenBlockY / 2;
  } else {
    platform::print("WARNING(goto): No target given. Using the centre of the map.");
    p.locX = std::ceil(s.map->width / 2.0);
    p.locY = std::ceil(s.map->height / 2.0);
  }
  placeAll(p, true, margins, o.rotationMargin);
}

void gotoAll(const PlaceOptions& o) {
  if (!placeable("gotoAll")) return;
  placeAll(o, false);
}

void gotoLayer(const PlaceOptions& o, int layer) {
  if (!placeable("gotoLayer")) return;
  // Corrected before layerTarget runs, so that the parallax used is that of the layer really
  // placed.
  if (!validLayer(layer)) {
    platform::print("WARNING(goto): Layer out of bounds. Defaulting to layer " +
                    platform::fmtNum(referenceLayer()) + ".");
    layer = referenceLayer();
  }
  saveScaleFactors();
  computeScaleFactors();
  gotoLayerCore(layerTarget(o, layer));
  renewIsoOffsets(layer);
}

namespace {

// Where the core puts a layer's camera: a whole loc, and what a level position has beyond it.
struct CoreTarget {
  int tx = 0, ty = 0;
  double remX = 0, remY = 0;
};

CoreTarget coreTarget(const CoreParams& p, double bx, double by) {
  CoreTarget t;
  if (p.levelPosX && p.levelPosY) {
    const double vx = std::isfinite(*p.levelPosX) ? *p.levelPosX : 0;
    const double vy = std::isfinite(*p.levelPosY) ? *p.levelPosY : 0;
    t.tx = clampToWhole<int>(std::ceil(std::round(vx) / bx));
    t.ty = clampToWhole<int>(std::ceil(std::round(vy) / by));
    t.remX = vx - t.tx * bx;
    t.remY = vy - t.ty * by;
  } else {
    t.tx = clampToWhole<int>(p.locX.value_or(1));
    t.ty = clampToWhole<int>(p.locY.value_or(1));
  }
  return t;
}

// The layer's "shape" property, a list or the JSON text a map file gives, becomes the default body
// shape of its tiles in scaled units.
void takeLayerShape(int L) {
  auto& s = state();
  const auto layerRec = s.map->layer(L);
  if (!layerRec || !layerRec->properties) return;
  auto shape = lightList(*layerRec->properties, "shape", 0);
  if (!shape || shape->size() < 6 || shape->size() % 2 != 0) return;
  for (std::size_t i = 0; i < shape->size(); ++i) (*shape)[i] *= (i % 2 == 0) ? *s.scaleFactorX : *s.scaleFactorY;
  s.physicsData.layer[L].defaultShape = std::move(*shape);
}

// The culling margin (the last goto's unless one is given) and the rotation offsets, which widen
// the covered area to the circle a turned view sweeps.
Margins takeMargins(const CoreParams& p, const ViewMetrics& vm) {
  auto& s = state();
  auto& vs = state().view;
  if (!s.cullingMargin) s.cullingMargin = Margins{};
  if (p.cullingMargin) s.cullingMargin = *p.cullingMargin;
  vs.rotOffX = vs.rotOffY = 0;
  if (p.rotationMargin) {
    const double r = std::sqrt(vm.width * vm.width / 4 + vm.height * vm.height / 4);
    vs.rotOffX = r - vm.width / 2;
    vs.rotOffY = r - vm.height / 2;
  }
  return *s.cullingMargin;
}

// The area the windows cover and the screen rectangle sprites show in, for these margins.
void coverMargins(const Margins& mm, const ViewMetrics& vm) {
  auto& s = state();
  s.displayWidth = vm.width - 2 * vm.originX + mm.left + mm.right;
  s.displayHeight = vm.height - 2 * vm.originY + mm.top + mm.bottom;
  s.screen = Margins{vm.originX - mm.left, vm.originY - mm.top, vm.width - vm.originX + mm.right,
                     vm.height - vm.originY + mm.bottom};
}

// The layer's sprites keep their native positions at the new scale, their screen positions taken
// against the old window; each body rests until the next update places its sprite against the new one.
void rescaleLayerSprites(int L) {
  auto& s = state();
  const auto& win = windowOf(L);
  const double sfX = *s.scaleFactorX, sfY = *s.scaleFactorY;
  const bool rescale = s.prevScaleFactorX && s.prevScaleFactorY && *s.prevScaleFactorX > 0 && *s.prevScaleFactorY > 0;
  for (const auto& sp : s.objects) {
    if (!sp || sp->removed || sp->layer != L) continue;
    if (rescale) {
      if (sp->levelPosX) *sp->levelPosX *= sfX / *s.prevScaleFactorX;
      if (sp->levelPosY) *sp->levelPosY *= sfY / *s.prevScaleFactorY;
    }
    scaleSpriteDisplay(*sp, L);
    if (sp->levelPosX && sp->levelPosY && win.rectsWidth > 0) {
      const XY q = IntCon("levelPosToScreenPos", *sp->levelPosX, *sp->levelPosY, L);
      if (q.x && q.y) {
        sp->sX = *q.x + sp->offsetX * sfX;
        sp->sY = *q.y + sp->offsetY * sfY;
      }
    }
    if (sp->display)
      if (auto body = platform::physics().bodyFor(sp->display.get()); body && body->valid()) body->setActive(false);
  }
}

// The window takes its geometry and the camera stands on the target loc.
void placeCamera(int L, const WindowGeometry& g, int tx, int ty) {
  const double bx = *state().blockScaleX, by = *state().blockScaleY;
  auto& cam = cameraOf(L);
  auto& win = windowOf(L);
  win.rectsWidth = g.rectsWidth;
  win.rectsHeight = g.rectsHeight;
  win.rectsOffsetX = g.rectsOffsetX;
  win.rectsOffsetY = g.rectsOffsetY;
  win.anchorX = g.anchorX;
  win.anchorY = g.anchorY;
  cam.cameraLocX = tx;
  cam.cameraLocY = ty;
  cam.cameraX = tx * bx;
  cam.cameraY = ty * by;
  cam.prevLocX = cam.tempLocX = tx;
  cam.prevLocY = cam.tempLocY = ty;
  renewIsoOffsets(L);
  win.rect1LocX = 1 + tx - win.rectsOffsetX;
  win.rect1LocY = 1 + ty - win.rectsOffsetY;
}

// A screen position as a native level position on an isometric map: through layer 1's window to a
// camera coordinate, then the inverse projection about the camera.
platform::Point isoScreenToLevel(double px, double py) {
  const auto& s = state();
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const auto& w1 = windowOf(1);
  const double t1 = bx * layerScaleX(1), u1 = by * layerScaleY(1);
  const double qx = ((px - (w1.anchorX - t1 / 2)) / t1 + w1.rect1LocX - 1) * bx;
  const double qy = ((py - (w1.anchorY - u1 / 2)) / u1 + w1.rect1LocY - 1) * by;
  const auto& rc = cameraOf(referenceLayer());
  const double cx = s.worldSizeX.value_or(0) * bx / 2, cy = s.worldSizeY.value_or(0) * by / 2;
  const double u = qx + bx / 2 + rc.cameraXoffset - cx, w = 2 * (qy + rc.cameraYoffset - cy);
  const double h = isoMod();
  return platform::Point{(cx + (u + w) * h) / *s.scaleFactorX, (cy + (w - u) * h) / *s.scaleFactorY};
}

// On isometric maps the margins shift so that the covered area centres on the camera: a trial
// window places the camera, and the level positions under the screen's top corners tell how far
// off the centre lies.
void correctIsoMargins(int L, const CoreTarget& t, double T, double U, const Margins& m, const ViewMetrics& vm) {
  auto& s = state();
  const auto& vs = state().view;
  const WindowGeometry g0 =
      windowGeometry(s.displayWidth, s.displayHeight, T, U, vm.originX, vm.originY, m, vs.rotOffX, vs.rotOffY);
  if (!g0.ok) return;
  placeCamera(L, g0, t.tx, t.ty);
  const auto P = isoScreenToLevel(vm.width, 1);
  const auto Q = isoScreenToLevel(1, 1);
  const auto& cam = cameraOf(L);
  const double dy = *cam.cameraY - P.y * *s.scaleFactorY - s.displayHeight / 2;
  const double dx = *cam.cameraX - Q.x * *s.scaleFactorX - s.displayWidth / 2;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  Margins mm = m;
  mm.top += dy;
  mm.bottom += dy;
  mm.left += dx;
  mm.right += dx;
  s.cullingMargin = mm;
  coverMargins(mm, vm);
}

// A new grid at the window's geometry, the camera on it and every cell drawn in the fill's order.
// False (with a line, the window left empty) when the layer cannot be drawn at this block size and
// scale.
bool fillWindow(int L, const CoreTarget& t, double T, double U, const ViewMetrics& vm) {
  const auto& s = state();
  const auto& vs = state().view;
  auto& win = windowOf(L);
  const WindowGeometry g = windowGeometry(s.displayWidth, s.displayHeight, T, U, vm.originX, vm.originY,
                                          *s.cullingMargin, vs.rotOffX, vs.rotOffY);
  if (!g.ok) {
    platform::print("WARNING(goto): Layer " + platform::fmtNum(L) +
                    " cannot be drawn at this block size and scale; its window stays empty.");
    win.rects.reset(0, 0);
    win.rectsWidth = win.rectsHeight = 0;
    placeCamera(L, WindowGeometry{}, t.tx, t.ty);
    return false;
  }
  win.rects.reset(g.rectsWidth, g.rectsHeight);
  placeCamera(L, g, t.tx, t.ty);
  if (layerW(L) > 0 && layerH(L) > 0) {
    for (int i = 0; i < win.rectsWidth * win.rectsHeight; ++i) {
      const auto [x, y] = fillCell(win.rectsWidth, win.rectsHeight, i);
      updateBlock(static_cast<long>(x) + t.tx - win.rectsOffsetX, static_cast<long>(y) + t.ty - win.rectsOffsetY,
                  std::nullopt, win.anchorX + (x - 1) * T, win.anchorY + (y - 1) * U, x, y, 0, L);
    }
  }
  return true;
}

// The remainder of the target past its loc, moved in camera steps of at most a fifth of a tile.
void stepRemainder(int L, double remX, double remY) {
  const double stepX = *state().blockScaleX / 5, stepY = *state().blockScaleY / 5;
  for (int guard = 0; (remX != 0 || remY != 0) && guard < 64; ++guard) {
    const double vx = std::copysign(std::min(stepX, std::fabs(remX)), remX);
    const double vy = std::copysign(std::min(stepY, std::fabs(remY)), remY);
    moveCameraProc(L, remX != 0 ? vx : 0, remY != 0 ? vy : 0, orientation() == 1);
    remX = std::fabs(remX) <= stepX ? 0 : remX - vx;
    remY = std::fabs(remY) <= stepY ? 0 : remY - vy;
  }
}

// An image layer gets its sprite once.
void placeImageLayer(int L) {
  auto& s = state();
  const auto layerRec = s.map->layer(L);
  if (!layerRec || !layerRec->image || layerRec->image->empty()) return;
  const std::string name = *layerRec->image + std::to_string(L);
  SpriteFilter f;
  f.name = name;
  if (!getSprites(f).empty()) return;
  const auto size = platform::imageSize(*layerRec->image);
  if (size.x <= 0 || size.y <= 0) return;
  auto parent = layerGroup(L);
  auto rect = platform::newImageRect(parent ? parent : masterGroup(), *layerRec->image, size.x, size.y);
  // Placed by its centre, so that its top-left lies on the map's origin (the top-left corner,
  // or where Tiled's origin moved to when an infinite map became finite).
  rect->anchorX = rect->anchorY = 0.5;
  s.view.tempObjects.push_back(rect);
  SpriteSetup setup;
  setup.layer = L;
  setup.kind = "imageRect";
  setup.levelPosX = s.map->originX * s.map->tilewidth + size.x / 2;
  setup.levelPosY = s.map->originY * s.map->tileheight + size.y / 2;
  setup.levelWidth = size.x;
  setup.levelHeight = size.y;
  setup.name = name;
  addSprite(rect, setup);
}

}  // namespace

void gotoLayerCore(const CoreParams& p) {
  auto& s = state();
  int L = p.layer;
  if (!validLayer(L)) {
    platform::print("WARNING(goto): Layer out of bounds. Defaulting to layer " +
                    platform::fmtNum(referenceLayer()) + ".");
    L = referenceLayer();
  }
  ensureLayerRecords();
  auto& cam = cameraOf(L);
  BusyScope busy;
  // The layer's camera follows parallax; the scale factors come from the block (one factor for
  // both axes on isometric maps).
  cam.parallaxToggle = true;
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  s.scaleFactorX = bx / mapTileW();
  s.scaleFactorY = orientation() == 1 ? *s.scaleFactorX : by / mapTileH();
  takeLayerShape(L);
  const CoreTarget target = coreTarget(p, bx, by);
  // Where the camera stood, for the layer's sprites to follow it.
  std::optional<std::pair<double, double>> prevCam;
  if (cam.cameraX && *cam.cameraX != 0) prevCam = std::make_pair(*cam.cameraX, cam.cameraY.value_or(0));
  const auto vm = viewMetrics();
  const Margins m = takeMargins(p, vm);
  rescaleLayerSprites(L);
  // The camera starts from the origin, over the area the margins cover.
  cam.cameraX = cam.cameraY = 0;
  cam.cameraLocX = cam.cameraLocY = cam.prevLocX = cam.prevLocY = 0;
  coverMargins(m, vm);
  const double T = bx * layerScaleX(L), U = by * layerScaleY(L);
  // The old window leaves the screen.
  auto& win = windowOf(L);
  for (int x = 1; x <= win.rects.width; ++x)
    for (int y = 1; y <= win.rects.height; ++y) destroyCell(L, x, y);
  win.totalRects = 0;
  if (orientation() == 1) correctIsoMargins(L, target, T, U, m, vm);
  if (!fillWindow(L, target, T, U, vm)) return;
  stockTiles(L);
  // Sprites follow a camera that moved on (right or down).
  if (prevCam) {
    const double dx = *cam.cameraX - prevCam->first, dy = *cam.cameraY - prevCam->second;
    for (const auto& sp : s.objects) {
      if (!sp || sp->removed || sp->layer != L) continue;
      if (dx > 0) sp->sX -= dx;
      if (dy > 0) sp->sY -= dy;
    }
  }
  stepRemainder(L, target.remX, target.remY);
  placeImageLayer(L);
}

}  // namespace tessel
