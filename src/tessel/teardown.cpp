// Map teardown: every display object of the map goes, the map's view and timed changes reset.
#include <unordered_set>
#include <vector>

#include "platform/console.hpp"
#include "tessel/internal.hpp"
#include "tessel/motion_state.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// The objects leave their parents in one pass per parent, so the teardown stays linear in the
// map's layers and rows; each goes as its removeSelf would.
void removeTogether(const std::vector<platform::DisplayObject*>& objects) {
  std::unordered_set<const platform::DisplayObject*> gone;
  std::vector<platform::Group*> parents;  // in the order first met, so the removals repeat
  std::unordered_set<const platform::Group*> seen;
  for (auto* o : objects) {
    if (!o || !gone.insert(o).second) continue;
    if (auto* p = o->parent(); p && seen.insert(p).second) parents.push_back(p);
  }
  for (auto* p : parents)
    p->removeChildren([&](const platform::DisplayObject& c) { return gone.count(&c) != 0; });
  // Those without a parent are still marked removed.
  for (auto* o : objects)
    if (o) o->removeSelf();
}

}  // namespace

void cleanup(bool unload) {
  if (refuseWhileBusy("cleanup")) return;
  auto& s = state();
  auto& vs = state().view;
  if (layerCount() == 0) {
    platform::print("WARNING(cleanup): No map is loaded.");
    return;
  }
  BusyScope busy;
  // drawn tiles
  clearAllWindows(true);
  // Cells emptied by tiles that became bodies hold their tiles again in the cached map.
  for (auto it = vs.emptiedCells.rbegin(); it != vs.emptiedCells.rend(); ++it)
    if (auto l = it->layer.lock(); l && l->world.has(it->x, it->y)) l->world.at(it->x, it->y) = it->gid;
  vs.emptiedCells.clear();
  // the cache entry
  if (unload && s.source) s.mapStorage.erase(*s.source);
  // every registered sprite goes, the focus with it
  removeAllSprites();
  vs.cameraFocus.reset();
  // The layers' sizes and the tileset sheets.
  s.layerWidth.clear();
  s.layerHeight.clear();
  s.tileSets.clear();
  // layer groups and the master group
  std::vector<platform::DisplayObject*> groups;
  for (auto& lv : vs.layers)
    for (auto* g : {lv.tiles.get(), lv.group.get()}) groups.push_back(g);
  for (auto& g : s.displayGroups) {
    for (auto& r : g.row) groups.push_back(r.get());
    for (auto& r : g.depthBuffer) groups.push_back(r.get());
    groups.push_back(g.group.get());
  }
  for (auto& d : s.diagonalGroups) {
    for (auto& l : d.layers) groups.push_back(l.get());
    groups.push_back(d.group.get());
  }
  removeTogether(groups);
  vs.layers.clear();
  s.displayGroupData.clear();
  s.displayGroups.clear();
  s.diagonalGroups.clear();
  if (s.masterGroup) {
    if (vs.masterSupplied) {
      // The caller's group stays the caller's: the engine's groups leave it, and its zoom.
      s.masterGroup->xScale = s.masterGroup->yScale = 1;
    } else {
      s.masterGroup->removeSelf();
    }
    s.masterGroup.reset();
  }
  vs.masterSupplied = false;
  // An empty map record; world sizes, sprite layers and the flip switch reset.
  s.map = std::make_shared<MapRecord>();
  s.worldSizeX.reset();
  s.worldSizeY.reset();
  s.spriteLayers.clear();
  s.enableFlipRotation = false;
  // cameras, bounds and moves (pending camera moves end with their map)
  for (auto& cam : s.cameras) cam = LayerCamera{};
  const auto vm = viewMetrics();
  s.displayWidth = vm.width;
  s.displayHeight = vm.height;
  s.refMove = false;
  clearHoldSprite();
  // Animation, fade and tint sets, and tile shapes made for this map.
  vs.animatedTiles.clear();
  vs.tileShapeSources.clear();
  vs.fadingTiles.clear();
  vs.tintingTiles.clear();
  vs.tempObjects.clear();
  // Zoom back to 1.
  s.currentScale = 1;
  s.deltaZoom.reset();
}

}  // namespace tessel
