// Map queries: tiles, properties, objects, layers and their display groups. Records handed out
// are the map's live records; the lists holding them are new on every call, or the caller's.
#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"

namespace tessel {

// Defined in this source, where the index type is complete, because deleting through an incomplete
// type is undefined and could skip the destructor of its vectors.
void ObjectCellIndexFree::operator()(ObjectCellIndex* index) const noexcept { delete index; }

namespace {

using platform::fmtNum;
using platform::print;

int numLayers() { return static_cast<int>(state().map->layers.size()); }

// The comparison is exact, and a layer for which number() finds no level matches none.
bool levelIs(const MapLayer& l, double level) {
  auto v = l.properties->number("level");
  return v && *v == level;
}

// The gid at a loc of a layer, the loc wrapped into it; 0 outside a grid.
int gidAt(int layer, double locX, double locY) {
  auto l = state().map->layer(layer);
  // Infinity and NaN are refused first, because floor would pass them on to the integer casts
  // below, where they have no defined result.
  if (!l || l->world.empty() || !std::isfinite(locX) || !std::isfinite(locY)) return 0;
  // The bound keeps the floored value well inside long long, since casting a double that is out of
  // range is undefined.
  if (std::fabs(locX) > 1e15 || std::fabs(locY) > 1e15) return 0;
  // Floor comes before the wrap, so loc 2.7 reads tile 2 and loc -0.5 counts as -1 before it is
  // wrapped.
  const long long x = wrapLoc(static_cast<long long>(std::floor(locX)), l->world.width);
  const long long y = wrapLoc(static_cast<long long>(std::floor(locY)), l->world.height);
  if (!l->world.has(static_cast<int>(x), static_cast<int>(y))) return 0;
  return l->world.at(static_cast<int>(x), static_cast<int>(y));
}

// Builds the record of one layer at one loc. The layer must exist, as it is dereferenced
// unchecked; the callers loop over 1 to numLayers(). Level and scales stay unset when the layer
// has no such property.
TilePropEntry entryFor(int layer, double locX, double locY, bool withLayer) {
  const MapLayer& l = *state().map->layer(layer);
  TilePropEntry e;
  e.tile = gidAt(layer, locX, locY);
  if (withLayer) e.layer = layer;
  // A negative gid would turn into a huge unsigned number in the cast, so it is raised to 0 first.
  e.properties = tilePropertiesOf(*state().map, static_cast<std::uint32_t>(std::max(0, e.tile)));
  if (auto* v = l.properties->find("level")) e.level = *v;
  if (auto* v = l.properties->find("scaleX")) e.scaleX = *v;
  if (auto* v = l.properties->find("scaleY")) e.scaleY = *v;
  return e;
}

// Whether an object covers a loc: tiles ceil((x + 1) / tw) to ceil((x + w) / tw), likewise in y.
bool covers(const MapObject& o, double locX, double locY, double tw, double th) {
  if (!(tw > 0) || !(th > 0)) return false;
  // The + 1 keeps an object that starts on a tile border out of the tile before it. With tw = 32,
  // x = 32 and width = 32, x0 = ceil(33 / 32) = 2 and x1 = ceil(64 / 32) = 2, so only column 2 is
  // covered. With width 0, x1 is ceil(32 / 32) = 1, below x0, and nothing is covered.
  const double x0 = std::ceil((o.x + 1) / tw), x1 = std::ceil((o.x + o.width) / tw);
  const double y0 = std::ceil((o.y + 1) / th), y1 = std::ceil((o.y + o.height) / th);
  return x0 <= locX && locX <= x1 && y0 <= locY && locY <= y1;
}

// An object covering more locs than this is tested on every query rather than listed per loc.
constexpr double kListedLocs = 64;

// Packs y into the high and x into the low 32 bits, so keys sort by row and then column; (3, 2)
// becomes 2 * 2^32 + 3. Negative values wrap to unsigned, which keeps keys distinct as long as
// both numbers fit 32 bits.
std::uint64_t locKey(std::int64_t x, std::int64_t y) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32) | static_cast<std::uint32_t>(x);
}

// Whether a loc is a whole number the index can hold; other locs are found by the full scan.
bool indexable(double v) { return v == std::trunc(v) && std::fabs(v) < 1e9; }

// Rebuilds the layer's index from nothing. Small objects go into cells, one (key, position) pair
// per covered loc, and the others into wide, as positions in the object list. The layer must have
// an object list.
void buildObjectIndex(MapLayer& l, double tw, double th) {
  if (!l.objectIndex) l.objectIndex.reset(new ObjectCellIndex());
  ObjectCellIndex& ix = *l.objectIndex;
  const std::vector<MapObjectPtr>& objs = *l.objects;
  ix.valid = true;
  // Tile size, count and the two end pointers are what indexCurrent compares later, so they are
  // recorded even when the list is empty or the tile size is unusable.
  ix.tileWidth = tw;
  ix.tileHeight = th;
  ix.count = objs.size();
  ix.front = objs.empty() ? nullptr : objs.front().get();
  ix.back = objs.empty() ? nullptr : objs.back().get();
  ix.cells.clear();
  ix.wide.clear();
  if (!(tw > 0) || !(th > 0)) return;  // the cover test matches nothing
  for (std::size_t i = 0; i < objs.size(); ++i) {
    const MapObject* o = objs[i].get();
    if (!o) continue;
    const double x0 = std::ceil((o->x + 1) / tw), x1 = std::ceil((o->x + o->width) / tw);
    const double y0 = std::ceil((o->y + 1) / th), y1 = std::ceil((o->y + o->height) / th);
    // Written as negated comparisons because a comparison with NaN is false: a NaN edge ends up
    // here instead of in the casts below.
    if (!(x0 <= x1) || !(y0 <= y1)) continue;  // covers no loc (NaN included)
    const auto pos = static_cast<std::uint32_t>(i);
    // An 8 x 8 object covers 64 locs and is still listed; 9 x 8 makes 72 and goes to wide. An
    // infinite extent fails the first test. The limits on x0 and y0 keep the casts defined and the
    // keys within 32 bits.
    if (!((x1 - x0 + 1) * (y1 - y0 + 1) <= kListedLocs) || !(std::fabs(x0) < 1e9) || !(std::fabs(y0) < 1e9)) {
      ix.wide.push_back(pos);
      continue;
    }
    for (auto y = static_cast<std::int64_t>(y0); y <= static_cast<std::int64_t>(y1); ++y)
      for (auto x = static_cast<std::int64_t>(x0); x <= static_cast<std::int64_t>(x1); ++x)
        ix.cells.emplace_back(locKey(x, y), pos);
  }
  // Sorting by key and then position serves both the binary search in objectsAt and its merge,
  // which relies on ascending positions within one key.
  std::sort(ix.cells.begin(), ix.cells.end());
}

// Compares only tile size, count and the first and last pointers, so the test costs the same for a
// list of any length. The objects' coordinates take no part in it; addObject and removeObject
// clear valid themselves.
bool indexCurrent(const MapLayer& l, double tw, double th) {
  if (!l.objectIndex) return false;
  const ObjectCellIndex& ix = *l.objectIndex;
  const std::vector<MapObjectPtr>& objs = *l.objects;
  return ix.valid && ix.tileWidth == tw && ix.tileHeight == th && ix.count == objs.size() &&
         ix.front == (objs.empty() ? nullptr : objs.front().get()) &&
         ix.back == (objs.empty() ? nullptr : objs.back().get());
}

// Tile size of the cover test.
std::pair<double, double> coverTileSize() {
  const State& s = state();
  const MapRecord& m = *s.map;
  // The world scale, where set, takes the place of the map's tile size. With orient() 1 both are
  // dropped and the map's own tilewidth serves for both axes.
  double tw = s.worldScaleX.value_or(m.tilewidth), th = s.worldScaleY.value_or(m.tileheight);
  if (m.orient() == 1) tw = th = m.tilewidth;
  return {tw, th};
}

// Appends the objects of one layer that cover a loc, in list order, through the layer's index.
void objectsAt(MapLayer& l, int layerIndex, double locX, double locY, double tw, double th,
               std::vector<MapObjectPtr>& found) {
  // The index is built on first use and again when indexCurrent finds a difference, for example
  // after the world scale has changed the tile size.
  if (!indexCurrent(l, tw, th)) buildObjectIndex(l, tw, th);
  const ObjectCellIndex& ix = *l.objectIndex;
  const std::vector<MapObjectPtr>& objs = *l.objects;
  // The locs must have passed indexable(): the casts would cut off a fraction, and locKey keeps
  // only 32 bits of each.
  const auto key = locKey(static_cast<std::int64_t>(locX), static_cast<std::int64_t>(locY));
  // Position 0 is the lowest possible, so the search lands on the first pair of this key, or on a
  // later key when the loc has none.
  auto cell = std::lower_bound(ix.cells.begin(), ix.cells.end(), std::make_pair(key, std::uint32_t{0}));
  auto wide = ix.wide.begin();
  // Both runs ascend by position: merged, they keep the list's order.
  while (true) {
    const bool haveCell = cell != ix.cells.end() && cell->first == key;
    const bool haveWide = wide != ix.wide.end();
    if (!haveCell && !haveWide) break;
    std::uint32_t pos;
    // Takes the smaller position of the two runs. With cell positions 1 and 4 and wide position 2,
    // the order is 1, 2, 4. A position at the head of both runs is taken once and both move on.
    if (haveCell && (!haveWide || cell->second <= *wide)) {
      pos = cell->second;
      if (haveWide && *wide == pos) ++wide;
      ++cell;
    } else {
      pos = *wide++;
    }
    const MapObjectPtr& o = objs[pos];
    // Wide positions were never matched against this loc, so the test is needed here. Listed ones
    // are tested again with the object's present coordinates.
    if (!o || !covers(*o, locX, locY, tw, th)) continue;
    // The layer number is written into the map's live record, so it stays there after the query.
    o->layer = layerIndex;
    found.push_back(o);
  }
}

}  // namespace

// The key's presence decides; its value is not looked at.
bool isObjectLayer(const MapLayer& l) { return l.properties && l.properties->has("objectLayer"); }

void indexObjects(MapRecord& m) {
  // coverTileSize reads the current state, so a map that is not the current one would be indexed
  // with another map's tile size. Such a map is left alone, and objectsAt builds its index when
  // needed.
  if (!state().map || state().map.get() != &m) return;
  const auto [tw, th] = coverTileSize();
  for (const auto& l : m.layers)
    if (l && l->objects) buildObjectIndex(*l, tw, th);
}

TilePropsPtr tilePropertiesOf(const MapRecord& m, std::uint32_t gid) {
  if (gid > kGidMask) return nullptr;  // flag bits make it no gid: refused, not masked
  auto t = tileOfGid(m, gid);
  if (!t) return nullptr;
  // Tileset numbers count from 1 while the vector counts from 0.
  const MapTileset& ts = *m.tilesets[t->tileset - 1];
  if (!ts.tileproperties) return nullptr;
  auto it = ts.tileproperties->find(t->localId);
  return it == ts.tileproperties->end() ? nullptr : it->second;
}

// A level position wins over a loc, and each counts only when both of its coordinates are given.
// With a layer the result is one gid; without one it is a list with a gid for each layer.
TileAtResult getTileAt(const TileQuery& q) {
  double x, y;
  if (q.levelPosX && q.levelPosY) {
    auto cx = convert("levelPosToLoc", *q.levelPosX, std::nullopt).x;
    auto cy = convert("levelPosToLoc", std::nullopt, *q.levelPosY).y;
    if (!cx || !cy) return {};
    x = *cx;
    y = *cy;
  } else if (q.locX && q.locY) {
    x = *q.locX;
    y = *q.locY;
  } else {
    return {};
  }
  if (q.layer) {
    if (!state().map->layer(*q.layer)) return {};
    return gidAt(*q.layer, x, y);
  }
  // Slot 0 is unused, so that all[i] belongs to layer i.
  std::vector<int> all(static_cast<std::size_t>(numLayers()) + 1, 0);
  for (int i = 1; i <= numLayers(); ++i) all[i] = gidAt(i, x, y);
  return all;
}

// Decides in a fixed order: a tile gid first, then a layer, then a level, and otherwise all
// layers. A level position is converted and written back into the caller's query, replacing its
// loc even when a tile gid then settles the result.
TilePropResult getTileProperties(TileQuery& q) {
  const MapRecord& m = *state().map;
  if (q.levelPosX && q.levelPosY) {
    XY loc = convert("levelPosToLoc", *q.levelPosX, *q.levelPosY);
    q.locX = loc.x;
    q.locY = loc.y;
  }
  if (q.tile) {
    // The negated first test refuses NaN as well. Range and wholeness have to hold before the
    // cast: 2.5 or 0 gives an empty result rather than the properties of a neighbouring gid.
    if (!(*q.tile >= 1) || *q.tile > double(kGidMask) || *q.tile != std::trunc(*q.tile)) return {};
    auto p = tilePropertiesOf(m, static_cast<std::uint32_t>(*q.tile));
    if (!p) return {};
    return p;
  }
  if (!q.locX || !q.locY) return {};
  if (q.layer) {
    if (!m.layer(*q.layer)) return {};
    auto p = tilePropertiesOf(m, static_cast<std::uint32_t>(std::max(0, gidAt(*q.layer, *q.locX, *q.locY))));
    if (!p) return {};
    return p;
  }
  if (q.level) {
    std::vector<TilePropEntry> list;
    getTileProperties(q, list);
    return list;
  }
  // Slot 0 stays empty, so the index equals the layer number.
  std::vector<std::optional<TilePropEntry>> all(static_cast<std::size_t>(numLayers()) + 1);
  for (int i = 1; i <= numLayers(); ++i) all[i] = entryFor(i, *q.locX, *q.locY, false);
  return all;
}

// A number out of range is moved to the nearest end with a printed message: with 4 layers, 9 reads
// layer 4 and -2 reads layer 1. In a map without layers, the top layer is 0, and the check after
// the choice has to catch it.
PropertyTablePtr getLayerProperties(std::optional<int> layer) {
  State& s = state();
  int i;
  if (!layer) {
    i = s.refLayer.value_or(1);
    print("ERROR: no layer specified. Defaulting to layer " + fmtNum(i) + ".");
  } else if (*layer > numLayers()) {
    print("ERROR: layer too high. Defaulting to top layer.");
    i = numLayers();
  } else if (*layer < 1) {
    print("ERROR: layer too low. Defaulting to layer 1");
    i = 1;
  } else {
    i = *layer;
  }
  auto l = s.map->layer(i);
  if (!l || !l->properties) {
    print("WARNING(getLayerProperties): No layer properties.");
    return nullptr;
  }
  return l->properties;
}

PropertyTablePtr getMapProperties() {
  if (!state().map->properties) {
    print("WARNING(getMapProperties): No map properties detected.");
    return nullptr;
  }
  return state().map->properties;
}

void getTileProperties(const TileQuery& q, std::vector<TilePropEntry>& entries) {
  // Cleared before the checks, so a query lacking level or loc leaves an empty list and not the
  // previous call's entries.
  entries.clear();
  if (!q.level || !q.locX || !q.locY) return;
  for (int i = 1; i <= numLayers(); ++i)
    if (levelIs(*state().map->layer(i), *q.level)) entries.push_back(entryFor(i, *q.locX, *q.locY, true));
}

// Fills the caller's list and returns whether it holds anything. Of several criteria only the
// first counts, in the order loc, level position, name, type; with none, every object of the
// chosen layers matches.
bool getObject(const ObjectQuery& q, std::vector<MapObjectPtr>& found) {
  found.clear();
  const MapRecord& m = *state().map;
  const auto [tw, th] = coverTileSize();
  if (q.layer) {
    auto l = m.layer(*q.layer);
    if (!l || !isObjectLayer(*l)) {
      print("ERROR: layer not an objectLayer.");
      return false;
    }
  }
  const bool atLoc = q.locX && q.locY;
  // Only whole locs have keys in the index. A loc such as 2.5 lies within an object covering
  // columns 2 to 3, yet no key stands for it, so it takes the full scan.
  const bool indexed = atLoc && indexable(*q.locX) && indexable(*q.locY);
  const int first = q.layer ? *q.layer : 1, last = q.layer ? *q.layer : numLayers();
  for (int i = first; i <= last; ++i) {
    MapLayer& l = *m.layer(i);
    // An explicit layer overrides the level, which is then not tested.
    if (!isObjectLayer(l) || (!q.layer && q.level && !levelIs(l, *q.level))) continue;
    if (!l.objects) continue;
    if (indexed) {
      objectsAt(l, i, *q.locX, *q.locY, tw, th, found);
      continue;
    }
    for (const MapObjectPtr& o : *l.objects) {
      if (!o) continue;
      bool match;
      if (atLoc)
        match = covers(*o, *q.locX, *q.locY, tw, th);
      else if (q.levelPosX && q.levelPosY)
        match = o->x == *q.levelPosX && o->y == *q.levelPosY;
      else if (q.name)
        match = o->name == *q.name;
      else if (q.type)
        match = o->type == *q.type;
      else
        match = true;
      if (!match) continue;
      o->layer = i;
      found.push_back(o);
    }
  }
  if (found.empty()) {
    if (!q.layer && !q.level) print("WARNING(getObjectProperties): No properties found.");
    return false;
  }
  return true;
}

std::optional<std::vector<MapObjectPtr>> getObject(const ObjectQuery& q) {
  std::vector<MapObjectPtr> found;
  if (!getObject(q, found)) return std::nullopt;
  return found;
}

void addObject(int layer, MapObjectPtr object) {
  auto l = state().map->layer(layer);
  if (!l || !isObjectLayer(*l) || !object) {
    print("ERROR: Not an Object Layer.");
    return;
  }
  if (!l->objects) l->objects.emplace();
  // The object is shared with the caller, not copied.
  l->objects->push_back(std::move(object));
  // Cleared explicitly because count and end pointers do not prove a list unchanged: after a
  // removal, a new object may be given the address of the old last one.
  if (l->objectIndex) l->objectIndex->valid = false;
}

void removeObject(std::string_view name, std::optional<int> layer) {
  const MapRecord& m = *state().map;
  auto takeFrom = [&](MapLayer& l) {
    if (!l.objects) return false;
    for (auto it = l.objects->begin(); it != l.objects->end(); ++it) {
      if (*it && (*it)->name == name) {
        l.objects->erase(it);
        if (l.objectIndex) l.objectIndex->valid = false;
        // The erase invalidates the iterator, so the loop must end here. Only the first object of
        // that name is removed.
        return true;
      }
    }
    return false;
  };
  bool removed = false;
  if (layer) {
    auto l = m.layer(*layer);
    if (l && isObjectLayer(*l))
      removed = takeFrom(*l);
    else
      print("ERROR: Not an Object Layer.");
  } else {
    for (int i = 1; i <= numLayers() && !removed; ++i)
      if (isObjectLayer(*m.layer(i))) removed = takeFrom(*m.layer(i));
  }
  if (!removed) print("ERROR: Object Not Found.");
}

// The lowest layer of that level wins when several are marked as sprite layers.
std::optional<int> getSpriteLayer(double level) {
  const MapRecord& m = *state().map;
  for (int i = 1; i <= numLayers(); ++i)
    if (levelIs(*m.layer(i), level) && m.layer(i)->properties->isText("spriteLayer", "true")) return i;
  return std::nullopt;
}

std::optional<int> getObjectLayer(double level) {
  const MapRecord& m = *state().map;
  for (int i = 1; i <= numLayers(); ++i)
    if (levelIs(*m.layer(i), level) && isObjectLayer(*m.layer(i))) return i;
  return std::nullopt;
}

LayersResult getLayers(std::optional<LayerQuery> q) {
  const MapRecord& m = *state().map;
  // No query at all means every layer, whereas a query with neither layer nor level gives the
  // empty result at the end.
  if (!q) return std::vector<MapLayerPtr>(m.layers.begin(), m.layers.end());
  if (q->layer) {
    auto l = m.layer(*q->layer);
    if (!l) return {};
    return l;
  }
  if (q->level) {
    std::vector<MapLayerPtr> list;
    for (const auto& l : m.layers)
      if (levelIs(*l, *q->level)) list.push_back(l);
    return list;
  }
  return {};
}

LayerObjResult getLayerObj(std::optional<LayerQuery> q) {
  const State& s = state();
  const MapRecord& m = *s.map;
  const bool diagonal = m.orient() == 1 && s.isoSort == 2;
  auto subGroups = [&](int layer) {
    std::vector<GroupPtr> list;
    // Collects one layer's group from each diagonal, starting at entry 1. Diagonals whose list
    // does not reach the layer are left out, so places in the result need not match diagonal
    // numbers.
    for (std::size_t d = 1; d < s.diagonalGroups.size(); ++d) {
      const auto& g = s.diagonalGroups[d];
      if (layer < static_cast<int>(g.layers.size())) list.push_back(g.layers[layer]);
    }
    return list;
  };
  auto groupOf = [&](int layer) -> GroupPtr {
    return layer >= 1 && layer < static_cast<int>(s.displayGroups.size()) ? s.displayGroups[layer].group : nullptr;
  };
  if (q && !q->layer && !q->level) return {};
  if (q && q->layer) {
    if (!m.layer(*q->layer)) return {};
    if (diagonal) return subGroups(*q->layer);
    return groupOf(*q->layer);
  }
  std::vector<int> layers;
  // Past the two checks above, a query that is present must have a level, so dereferencing it is
  // defined.
  for (int i = 1; i <= numLayers(); ++i)
    if (!q || levelIs(*m.layer(i), *q->level)) layers.push_back(i);
  if (diagonal) {
    std::vector<std::vector<GroupPtr>> lists;
    for (int i : layers) lists.push_back(subGroups(i));
    return lists;
  }
  std::vector<GroupPtr> groups;
  // A layer without a display group adds a null, which keeps the list aligned with the chosen
  // layers.
  for (int i : layers) groups.push_back(groupOf(i));
  return groups;
}

GroupPtr getMapObj() { return state().masterGroup; }

MapRecordPtr getMap() { return state().map; }

std::shared_ptr<TileObj> getTileObj(double locX, double locY, std::optional<int> layer) {
  const State& s = state();
  const int l = layer ? *layer : s.refLayer.value_or(1);
  // The tile objects are stored by their place in the layer's window, so the loc is converted to
  // grid coordinates first. A place outside the window gives null, even when the map has a tile
  // there.
  XY g = IntCon("locToGrid", locX, locY, l);
  if (!g.x || !g.y || l >= static_cast<int>(s.windows.size())) return nullptr;
  const TileWindow& w = s.windows[l];
  auto gx = asInt(*g.x), gy = asInt(*g.y);
  if (!gx || !gy || !w.rects.has(*gx, *gy)) return nullptr;
  return w.rects.at(*gx, *gy);
}

// Searches the tile objects now held in the layers' windows, not the whole map. Without a value,
// having the key is enough; a layer given overrides the level.
std::vector<TileWithProperty> getTilesWithProperty(std::string_view key, std::optional<std::string> value,
                                                   std::optional<double> level, std::optional<int> layer) {
  const State& s = state();
  const MapRecord& m = *s.map;
  std::vector<TileWithProperty> out;
  for (int i = 1; i <= numLayers(); ++i) {
    if (layer ? i != *layer : (level && !levelIs(*m.layer(i), *level))) continue;
    if (i >= static_cast<int>(s.windows.size())) continue;
    const TileWindow& w = s.windows[i];
    if (w.rects.empty()) continue;
    for (int gx = 1; gx <= w.rects.width; ++gx) {
      for (int gy = 1; gy <= w.rects.height; ++gy) {
        const auto& tile = w.rects.at(gx, gy);
        if (!tile) continue;
        // Grid column 1 shows loc rect1LocX, so with rect1LocX = 5 column 3 shows loc 7, which is
        // then wrapped into the layer.
        const int lx = static_cast<int>(wrapLoc(w.rect1LocX + gx - 1, s.layerWidth[i]));
        const int ly = static_cast<int>(wrapLoc(w.rect1LocY + gy - 1, s.layerHeight[i]));
        auto props = tilePropertiesOf(m, static_cast<std::uint32_t>(std::max(0, gidAt(i, lx, ly))));
        if (!props) continue;
        const PropValue* v = props->values.find(key);
        if (!v || (value && !v->isText(*value))) continue;
        out.push_back({lx, ly, tile, props});
      }
    }
  }
  return out;
}

}  // namespace tessel
