// Engine switches and map cache control.
#include "platform/display.hpp"
#include "platform/renderer.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"

namespace tessel {

void enableBox2DPhysics(std::optional<std::string_view> mode) {
  if (!mode || *mode == "all" || *mode == "map")
    state().enablePhysicsByLayer = 2;
  else if (*mode == "by layer")
    state().enablePhysicsByLayer = 1;
}

namespace {
LayerPhysics* layerPhysics(int layer) {
  auto& table = state().physicsData.layer;
  auto it = table.find(layer);
  return it == table.end() ? nullptr : &it->second;
}

void toggleWrap(bool& world, std::vector<char>& perLayer, const char* axisKey, std::optional<bool> command) {
  world = command ? *command : !world;
  const MapRecord& m = *state().map;
  if (!m.properties) return;
  for (int i = 1; i <= static_cast<int>(m.layers.size()); ++i) {
    const PropertyTable& t = *m.layers[i - 1]->properties;
    if (t.has(axisKey) || t.has("wrap")) continue;
    if (i < static_cast<int>(perLayer.size())) perLayer[i] = world;
  }
}
}  // namespace

void toggleLayerPhysicsActive(int layer, std::optional<bool> command) {
  if (auto* lp = layerPhysics(layer)) lp->isActive = command.value_or(false);
}

void toggleLayerPhysicsAwake(int layer, std::optional<bool> command) {
  if (auto* lp = layerPhysics(layer)) lp->isAwake = command.value_or(false);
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
  if (!l) return std::nullopt;
  return l->properties->number("level");
}

}  // namespace tessel
