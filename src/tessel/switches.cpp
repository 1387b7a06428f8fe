// Engine switches and map cache control.
#include <functional>

#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "platform/renderer.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"
#include "tessel/view_state.hpp"

namespace tessel {

// No mode, "all" and "map" give 2 and "by layer" gives 1; other text leaves the setting alone.
void enableBox2DPhysics(std::optional<std::string_view> mode) {
  if (!mode || *mode == "all" || *mode == "map")
    state().enablePhysicsByLayer = 2;
  else if (*mode == "by layer")
    state().enablePhysicsByLayer = 1;
}

namespace {
// Uses find rather than indexing, so asking about a layer without a record returns null and adds
// no entry.
LayerPhysics* layerPhysics(int layer) {
  auto& table = state().physicsData.layer;
  auto it = table.find(layer);
  return it == table.end() ? nullptr : &it->second;
}

void toggleWrap(bool& world, std::vector<char>& perLayer, const char* axisKey, std::optional<bool> command) {
  world = command ? *command : !world;
  const MapRecord& m = *state().map;
  // The world flag has changed by now even when the map has no properties; only the layers are
  // left alone.
  if (!m.properties) return;
  for (int i = 1; i <= static_cast<int>(m.layers.size()); ++i) {
    const PropertyTable& t = *m.layers[i - 1]->properties;
    // A layer that states its own wrapping, for this axis or for both, keeps it whatever the world
    // does.
    if (t.has(axisKey) || t.has("wrap")) continue;
    if (i < static_cast<int>(perLayer.size())) perLayer[i] = world;
  }
}

// Every body the layer already has: its drawn tiles, the members of its group (drawn objects) and
// its registered sprites.
void forEachLayerBody(int layer, const std::function<void(platform::Body&)>& fn) {
  auto& physics = platform::physics();
  auto visit = [&](const platform::DisplayObject* o) {
    if (!o) return;
    // Objects without a body, or whose body is no longer valid, are passed over.
    if (auto b = physics.bodyFor(o); b && b->valid()) fn(*b);
  };
  const State& s = state();
  if (static_cast<std::size_t>(layer) < s.windows.size()) {
    const auto& w = s.windows[static_cast<std::size_t>(layer)];
    // Window cells count from 1, and a cell without a drawn tile is skipped.
    for (int x = 1; x <= w.rectsWidth; ++x)
      for (int y = 1; y <= w.rectsHeight; ++y)
        if (const TileObj* t = cellTile(layer, x, y); t && t->node) visit(t->node.get());
  }
  // Isometric maps skip this pass, so their bodies are reached through the window and the sprite
  // registry alone.
  if (orientation() != 1 && validLayer(layer))
    if (auto g = layerGroup(layer))
      for (const auto& c : g->children()) visit(c.get());
  for (const auto& sp : s.objects)
    if (sp && !sp->removed && sp->layer == layer) visit(sp->display.get());
}
}  // namespace

void toggleLayerPhysicsActive(int layer, std::optional<bool> command) {
  auto* lp = layerPhysics(layer);
  if (!lp) return;
  // No command means off here, while the wrap switches flip. The record is updated as well as the
  // existing bodies, and a layer without a record returned above with its bodies untouched.
  lp->isActive = command.value_or(false);
  forEachLayerBody(layer, [on = lp->isActive](platform::Body& b) { b.setActive(on); });
}

void toggleLayerPhysicsAwake(int layer, std::optional<bool> command) {
  auto* lp = layerPhysics(layer);
  if (!lp) return;
  lp->isAwake = command.value_or(false);
  forEachLayerBody(layer, [on = lp->isAwake](platform::Body& b) { b.setAwake(on); });
}

void toggleWorldWrapX(std::optional<bool> command) {
  toggleWrap(state().worldWrapX, state().layerWrapX, "wrapX", command);
}

void toggleWorldWrapY(std::optional<bool> command) {
  toggleWrap(state().worldWrapY, state().layerWrapY, "wrapY", command);
}

void setParentGroup(const GroupPtr& group) {
  State& s = state();
  if (!group) return;
  if (s.masterGroup && s.masterGroup != group) {
    // The loop ends because inserting a child into the new group takes it out of the old one, and
    // taking the first each time keeps their order. The old group is removed only once it is
    // empty, so the map's objects don't go with it.
    GroupPtr old = s.masterGroup;
    while (old->numChildren() > 0) group->insert(old->child(0));
    old->removeSelf();
    pivotAtViewCentre(*group);
  }
  s.masterGroup = group;
}

void enableTileFlipAndRotation() { state().enableFlipRotation = true; }

std::optional<double> getLevel(int layer) {
  auto l = state().map->layer(layer);
  // A missing layer and a layer without a numeric level give the same empty answer.
  if (!l) return std::nullopt;
  return l->properties->number("level");
}

}  // namespace tessel
