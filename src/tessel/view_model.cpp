// How the view reads the map model and the module state.
#include <cmath>

#include "platform/renderer.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {
// Absent, non-finite, zero and negative values become 1, so a layer scale read through here can
// multiply a cell size that is later divided by.
double positiveOr1(std::optional<double> v) {
  return v && std::isfinite(*v) && *v > 0 ? *v : 1.0;
}
// Only grows: records already present keep their contents, and slots beyond a smaller map's layers
// stay.
template <class V>
void growTo(V& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}
}  // namespace

int layerCount() { return static_cast<int>(state().map->layers.size()); }
// Layers are numbered from 1, so 0 is refused; with no layers in the map every number is.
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
// The module's width list wins over the layer record. A layer found in neither has width 0, which
// makes gotoLayerCore skip its fill.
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
// A layer without an entry of its own follows the world's wrap setting.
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
// An unset or out-of-range reference layer becomes 1. That holds for a map without layers too, so
// the result is a real layer only when layerCount() is above 0.
int referenceLayer() {
  int r = state().refLayer.value_or(1);
  return validLayer(r) ? r : 1;
}

void ensureLayerRecords() {
  auto& s = state();
  // One slot more than there are layers, so that a layer number indexes its record directly: 3
  // layers need slots 0 to 3.
  const std::size_t n = static_cast<std::size_t>(layerCount()) + 1;
  growTo(s.windows, n);
  growTo(s.cameras, n);
  growTo(s.displayGroupData, n);
  growTo(state().view.layers, n);
}

platform::GroupPtr masterGroup() { return ensureMasterGroup(); }

// Prefers the group the map set up, and otherwise makes one under the master group on first use.
// Null means that the layer is spread over the diagonal groups, which callers have to handle. The
// layer must be valid, as the last step indexes without a check.
platform::GroupPtr layerGroup(int layer) {
  ensureLayerRecords();
  auto& s = state();
  if (layer >= 1 && static_cast<std::size_t>(layer) < s.displayGroups.size() &&
      s.displayGroups[static_cast<std::size_t>(layer)].group)
    return s.displayGroups[static_cast<std::size_t>(layer)].group;
  if (!s.diagonalGroups.empty()) return nullptr;  // isometric, isoSort 2: no single layer group
  auto& lv = state().view.layers[static_cast<std::size_t>(layer)];
  if (!lv.group) lv.group = platform::newGroup(masterGroup());
  return lv.group;
}

void scrollLayer(int layer, double tx, double ty) {
  auto& s = state();
  if (auto g = layerGroup(layer)) {
    g->x += tx;
    g->y += ty;
    return;
  }
  // The same offset goes to the layer's part in each diagonal group, so that the parts stay
  // aligned with each other.
  for (auto& d : s.diagonalGroups) {
    if (static_cast<std::size_t>(layer) < d.layers.size() && d.layers[static_cast<std::size_t>(layer)]) {
      d.layers[static_cast<std::size_t>(layer)]->x += tx;
      d.layers[static_cast<std::size_t>(layer)]->y += ty;
    }
  }
}

namespace {
// A depth group number clamped to the groups that exist (1..n); 0 when there are none.
std::size_t clampIndex(long d, std::size_t size) {
  // The size counts the unused slot 0: size 5 means groups 1 to 4, so 9 becomes 4 and -2 becomes
  // 1.
  if (size <= 1) return 0;
  if (d < 1) return 1;
  if (static_cast<std::size_t>(d) >= size) return size - 1;
  return static_cast<std::size_t>(d);
}
}  // namespace

// Tries the finest grouping first: the diagonal's group, then the layer's own row, then one tile
// group for the whole layer.
platform::GroupPtr tileGroup(int layer, long locX, long locY, double offsetZ) {
  auto& s = state();
  const int orient = orientation();
  if (orient == 1 && !s.diagonalGroups.empty()) {
    const double lv = layerLevel(layer);
    // Cells on one diagonal share a depth, and a level or offsetZ of 1 moves a tile two groups
    // forward: cell (3, 4) gives 6 on level 1 and 8 on level 2.
    const double d = (locX + lv - 1 + offsetZ) + (locY + lv - 1 + offsetZ) - 1;
    const std::size_t i = clampIndex(std::isfinite(d) ? static_cast<long>(std::floor(d)) : 1, s.diagonalGroups.size());
    if (i) {
      auto& dg = s.diagonalGroups[i];
      if (static_cast<std::size_t>(layer) < dg.layers.size() && dg.layers[static_cast<std::size_t>(layer)])
        return dg.layers[static_cast<std::size_t>(layer)];
    }
  }
  if (orient == 1 && static_cast<std::size_t>(layer) < s.displayGroups.size()) {
    auto& rows = s.displayGroups[static_cast<std::size_t>(layer)].row;
    if (const std::size_t i = clampIndex(locX + locY - 1, rows.size()); i && rows[i]) return rows[i];
  }
  auto g = layerGroup(layer);
  if (!g) g = masterGroup();
  // Taken after layerGroup, which may grow this vector; a reference from before the growth would
  // dangle.
  auto& lv = state().view.layers[static_cast<std::size_t>(layer)];
  // The kept group is used only while it still hangs under the current parent; after a change of
  // parent or a removal a new one is made.
  if (!lv.tiles || lv.tiles->parent() != g.get() || lv.tiles->removed()) {
    lv.tiles = platform::newGroup(g);
    g->insert(0, lv.tiles);  // tiles lie below the layer's sprites
  }
  return lv.tiles;
}

// Growing first keeps the index in range when the current map has more layers than the records
// made so far.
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
  auto& s = state();
  // Tilesets are numbered from 1 and the sheets stored from 0, so index 1 reads slot 0. Checking
  // the map's count as well keeps a sheet beyond this map's tilesets from being returned.
  if (index < 1 || static_cast<std::size_t>(index) > s.map->tilesets.size()) return nullptr;
  if (static_cast<std::size_t>(index) > s.tileSets.size() || !s.tileSets[static_cast<std::size_t>(index) - 1])
    return nullptr;
  return s.tileSets[static_cast<std::size_t>(index) - 1];
}

ViewMetrics viewMetrics() {
  const auto& m = platform::screenMetrics();
  return {m.originX, m.originY, m.viewableWidth, m.viewableHeight};
}

double isoMod() { return state().isoScaleMod; }

platform::Point isoProject(double x, double y) {
  const auto p = isoTransform(x, y);
  return {p[0], p[1]};
}

}  // namespace tessel
