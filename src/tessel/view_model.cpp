// How the view reads the map model and the module state.
#include <cmath>

#include "platform/renderer.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {
double positiveOr1(std::optional<double> v) {
  return v && std::isfinite(*v) && *v > 0 ? *v : 1.0;
}
template <class V>
void growTo(V& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}
}  // namespace

int layerCount() { return static_cast<int>(state().map->layers.size()); }
bool validLayer(int layer) { return layer >= 1 && layer <= layerCount(); }

double layerScaleX(int layer) {
  auto l = state().map->layer(layer);
  return l && l->properties ? positiveOr1(l->properties->number("scaleX")) : 1.0;
}
double layerScaleY(int layer) {
  auto l = state().map->layer(layer);
  return l && l->properties ? positiveOr1(l->properties->number("scaleY")) : 1.0;
}
double layerParallaxX(int layer) {
  auto l = state().map->layer(layer);
  return l && std::isfinite(l->parallaxX) ? l->parallaxX : 1.0;
}
double layerParallaxY(int layer) {
  auto l = state().map->layer(layer);
  return l && std::isfinite(l->parallaxY) ? l->parallaxY : 1.0;
}
double layerLevel(int layer) {
  auto l = state().map->layer(layer);
  if (!l || !l->properties) return 1;
  auto v = l->properties->number("level");
  return v ? *v : 1;
}
int layerW(int layer) {
  const auto& s = state();
  if (layer >= 0 && static_cast<std::size_t>(layer) < s.layerWidth.size()) return s.layerWidth[layer];
  auto l = s.map->layer(layer);
  return l ? l->world.width : 0;
}
int layerH(int layer) {
  const auto& s = state();
  if (layer >= 0 && static_cast<std::size_t>(layer) < s.layerHeight.size()) return s.layerHeight[layer];
  auto l = s.map->layer(layer);
  return l ? l->world.height : 0;
}
bool layerWrapsX(int layer) {
  const auto& s = state();
  if (layer >= 0 && static_cast<std::size_t>(layer) < s.layerWrapX.size()) return s.layerWrapX[layer];
  return s.worldWrapX;
}
bool layerWrapsY(int layer) {
  const auto& s = state();
  if (layer >= 0 && static_cast<std::size_t>(layer) < s.layerWrapY.size()) return s.layerWrapY[layer];
  return s.worldWrapY;
}
int orientation() { return state().map->orient(); }
int referenceLayer() {
  int r = state().refLayer.value_or(1);
  return validLayer(r) ? r : 1;
}

void ensureLayerRecords() {
  auto& s = state();
  const std::size_t n = static_cast<std::size_t>(layerCount()) + 1;
  growTo(s.windows, n);
  growTo(s.cameras, n);
  growTo(s.displayGroupData, n);
  growTo(viewState().layers, n);
}

platform::GroupPtr layerGroup(int layer) {
  ensureLayerRecords();
  auto& lv = viewState().layers[static_cast<std::size_t>(layer)];
  auto& vs = viewState();
  if (!vs.master) vs.master = platform::newGroup(nullptr);
  if (!lv.group) lv.group = platform::newGroup(vs.master);
  return lv.group;
}

platform::GroupPtr tileGroup(int layer) {
  auto g = layerGroup(layer);
  auto& lv = viewState().layers[static_cast<std::size_t>(layer)];
  if (!lv.tiles || lv.tiles->parent() != g.get() || lv.tiles->removed()) {
    lv.tiles = platform::newGroup(g);
    g->insert(0, lv.tiles);  // tiles lie below the layer's sprites
  }
  return lv.tiles;
}

DisplayGroupData& groupData(int layer) {
  ensureLayerRecords();
  return state().displayGroupData[static_cast<std::size_t>(layer)];
}
TileWindow& windowOf(int layer) {
  ensureLayerRecords();
  return state().windows[static_cast<std::size_t>(layer)];
}
LayerCamera& cameraOf(int layer) {
  ensureLayerRecords();
  return state().cameras[static_cast<std::size_t>(layer)];
}

platform::ImageSheetPtr tilesetSheet(int index) {
  const auto& m = *state().map;
  if (index < 1 || static_cast<std::size_t>(index) > m.tilesets.size()) return nullptr;
  auto& sheets = viewState().sheets;
  if (sheets.size() <= static_cast<std::size_t>(index)) sheets.resize(static_cast<std::size_t>(index) + 1);
  auto& sh = sheets[static_cast<std::size_t>(index)];
  if (sh) return sh;
  const auto& ts = *m.tilesets[static_cast<std::size_t>(index) - 1];
  if (!(ts.tilewidth > 0) || !(ts.tileheight > 0)) return nullptr;
  double iw = ts.imagewidth, ih = ts.imageheight;
  if (!(iw > 0) || !(ih > 0)) {
    const auto sz = platform::imageSize(ts.image);
    iw = sz.x;
    ih = sz.y;
  }
  const double sp = ts.spacing > 0 ? ts.spacing : 0, mg = ts.margin > 0 ? ts.margin : 0;
  const int cols = static_cast<int>(std::floor((iw - 2 * mg + sp) / (ts.tilewidth + sp)));
  const int rows = static_cast<int>(std::floor((ih - 2 * mg + sp) / (ts.tileheight + sp)));
  if (cols <= 0 || rows <= 0 || static_cast<long>(cols) * rows > (1L << 20)) return nullptr;
  std::vector<platform::FrameRect> frames;
  frames.reserve(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      frames.push_back({mg + c * (ts.tilewidth + sp), mg + r * (ts.tileheight + sp), ts.tilewidth, ts.tileheight});
  sh = platform::newImageSheet(ts.image, std::move(frames), iw, ih);
  return sh;
}

ViewMetrics viewMetrics() {
  const auto& m = platform::screenMetrics();
  return {m.originX, m.originY, m.viewableWidth, m.viewableHeight};
}

double isoMod() { return state().isoScaleMod; }

platform::Point isoProject(double x, double y) {
  const auto& s = state();
  const double bx = s.blockScaleX.value_or(0), by = s.blockScaleY.value_or(0);
  const double cx = s.worldSizeX.value_or(0) * bx / 2, cy = s.worldSizeY.value_or(0) * by / 2;
  const double h = isoMod();
  const double dx = x - cx, dy = y - cy;
  return {cx + (dx - dy) * h, cy + (dx + dy) * h / 2};
}

}  // namespace tessel
