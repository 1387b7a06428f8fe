// Property setters of the current map and the refresh that re-applies them and redraws.
#include <cmath>

#include "platform/console.hpp"
#include "tessel/internal.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

// Replaces the tile's whole property set: keys missing from `table` are gone afterwards, not
// merged. The set is built new, so anyone still holding the old one keeps the old values. A gid
// that resolves to no tile is ignored without a message.
void setTileProperties(std::int64_t gid, const PropertyTable& table) {
  auto& m = *state().map;
  // The range is tested before the cast to 32 bits, which would otherwise turn 4294967297 into gid
  // 1.
  if (gid <= 0 || gid > UINT32_MAX) return;
  const auto tile = tileOfGid(m, static_cast<std::uint32_t>(gid));
  if (!tile) return;
  auto& ts = *m.tilesets[static_cast<std::size_t>(tile->tileset) - 1];
  if (!ts.tileproperties) ts.tileproperties.emplace();
  auto set = std::make_shared<TilePropertySet>();
  set->values = table;
  (*ts.tileproperties)[tile->localId] = std::move(set);
}

// The layer keeps the given table itself, not a copy, and the defaults are written into it, so the
// caller's table changes too. `refresh` relies on this being repeatable: it hands each layer its
// own table again.
void setLayerProperties(std::optional<int> layerIn, PropertyTablePtr table) {
  auto& s = state();
  auto& m = *s.map;
  const int n = static_cast<int>(m.layers.size());
  if (!layerIn) {
    platform::print("ERROR: No layer specified.");
    return;
  }
  // With no layers the clamp below would give layer 0, and the index would fall before the first
  // element.
  if (n == 0) return;
  int layer = *layerIn;
  // A number out of range is reported and then clamped: with 3 layers, 7 becomes 3 and -2 becomes
  // 1.
  if (layer > n) {
    platform::print("ERROR: layer too high. Defaulting to top layer.");
    layer = n;
  } else if (layer < 1) {
    platform::print("ERROR: layer too low. Defaulting to layer 1.");
    layer = 1;
  }
  auto& l = *m.layers[static_cast<std::size_t>(layer) - 1];
  // Without a table: level, scales and parallax 1. A given table: its level (1 when none), its
  // "scale" on both axes, an axis scale it lacks 1.
  if (!table) {
    table = makeTable();
    table->set("level", 1);
    table->set("scaleX", 1);
    table->set("scaleY", 1);
    table->set("parallaxX", 1);
    table->set("parallaxY", 1);
  } else {
    if (auto lv = table->number("level")) table->set("level", *lv);
    else table->set("level", 1);
    // "scale" wins over axis scales in the same table: scale 2 with scaleX 3 ends as 2 on both
    // axes.
    if (auto sc = table->number("scale")) {
      table->set("scaleX", *sc);
      table->set("scaleY", *sc);
    } else {
      if (!table->has("scaleX")) table->set("scaleX", 1);
      if (!table->has("scaleY")) table->set("scaleY", 1);
    }
  }
  l.properties = table;
  std::tie(l.parallaxX, l.parallaxY) = layerParallax(*table);
  // The reference layer moves off a layer that lost parallax 1
  if (s.refLayer && *s.refLayer == layer && (l.parallaxX != 1 || l.parallaxY != 1)) {
    // The lowest layer with parallax 1 on both axes is taken; layer 1 stands in when there is
    // none.
    int ref = 1;
    for (int i = 1; i <= n; ++i) {
      const auto& li = *m.layers[static_cast<std::size_t>(i) - 1];
      if (li.parallaxX == 1 && li.parallaxY == 1) {
        ref = i;
        break;
      }
    }
    s.refLayer = ref;
  }
  // The world's wrap flags are the starting values, kept for an axis that `wrapFromProperties`
  // leaves alone.
  bool wx = s.worldWrapX, wy = s.worldWrapY;
  wrapFromProperties(*table, wx, wy);
  // These lists are indexed by the layer number itself, so layer 3 needs a size of 4.
  if (s.layerWrapX.size() <= static_cast<std::size_t>(layer)) s.layerWrapX.resize(static_cast<std::size_t>(layer) + 1);
  if (s.layerWrapY.size() <= static_cast<std::size_t>(layer)) s.layerWrapY.resize(static_cast<std::size_t>(layer) + 1);
  s.layerWrapX[static_cast<std::size_t>(layer)] = wx;
  s.layerWrapY[static_cast<std::size_t>(layer)] = wy;
  // Body defaults; a layer shape given as JSON text is decoded
  if ((s.enablePhysicsByLayer == 1 && table->isText("physics", "true")) || s.enablePhysicsByLayer == 2) {
    if (auto* sh = table->find("shape"); sh && sh->text()) {
      // Text that does not decode to a list stays in the table as it was.
      if (auto d = decodeJsonText(*sh->text()); d && d->list()) *sh = *d;
    }
    rederiveLayerPhysics(layer, *table);
  }
  rederiveBaseColours(m);
}

// The table is shared with the caller. A null one clears the map's properties but leaves the base
// colours as last derived.
void setMapProperties(PropertyTablePtr table) {
  auto& m = *state().map;
  m.properties = table;
  if (table) rederiveBaseColours(m);
}

// Without a layer the first match in layer order is replaced; with one, every match on that layer
// is, and they all then share the one object `table`. A null `table` leaves an empty slot, which
// the `o &&` tests skip on later calls.
void setObjectProperties(std::string_view name, MapObjectPtr table, std::optional<int> layer) {
  auto& m = *state().map;
  bool replaced = false;
  if (!layer) {
    for (auto& l : m.layers) {
      if (!isObjectLayer(*l) || !l->objects) continue;
      for (auto& o : *l->objects) {
        if (o && o->name == name) {
          o = table;
          replaced = true;
          break;
        }
      }
      if (replaced) break;
    }
  } else {
    auto l = m.layer(*layer);
    if (!l || !isObjectLayer(*l)) {
      platform::print("ERROR: Not an Object Layer.");
    } else if (l->objects) {
      for (auto& o : *l->objects) {
        if (o && o->name == name) {
          o = table;
          replaced = true;
        }
      }
    }
  }
  if (!replaced) platform::print("ERROR: Object Not Found.");
}

// Properties come first and placement last, so that the layers are placed with the scales,
// parallax and wrap flags just read.
void refresh() {
  if (refuseWhileBusy("refresh")) return;
  auto& s = state();
  auto& m = *s.map;
  if (m.layers.empty() || !s.blockScaleX || !s.blockScaleY) {
    platform::print("WARNING(refresh): No map is placed.");
    return;
  }
  // The map's properties and every layer's, read again.
  setMapProperties(m.properties);
  // Layers are passed by number from 1, the tilesets in the next loop by index from 0.
  for (int i = 1; i <= static_cast<int>(m.layers.size()); ++i) setLayerProperties(i, m.layers[i - 1]->properties);
  // Sequences and sync groups (existing groups stay)
  for (int i = 0; i < static_cast<int>(m.tilesets.size()); ++i) rederiveTileProperties(m, i);
  // Every layer placed again where its camera stands. The scale factors of the last goto are
  // already applied to every sprite, so none is rescaled again here.
  s.prevScaleFactorX = s.scaleFactorX;
  s.prevScaleFactorY = s.scaleFactorY;
  for (int i = 1; i <= static_cast<int>(m.layers.size()); ++i) {
    CoreParams p;
    p.layer = i;
    const auto& cam = cameraOf(i);
    p.levelPosX = cam.cameraX.value_or(0);
    p.levelPosY = cam.cameraY.value_or(0);
    gotoLayerCore(p);
  }
}

// Searches from the top layer down for a tile at the location. When nothing is found it returns
// the top layer's number, so that result alone does not prove a tile is there; a map without
// layers gives 0.
int getVisibleLayer(long locX, long locY) {
  auto& s = state();
  const int n = layerCount();
  for (int i = n; i >= 1; --i) {
    const auto& l = *s.map->layers[static_cast<std::size_t>(i) - 1];
    if (isObjectLayer(l)) continue;
    if (locX < 1 || locY < 1 || locX > l.world.width || locY > l.world.height) continue;
    if (l.world.at(static_cast<int>(locX), static_cast<int>(locY)) == 0) continue;
    // A layer that has no group data yet counts as visible.
    if (static_cast<std::size_t>(i) < s.displayGroupData.size()) {
      const auto& gd = s.displayGroupData[static_cast<std::size_t>(i)];
      if (!gd.isVisible || !(gd.alpha > 0)) continue;
    }
    return i;
  }
  return n;
}

double getVisibleLevel(long locX, long locY) { return layerLevel(getVisibleLayer(locX, locY)); }

}  // namespace tessel
