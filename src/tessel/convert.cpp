// Coordinate systems: locs, level positions, window grid cells, screen positions.
#include <cmath>

#include "platform/renderer.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"

namespace tessel {
namespace {

// Each name reads from source to target, and the twelve cover every ordered pair of the four kinds
// of coordinate. parseOp needs a row for each.
enum class Op {
  ScreenPosToGrid, ScreenPosToLoc, ScreenPosToLevelPos, LevelPosToScreenPos, LevelPosToLoc, LevelPosToGrid,
  LocToScreenPos, LocToLevelPos, LocToGrid, GridToScreenPos, GridToLevelPos, GridToLoc
};

std::optional<Op> parseOp(std::string_view name) {
  struct Entry { std::string_view name; Op op; };
  static constexpr Entry ops[] = {
      {"screenPosToGrid", Op::ScreenPosToGrid}, {"screenPosToLoc", Op::ScreenPosToLoc},
      {"screenPosToLevelPos", Op::ScreenPosToLevelPos}, {"levelPosToScreenPos", Op::LevelPosToScreenPos},
      {"levelPosToLoc", Op::LevelPosToLoc}, {"levelPosToGrid", Op::LevelPosToGrid},
      {"locToScreenPos", Op::LocToScreenPos}, {"locToLevelPos", Op::LocToLevelPos},
      {"locToGrid", Op::LocToGrid}, {"gridToScreenPos", Op::GridToScreenPos},
      {"gridToLevelPos", Op::GridToLevelPos}, {"gridToLoc", Op::GridToLoc}};
  for (const auto& e : ops)
    if (e.name == name) return e.op;
  return std::nullopt;
}

// ceil and floor that take a value within rounding noise of a whole number as that number, so a
// position on a tile boundary stays in the lower tile.
double ceilSnap(double z) {
  // 2.0000000001 gives 2 where a plain ceil gives 3; 2.001 still gives 3.
  double r = std::round(z);
  return std::fabs(z - r) < 1e-9 ? r : std::ceil(z);
}

// Halves go up below zero too: -0.5 gives 0, where std::round would give -1.
double nearest(double v) { return std::floor(v + 0.5); }

// Values of one axis of one layer.
struct Axis {
  // b is the tile size in internal level units, k the factor from public to internal units, T the
  // tile size on screen. A is the screen centre of window cell 1 and E = A - T/2 its leading edge.
  // R is the loc shown in cell 1, C the window's cell count and N the layer's size in tiles.
  double b = 0, k = 0, T = 0, A = 0, E = 0, R = 0, C = 0, N = 0;
  bool hasWindow = false;
};

// Fills one axis from the shared state. False means an unknown layer or an unusable scale, and the
// values must then not be used.
bool axisFor(int layer, bool xAxis, Axis& a) {
  const State& s = state();
  auto l = s.map->layer(layer);
  if (!l) return false;
  auto b = xAxis ? s.blockScaleX : s.blockScaleY;
  auto k = xAxis ? s.scaleFactorX : s.scaleFactorY;
  // Written as !(x > 0) so that NaN is refused along with zero and negatives; b and k are divisors
  // later.
  if (!b || !(*b > 0) || !k || !(*k > 0)) return false;
  a.b = *b;
  a.k = *k;
  a.T = a.b * l->properties->number(xAxis ? "scaleX" : "scaleY").value_or(1);
  const auto& sizes = xAxis ? s.layerWidth : s.layerHeight;
  a.N = layer < static_cast<int>(sizes.size()) ? sizes[layer] : 0;
  // Without a window record C stays 0, so locToGrid finds every loc outside.
  if (layer < static_cast<int>(s.windows.size())) {
    const TileWindow& w = s.windows[layer];
    a.hasWindow = w.rectsWidth > 0;
    a.A = xAxis ? w.anchorX : w.anchorY;
    a.R = xAxis ? w.rect1LocX : w.rect1LocY;
    a.C = xAxis ? w.rectsWidth : w.rectsHeight;
  }
  a.E = a.A - a.T / 2;
  return true;
}

// One axis of IntCon. `outOfWindow` is set when locToGrid leaves the window.
double intAxis(Op op, double v, const Axis& a, bool noWrap, bool& outOfWindow) {
  auto wrap = [&](double l) { return noWrap ? l : wrapLoc(l, a.N); };
  // Example with b = T = 32, A = 16, E = 0, R = 5: screen 40 is grid 2 (1.25 rounded up), loc 6
  // and level position 168. Grid 2 and loc 6 both convert back to the tile's centre, level 176 and
  // screen 48, not to the point they came from.
  switch (op) {
    case Op::ScreenPosToGrid: return ceilSnap((v - a.E) / a.T);
    case Op::ScreenPosToLoc: return wrap(ceilSnap((v - a.E) / a.T) + a.R - 1);
    case Op::ScreenPosToLevelPos: return ((v - a.E) / a.T + a.R - 1) * a.b;
    case Op::LevelPosToScreenPos: return a.E + (v / a.b - a.R + 1) * a.T;
    // The position is rounded to a whole unit before the division: with b = 32, 32.4 counts as 32
    // and gives loc 1, while 32.5 counts as 33 and gives loc 2.
    case Op::LevelPosToLoc: return wrap(ceilSnap(nearest(v) / a.b));
    case Op::LevelPosToGrid: return ceilSnap(v / a.b) - a.R + 1;
    case Op::LocToScreenPos: return a.A + (wrapLoc(v, a.N) - a.R) * a.T;
    case Op::LocToLevelPos: return (v - 0.5) * a.b;
    case Op::LocToGrid: {
      double g = v - a.R + 1;
      // The loc is tested unwrapped. The flag is raised here but never lowered, so two axes can
      // share it.
      if (g < 1 || g > a.C) outOfWindow = true;
      return g;
    }
    case Op::GridToScreenPos: return a.A + (v - 1) * a.T;
    case Op::GridToLevelPos: return (v + a.R - 1.5) * a.b;
    case Op::GridToLoc: return wrap(v + a.R - 1);
  }
  return v;
}

// An axis that isn't asked for stays empty. A failed lookup or a loc outside the window on one
// axis empties both.
XY intCon(Op op, std::optional<double> x, std::optional<double> y, int layer, bool noWrapX, bool noWrapY) {
  XY r;
  Axis ax, ay;
  bool out = false;
  if (x) {
    if (!axisFor(layer, true, ax)) return {};
    r.x = intAxis(op, *x, ax, noWrapX, out);
  }
  if (y) {
    if (!axisFor(layer, false, ay)) return {};
    r.y = intAxis(op, *y, ay, noWrapY, out);
  }
  if (out) return {};
  return r;
}

int layerOrRef(std::optional<int> layer) { return layer ? *layer : state().refLayer.value_or(1); }

// Public conversion on orthogonal and staggered maps, one axis.
XY publicFlat(Op op, std::optional<double> x, std::optional<double> y, int layer) {
  Axis ax, ay;
  if ((x && !axisFor(layer, true, ax)) || (y && !axisFor(layer, false, ay))) return {};
  // Moves by one span at most, in internal units. With N = 10 and b = 64 the span is 640, so 700
  // becomes 60 but 1400 only 760.
  auto wrapOnce = [](double v, const Axis& a) {
    double span = a.N * a.b;
    if (v > span) return v - span;
    if (v < 0) return v + span;
    return v;
  };
  // Public level positions are internal ones divided by k: multiply on the way in, divide on the
  // way out. With k = 2 and b = 64, public 40 is internal 80 and lies in loc 2.
  auto one = [&](double v, const Axis& a, bool& out) -> double {
    switch (op) {
      case Op::LevelPosToScreenPos:
      case Op::LevelPosToGrid: return intAxis(op, v * a.k, a, false, out);
      // Skips the rounding to a whole unit that intAxis does, so a fraction past a boundary
      // already belongs to the next tile.
      case Op::LevelPosToLoc: return wrapLoc(ceilSnap(v * a.k / a.b), a.N);
      case Op::ScreenPosToLevelPos:
      case Op::LocToLevelPos: return wrapOnce(intAxis(op, v, a, false, out), a) / a.k;
      case Op::GridToLevelPos: return intAxis(op, v, a, false, out) / a.k;
      default: return intAxis(op, v, a, false, out);
    }
  };
  XY r;
  bool out = false;
  if (x) r.x = one(*x, ax, out);
  if (y) r.y = one(*y, ay, out);
  if (out) return {};
  return r;
}

// Needs all four scales set and at least one of x and y given, because they are dereferenced
// without a test; convert sees to both.
XY publicIso(Op op, std::optional<double> x, std::optional<double> y, int layer) {
  const State& s = state();
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const double kx = *s.scaleFactorX, ky = *s.scaleFactorY;
  // The projection couples the axes: a single value stands for both.
  const double vx = x ? *x : *y, vy = y ? *y : *x;
  // Hides the axis that was computed but not asked for. When both were asked for, the caller gets
  // both or neither.
  auto pick = [&](XY full) {
    XY r;
    if (x) r.x = full.x;
    if (y) r.y = full.y;
    if (x && y && (!full.x || !full.y)) return XY{};
    return r;
  };
  auto viaScreenToLevel = [&]() -> std::optional<std::array<double, 2>> {
    XY q = intCon(Op::ScreenPosToLevelPos, vx, vy, 1, false, false);
    if (!q.x || !q.y) return std::nullopt;
    // The half tile added to x undoes the one subtracted after projecting on the way to the
    // screen.
    return isoUntransform2(*q.x + bx / 2, *q.y);
  };
  switch (op) {
    case Op::ScreenPosToLevelPos: {
      auto r = viaScreenToLevel();
      if (!r) return {};
      return pick({(*r)[0] / kx, (*r)[1] / ky});
    }
    case Op::ScreenPosToLoc:
    case Op::ScreenPosToGrid: {
      auto r = viaScreenToLevel();
      if (!r) return {};
      Op inner = op == Op::ScreenPosToLoc ? Op::LevelPosToLoc : Op::LevelPosToGrid;
      // Reverses the half-tile shift of the loc-to-screen case below. With a tile size of 32, loc
      // 3 has its centre at 80 and is projected from 96; coming back, 96 - 16 = 80 gives loc 3
      // again.
      return pick(intCon(inner, (*r)[0] - bx / 2, (*r)[1] - by / 2, 1, false, false));
    }
    case Op::LevelPosToScreenPos: {
      // The factor goes on before the projection, since isoTransform's centre is in internal
      // units.
      auto w = isoTransform2(vx * kx, vy * ky);
      return pick(intCon(Op::LevelPosToScreenPos, w[0] - bx / 2, w[1], layer, false, false));
    }
    case Op::LocToScreenPos:
    case Op::GridToScreenPos: {
      Op inner = op == Op::LocToScreenPos ? Op::LocToLevelPos : Op::GridToLevelPos;
      XY c = intCon(inner, vx, vy, 1, false, false);
      if (!c.x || !c.y) return {};
      auto w = isoTransform2(*c.x + bx / 2, *c.y + by / 2);
      return pick(intCon(Op::LevelPosToScreenPos, w[0] - bx / 2, w[1], 1, false, false));
    }
    // What remains runs between level positions, locs and grid cells, so no projection is
    // involved.
    default: return publicFlat(op, x, y, layer);
  }
}

}  // namespace

// Works in internal units, without the scale factor and the isometric projection that convert
// adds.
XY IntCon(std::string_view op, std::optional<double> x, std::optional<double> y, std::optional<int> layer,
          bool noWrapX, bool noWrapY) {
  auto o = parseOp(op);
  if (!o || (!x && !y)) return {};
  return intCon(*o, x, y, layerOrRef(layer), noWrapX, noWrapY);
}

XY convert(std::string_view op, std::optional<double> x, std::optional<double> y, std::optional<int> layer) {
  auto o = parseOp(op);
  if (!o || (!x && !y)) return {};
  const int l = layerOrRef(layer);
  const State& s = state();
  // Must stay ahead of the dispatch: publicIso relies on these values being present.
  if (!s.blockScaleX || !s.blockScaleY || !s.scaleFactorX || !s.scaleFactorY || !s.map->layer(l)) return {};
  if (s.map->orient() == 1) return publicIso(*o, x, y, l);
  return publicFlat(*o, x, y, l);
}

// Turns the plane about the world's centre and halves the height. With h = 0.7071, a point 10 to
// the right of the centre lands 7.07 right and 3.54 down.
std::array<double, 2> isoTransform(double x, double y) {
  const State& s = state();
  const double cx = s.worldSizeX.value_or(0) * s.blockScaleX.value_or(0) / 2;
  const double cy = s.worldSizeY.value_or(0) * s.blockScaleY.value_or(0) / 2;
  const double h = s.isoScaleMod;
  const double dx = x - cx, dy = y - cy;
  return {cx + (dx - dy) * h, cy + (dx + dy) * h / 2};
}

// Here u + w equals 2h times the original dx, and w - u equals 2h times dy. The result undoes
// isoTransform only while 2 * h * h = 1, so h must stay near 0.7071.
std::array<double, 2> isoUntransform(double x, double y) {
  const State& s = state();
  const double cx = s.worldSizeX.value_or(0) * s.blockScaleX.value_or(0) / 2;
  const double cy = s.worldSizeY.value_or(0) * s.blockScaleY.value_or(0) / 2;
  const double h = s.isoScaleMod;
  const double u = x - cx, w = 2 * (y - cy);
  return {cx + (u + w) * h, cy + (w - u) * h};
}

namespace {
std::array<double, 2> refOffsets() {
  const State& s = state();
  const int ref = s.refLayer.value_or(1);
  if (ref < static_cast<int>(s.cameras.size())) return {s.cameras[ref].cameraXoffset, s.cameras[ref].cameraYoffset};
  return {0, 0};
}
}  // namespace

// The camera offset comes off after projecting, so isoUntransform2 has to add it before
// unprojecting.
std::array<double, 2> isoTransform2(double x, double y) {
  auto p = isoTransform(x, y);
  auto o = refOffsets();
  return {p[0] - o[0], p[1] - o[1]};
}

std::array<double, 2> isoUntransform2(double x, double y) {
  auto o = refOffsets();
  return isoUntransform(x + o[0], y + o[1]);
}

// The scale that brings an image of width `native` to the layer's tile width: 64 against a native
// 32 gives 2. A zero width gives 0 rather than a division by zero.
double findScaleX(double native, int layer) {
  const State& s = state();
  auto l = s.map->layer(layer);
  const double sc = l ? l->properties->number("scaleX").value_or(1) : 1;
  return native != 0 ? s.blockScaleX.value_or(0) * sc / native : 0;
}

double findScaleY(double native, int layer) {
  const State& s = state();
  auto l = s.map->layer(layer);
  const double sc = l ? l->properties->number("scaleY").value_or(1) : 1;
  return native != 0 ? s.blockScaleY.value_or(0) * sc / native : 0;
}

// Converts two opposite corners of the viewable area. It goes through IntCon, so no isometric
// projection is applied.
std::optional<ScreenExtent> getScreenExtent(std::optional<int> layer) {
  const auto& m = platform::screenMetrics();
  XY tl = IntCon("screenPosToLoc", 0.0, 0.0, layer);
  XY br = IntCon("screenPosToLoc", m.viewableWidth, m.viewableHeight, layer);
  if (!tl.x || !tl.y || !br.x || !br.y) return std::nullopt;
  return ScreenExtent{*tl.y, *tl.x, *br.y, *br.x};
}

std::optional<double> getScreenExtent(std::optional<int> layer, std::string_view side) {
  auto e = getScreenExtent(layer);
  if (!e) return std::nullopt;
  if (side == "top") return e->top;
  if (side == "left") return e->left;
  if (side == "bottom") return e->bottom;
  if (side == "right") return e->right;
  return std::nullopt;
}

// One step only: in a world 100 wide, 101 becomes 1 and 0 becomes 100, but 205 becomes 105. An
// absent size counts as 0 and leaves x unchanged.
double wuX(double x) {
  const double n = state().worldSizeX.value_or(0);
  if (x > n) return x - n;
  if (x < 1) return x + n;
  return x;
}

double wuY(double y) {
  const double n = state().worldSizeY.value_or(0);
  if (y > n) return y - n;
  if (y < 1) return y + n;
  return y;
}

namespace {
double stepInto(double v, double n) {
  if (v > n) return v - n;
  if (v < 1) return v + n;
  return v;
}
double layerSize(const std::vector<int>& sizes, int layer) {
  return layer >= 0 && layer < static_cast<int>(sizes.size()) ? sizes[layer] : 0;
}
}  // namespace

// Window cell of a loc, carried over the world's seam: with firstLoc 98 and 100 columns, loc 2
// gives -95 and then 5, following 98, 99, 100 and 1.
double blockToRectX(double loc, double firstLoc) { return stepInto(loc - firstLoc + 1, state().worldSizeX.value_or(0)); }
double blockToRectY(double loc, double firstLoc) { return stepInto(loc - firstLoc + 1, state().worldSizeY.value_or(0)); }
double blockToRectX2(double loc, double firstLoc, int layer) {
  return stepInto(loc - firstLoc + 1, layerSize(state().layerWidth, layer));
}
double blockToRectY2(double loc, double firstLoc, int layer) {
  return stepInto(loc - firstLoc + 1, layerSize(state().layerHeight, layer));
}

}  // namespace tessel
