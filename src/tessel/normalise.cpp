// Map normalisation: the record made ready for drawing, in place, at every load.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>

#include "platform/console.hpp"
#include "tessel/internal.hpp"
#include "tessel/lighting.hpp"
#include "tessel/tessel.hpp"

namespace tessel {
namespace {

using platform::fmtNum;
using platform::print;

// Decodes a JSON-valued text in place; a value already decoded stays. A text that does not
// decode, or decodes to the wrong shape, is dropped with one warning.
template <class Check>
const PropValue* decodeInPlace(PropertyTable& t, std::string_view key, std::string_view where,
                               Check&& shapeOk) {
  // A null return means there is no usable value: the key is absent, its text was dropped, or a
  // value that was not text has the wrong shape. Once a text is decoded, the table holds the
  // decoded value, so a later run over the same table takes the second path and decodes nothing.
  PropValue* v = t.find(key);
  if (!v) return nullptr;
  if (auto* text = v->text()) {
    auto decoded = decodeJsonText(*text);
    if (!decoded || !shapeOk(*decoded)) {
      print("WARNING(loadMap): property " + std::string(key) + " of " + std::string(where) +
            " is not valid JSON of the right form; ignored");
      // Erasing the entry keeps later readers of the table from meeting the raw text, and keeps
      // the warning from coming again on the next run.
      t.erase(key);
      return nullptr;
    }
    *v = std::move(*decoded);
    // The assignment above overwrote the text that `text` pointed into, so neither that pointer
    // nor the old string may be used from here on.
    return t.find(key);
  }
  // A value that was not text but has the wrong shape stays in the table, without a warning; only
  // the caller learns of it, through the null.
  if (!shapeOk(*v)) return nullptr;
  return v;
}

bool isListOf(const PropValue& v, std::size_t n) {
  auto* l = v.list();
  return l && l->size() == n;
}
bool isNonEmptyList(const PropValue& v) {
  auto* l = v.list();
  return l && !l->empty();
}
// A polygon is a flat list of x, y pairs with at least three points: 0,0,10,0,10,10 passes, while
// a list of five or seven numbers does not.
bool isPolygon(const PropValue& v) {
  auto* l = v.list();
  return l && l->size() >= 6 && l->size() % 2 == 0;
}
bool isRecord(const PropValue& v) { return v.record() != nullptr; }

// NaN fails, since it equals nothing, but an infinity passes, so callers still need a range test
// before they convert to int. An empty list passes too.
bool wholeNumbers(const NumberList& l) {
  return std::all_of(l.begin(), l.end(), [](double d) { return d == std::trunc(d); });
}

// The flags come in holding the caller's defaults and change only where a property says "true" or
// "false". The order matters: `wrap` sets both axes first, then the axis properties override it,
// so wrap "true" with wrapY "false" wraps x alone.
void applyWrapProperties(const PropertyTable& t, bool& wx, bool& wy) {
  if (t.isText("wrap", "true")) wx = wy = true;
  if (t.isText("wrap", "false")) wx = wy = false;
  if (t.isText("wrapX", "true")) wx = true;
  if (t.isText("wrapX", "false")) wx = false;
  if (t.isText("wrapY", "true")) wy = true;
  if (t.isText("wrapY", "false")) wy = false;
}

// Decodes tile properties, builds sequences, syncs groups and the opacity table.
void prepareTileProperties(MapRecord& m, int index) {
  State& s = state();
  MapTileset& ts = *m.tilesets[index];
  if (!ts.tileproperties) return;
  const int frames = index < static_cast<int>(m.numFrames.size()) ? m.numFrames[index] : 0;
  for (auto& [id, set] : *ts.tileproperties) {
    if (!set) continue;
    PropertyTable& t = set->values;
    const std::uint32_t gid = ts.firstgid + static_cast<std::uint32_t>(id);
    const std::string where = "tile " + std::to_string(gid);
    set->sequenceData.reset();
    if (const PropValue* af = decodeInPlace(t, "animFrames", where, isNonEmptyList)) {
      const NumberList& entries = *af->list();
      const PropValue* sel = t.find("animFrameSelect");
      auto delay = t.number("animDelay");
      std::vector<int> seq;
      bool ok = sel && (sel->isText("relative") || sel->isText("absolute")) && delay && *delay > 0 &&
                wholeNumbers(entries);
      if (ok) {
        for (double e : entries) {
          double f = sel->isText("relative") ? id + 1 + e : e;
          if (f < 1 || f > frames) {
            ok = false;
            break;
          }
          seq.push_back(static_cast<int>(f));
        }
      }
      auto syncNum = t.number("animSync");
      if (ok && syncNum && !asInt(*syncNum)) ok = false;
      if (!ok) {
        print("WARNING(loadMap): bad animation on tile " + std::to_string(gid));
      } else {
        SequenceData sd;
        sd.frames = seq;
        sd.time = *delay;
        set->sequenceData = sd;
        const int sync = syncNum ? *asInt(*syncNum) : 1;
        t.set("animSync", PropValue(static_cast<double>(sync)));
        if (!s.syncData.count(sync)) {
          SyncGroup g;
          g.time = *delay / static_cast<double>(seq.size()) / s.frameTime;
          g.counter = g.time;
          g.currentFrame = 1;
          g.frames = seq;
          s.syncData[sync] = g;
        }
      }
    }
    decodeInPlace(t, "shape", where, isPolygon);
    decodeInPlace(t, "filter", where, isRecord);
    if (const PropValue* op = decodeInPlace(t, "opacity", where,
                                            [](const PropValue& v) { return isListOf(v, 3); })) {
      // A tile that a later tileset's range covers is no gid's tile and stops no light.
      const NumberList& l = *op->list();
      if (gidIsTile(m, gid, index + 1, id)) m.lightingData[gid] = {l[0], l[1], l[2]};
    }
  }
}

// A size from a layer property: a whole number in 1..cap, else none (with a line when asked).
std::optional<int> sizeProperty(const PropertyTable& t, std::string_view key, int layerIndex, bool report) {
  // Absent and unfit both come back as none, so the caller falls back to another size in either
  // case. Only the unfit one can print.
  const PropValue* v = t.find(key);
  if (!v) return std::nullopt;
  auto d = v->number();
  // All tests are made on the double, before the cast below. NaN differs from its own trunc and is
  // refused there; an infinity passes that test but fails the range.
  if (!d || *d != std::trunc(*d) || *d < 1 || *d > kMaxMapSide) {
    if (report)
      print("WARNING(loadMap): layer " + std::to_string(layerIndex) + " property " + std::string(key) +
            " is not a size from 1 to " + std::to_string(kMaxMapSide) + "; ignored");
    return std::nullopt;
  }
  return static_cast<int>(*d);
}

double numberOr(const PropertyTable& t, std::string_view key, double fallback) {
  auto d = t.number(key);
  return d ? *d : fallback;
}

// Which gids name a frame of their tileset; the rest are drawn empty, with one warning per gid.
struct GidCheck {
  std::uint32_t limit = 1;
  std::vector<std::uint8_t> valid;
  std::set<std::uint32_t> bad;
  bool noGaps = false;  // every gid below the limit names a frame

  explicit GidCheck(const MapRecord& m) {
    for (std::size_t i = 0; i < m.tilesets.size(); ++i) {
      const std::uint64_t end = std::uint64_t{m.tilesets[i]->firstgid} +
                                static_cast<std::uint64_t>(i < m.numFrames.size() ? m.numFrames[i] : 0);
      limit = static_cast<std::uint32_t>(std::max<std::uint64_t>(limit, std::min<std::uint64_t>(end, 1u << 24)));
    }
    valid.assign(limit, 0);
    for (std::size_t i = 0; i < m.tilesets.size(); ++i) {
      const std::uint32_t first = m.tilesets[i]->firstgid;
      const int frames = i < m.numFrames.size() ? m.numFrames[i] : 0;
      for (int f = 0; f < frames; ++f) {
        const std::uint64_t g = std::uint64_t{first} + f;
        if (g >= limit) break;
        if (gidIsTile(m, static_cast<std::uint32_t>(g), static_cast<int>(i) + 1, f)) valid[g] = 1;
      }
    }
    noGaps = std::find(valid.begin() + (valid.size() > 1 ? 1 : valid.size()), valid.end(), 0) == valid.end();
  }
  void see(std::uint32_t g) {
    if (g != 0 && (g >= limit || !valid[g])) bad.insert(g);
  }
  // A whole grid at once. Unknown gids are rare, so a first pass only asks whether there is one,
  // with the table and limit in locals (the grid's stores could otherwise alias them).
  // When every gid below the limit names a frame (tilesets with no gaps), the first pass is one
  // comparison a cell, which the compiler makes a vector loop.
  void seeAll(const std::int32_t* cells, std::size_t n) {
    const std::uint32_t lim = limit;
    const std::uint8_t* ok = valid.data();
    bool any = false;
    if (noGaps) {
      unsigned over = 0;
      for (std::size_t i = 0; i < n; ++i) over |= static_cast<std::uint32_t>(cells[i]) >= lim;
      any = over != 0;
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const auto g = static_cast<std::uint32_t>(cells[i]);
        any |= g != 0 && (g >= lim || !ok[g]);
      }
    }
    if (!any) return;
    // Gids seen lately (by their low bits) skip the set: a map whose sheets are missing has
    // every gid unknown.
    std::array<std::uint32_t, 64> recent{};
    for (std::size_t i = 0; i < n; ++i) {
      const auto g = static_cast<std::uint32_t>(cells[i]);
      if (recent[g & 63] == g) continue;
      recent[g & 63] = g;
      see(g);
    }
  }
  void report() const {
    for (std::uint32_t g : bad)
      print("WARNING(loadMap): gid " + std::to_string(g) + " has no frame in its tileset; drawn empty");
  }
};

}  // namespace

// Storage of the grids of a map that was replaced. Reusing it spares faulting in fresh pages for
// every cell of a large map; it is held only from one load's start to the end of its grid build.
static std::vector<std::vector<std::int32_t>>& spareCells() {
  static std::vector<std::vector<std::int32_t>> spare;
  return spare;
}

// A vector of room for `cells` from the spares, when one fits without wasting much.
std::vector<std::int32_t> takeCells(std::size_t cells) {
  auto& spare = spareCells();
  for (auto it = spare.begin(); it != spare.end(); ++it) {
    // Accepts a capacity from the size asked for up to about twice that. For 10,000 cells a spare
    // of 15,000 fits, while one of 25,000 is passed over because its half, 12,500, is more than
    // 10,000.
    if (it->capacity() >= cells && it->capacity() / 2 <= cells) {
      // The vector is moved out before its slot is erased, and the function returns at once
      // because the erase invalidates the iterator. clear() drops the old cells but keeps the
      // capacity, which is the point of a spare.
      std::vector<std::int32_t> v = std::move(*it);
      spare.erase(it);
      v.clear();
      return v;
    }
  }
  // With no match the caller gets an empty vector and its own assign allocates the room.
  return {};
}

namespace {

// The world grid of one layer (and its flip codes) from the data.
void buildLayerGrid(const MapRecord& m, MapLayer& layer, int index, bool flips, GidCheck* check) {
  const int w = layer.width, h = layer.height;
  if (flips)
    layer.flipRotation.emplace().assign(w, h, kNoFlip);
  else
    layer.flipRotation.reset();
  if (!layer.data) {
    // An object or image layer: no cells until one is set (writableWorld), a whole map of
    // empty cells spared at load.
    layer.world = {};
    return;
  }
  if (!flips && w > 0 && h > 0 && layer.data->empty() && layer.world.width == w &&
      layer.world.height == h && layer.world.cells.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    // Made while the map was read.
    if (check) check->seeAll(layer.world.cells.data(), layer.world.cells.size());
    return;
  }
  if (layer.data && !flips && w == m.width && h == m.height) {
    // The common case: the data lies cell for cell. The cells are made from the data in one
    // pass, not zeroed first, since this runs over every cell of the map.
    const std::vector<std::uint32_t>& data = *layer.data;
    Grid<std::int32_t>& world = layer.world;
    world.width = w > 0 ? w : 0;
    world.height = h > 0 ? h : 0;
    const std::size_t cells = static_cast<std::size_t>(world.width) * static_cast<std::size_t>(world.height);
    const std::size_t n = std::min(data.size(), cells);
    world.cells = takeCells(cells);
    world.cells.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    std::int32_t* out = world.cells.data();
    for (std::size_t i = 0; i < n; ++i) out[i] &= static_cast<std::int32_t>(kGidMask);
    if (check) check->seeAll(out, n);
    if (n < cells) {
      world.cells.resize(cells, 0);
      print("WARNING(loadMap): layer " + std::to_string(index) + " data too short; the rest is empty");
    }
    return;
  }
  layer.world.cells = takeCells(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)));
  layer.world.assign(w, h, 0);
  const std::vector<std::uint32_t>& data = *layer.data;
  const std::size_t mw = static_cast<std::size_t>(m.width);
  const std::size_t mh = static_cast<std::size_t>(m.height);
  bool shortData = false;
  std::int32_t* out = layer.world.cells.data();
  std::uint8_t* flipOut = flips ? layer.flipRotation->cells.data() : nullptr;
  for (int y = 1; y <= h; ++y) {
    const std::size_t ly = static_cast<std::size_t>(y - 1) % mh;
    const std::size_t rowStart = ly * mw;
    for (int x = 1; x <= w; ++x) {
      const std::size_t lx = static_cast<std::size_t>(x - 1) % mw;
      const std::size_t i = rowStart + lx;
      std::uint32_t v = 0;
      if (i < data.size())
        v = data[i];
      else
        shortData = true;
      *out++ = static_cast<std::int32_t>(v & kGidMask);
      if (check) check->see(v & kGidMask);
      if (flipOut) {
        *flipOut++ = v > 1000000u ? static_cast<std::uint8_t>(v >> 29) : kNoFlip;
      }
    }
  }
  if (shortData)
    print("WARNING(loadMap): layer " + std::to_string(index) + " data too short; the rest is empty");
}

// A missing layer or a level that is not a number counts as 1. During a load this can be asked
// about a layer that normaliseMap has not reached yet, and 1 is also the default it would set
// there.
double layerLevel(const MapRecord& m, int index) {
  auto l = m.layer(index);
  if (!l) return 1;
  auto d = l->properties->number("level");
  return d ? *d : 1;
}

// Lights carried by the tiles of one layer.
void makeTileLights(MapRecord& m, MapLayer& layer, int index) {
  // The gids whose tile carries a light, so the scan does not look up every cell's tile: a table
  // for the usual small gids, a sorted list past it.
  constexpr std::int32_t kTableGids = 1 << 20;
  std::vector<std::uint8_t> table;
  std::vector<std::int32_t> large;
  for (std::size_t i = 0; i < m.tilesets.size(); ++i) {
    const MapTileset& ts = *m.tilesets[i];
    if (!ts.tileproperties) continue;
    for (const auto& [local, set] : *ts.tileproperties) {
      if (!set || !set->values.has("lightSource") || local < 0) continue;
      const std::uint64_t g = std::uint64_t{ts.firstgid} + static_cast<std::uint64_t>(local);
      if (g == 0 || g > kGidMask) continue;
      if (!gidIsTile(m, static_cast<std::uint32_t>(g), static_cast<int>(i) + 1, local)) continue;
      const auto gid = static_cast<std::int32_t>(g);
      if (gid < kTableGids) {
        if (static_cast<std::size_t>(gid) >= table.size()) table.resize(static_cast<std::size_t>(gid) + 1, 0);
        table[static_cast<std::size_t>(gid)] = 1;
      } else {
        large.push_back(gid);
      }
    }
  }
  if (table.empty() && large.empty()) return;
  std::sort(large.begin(), large.end());
  // Every tile of a gid carries the same light: its properties are read once.
  std::unordered_map<std::int32_t, std::optional<Light>> shapes;
  // The scan holds the grid and the table in locals: making a light cannot change them.
  const std::int32_t* const cells = layer.world.cells.data();
  const std::size_t n = layer.world.cells.size(), width = static_cast<std::size_t>(layer.world.width);
  const std::uint8_t* const lights = table.data();
  const std::size_t tableSize = table.size();
  const bool anyLarge = !large.empty();
  // Every gid that carries a light lies in lo..lo + span: a run of cells outside it is passed over
  // in one pass the compiler can vectorise.
  std::uint32_t lo = std::numeric_limits<std::uint32_t>::max(), hi = 0;
  auto spanGid = [&](std::int32_t g) {
    lo = std::min(lo, static_cast<std::uint32_t>(g));
    hi = std::max(hi, static_cast<std::uint32_t>(g));
  };
  for (std::size_t g = 0; g < tableSize; ++g)
    if (lights[g]) spanGid(static_cast<std::int32_t>(g));
  if (anyLarge) {
    spanGid(large.front());
    spanGid(large.back());
  }
  const std::uint32_t span = hi - lo;
  constexpr std::size_t kRun = 256;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kRun == 0) {
      const std::size_t end = std::min(n, i + kRun);
      unsigned inside = 0;
      for (std::size_t j = i; j < end; ++j) inside |= static_cast<std::uint32_t>(cells[j]) - lo <= span;
      if (!inside) {
        i = end - 1;
        continue;
      }
    }
    const std::int32_t g = cells[i];
    const bool lit = static_cast<std::uint32_t>(g) < tableSize
                         ? lights[static_cast<std::size_t>(g)] != 0
                         : anyLarge && g >= kTableGids && std::binary_search(large.begin(), large.end(), g);
    if (!lit) continue;
    auto [shape, fresh] = shapes.try_emplace(g);
    if (fresh) {
      auto t = tileOfGid(m, static_cast<std::uint32_t>(g));
      shape->second = tileLightShape(m, m.tilesets[t->tileset - 1]->tileproperties->at(t->localId)->values, index);
    }
    const int x = static_cast<int>(i % width) + 1, y = static_cast<int>(i / width) + 1;
    if (shape->second) placeTileLight(m, *shape->second, x, y);
    else warnBadTileLight("loadMap", g);
  }
}

// A qualifying layer's body defaults, made afresh.
void makeLayerPhysics(int index, const PropertyTable& t) {
  // Starts from the map-wide defaults and lets the layer's properties override them one by one.
  // Because the record is built from nothing each time, a property that has been removed falls
  // back to the default on the next run.
  State& s = state();
  const PhysicsDefaults& d = s.physicsData;
  LayerPhysics lp;
  lp.defaultDensity = d.defaultDensity;
  lp.defaultFriction = d.defaultFriction;
  lp.defaultBounce = d.defaultBounce;
  lp.defaultBodyType = d.defaultBodyType;
  lp.defaultShape = d.defaultShape;
  lp.defaultRadius = d.defaultRadius;
  lp.defaultFilter = d.defaultFilter;
  lp.isActive = true;
  lp.isAwake = true;
  if (auto v = t.number("density")) lp.defaultDensity = *v;
  if (auto v = t.number("friction")) lp.defaultFriction = *v;
  if (auto v = t.number("bounce")) lp.defaultBounce = *v;
  if (auto v = t.number("radius")) lp.defaultRadius = *v;
  if (auto* v = t.find("bodyType"); v && v->text()) lp.defaultBodyType = *v->text();
  if (const PropValue* shape = t.find("shape")) {
    // The table is const here, so a text shape is decoded into a local and stays text in the
    // table. If it does not decode, `sv` is still the text, which is no polygon and so ends in the
    // warning.
    std::optional<PropValue> decoded;
    if (shape->text()) decoded = decodeJsonText(*shape->text());
    const PropValue& sv = decoded ? *decoded : *shape;
    if (isPolygon(sv))
      lp.defaultShape = *sv.list();
    else
      print("WARNING(loadMap): property shape of layer " + std::to_string(index) +
            " is not a polygon; ignored");
  }
  // One filter property is enough to replace the whole default filter. The ones not given stay
  // unset instead of being filled from the map's default.
  if (t.has("groupIndex") || t.has("categoryBits") || t.has("maskBits")) {
    BodyFilter f;
    f.groupIndex = t.number("groupIndex");
    f.categoryBits = t.number("categoryBits");
    f.maskBits = t.number("maskBits");
    lp.defaultFilter = f;
  }
  // Layers count from 1 here, as in the other per-layer state.
  s.enablePhysics[index] = true;
  s.physicsData.layer[index] = lp;
}

// Base colours of the layers.
void deriveBaseColours(MapRecord& m) {
  if (!m.properties) return;
  PropertyTable& mp = *m.properties;
  std::vector<std::array<double, 3>> levelColour;
  const bool styled = mp.has("lightingStyle");
  if (styled) {
    for (const char* k : {"lightRedStart", "lightGreenStart", "lightBlueStart"})
      if (!mp.has(k)) mp.set(k, "255");
    // The starts are read after missing ones were written into the map's properties as "255"; the
    // fallback here serves values that are present but not numbers.
    std::array<double, 3> start{numberOr(mp, "lightRedStart", 255), numberOr(mp, "lightGreenStart", 255),
                                numberOr(mp, "lightBlueStart", 255)};
    const bool diminish = mp.isText("lightingStyle", "diminish");
    const double rate = numberOr(mp, "lightRate", 0);
    // One entry more than there are levels, so that a level number indexes directly and entry 0
    // goes unused. This needs the final numLevels, so the layers must have been counted first.
    levelColour.resize(static_cast<std::size_t>(m.numLevels) + 1, start);
    for (int i = 1; i <= m.numLevels; ++i) {
      for (int c = 0; c < 3; ++c) {
        // Under "diminish" the highest level keeps the start colour and each level below loses
        // `rate` more, down to 0 at the least. With 3 levels, a start of 255 and a rate of 40,
        // levels 3, 2 and 1 get 255, 215 and 175.
        levelColour[i][c] = diminish ? std::max(0.0, start[c] - rate * (m.numLevels - i)) : start[c];
      }
    }
  }
  for (auto& layer : m.layers) {
    std::array<double, 3> base{255, 255, 255};
    if (styled) {
      const double lv = numberOr(*layer->properties, "level", 1);
      auto li = asInt(lv);
      // A level outside 1..numLevels has no entry in the table, so its layer keeps the plain 255.
      if (li && *li >= 1 && *li <= m.numLevels) base = levelColour[*li];
    }
    // The layer's own colour property wins over the level's colour, channel by channel.
    layer->redLight = numberOr(*layer->properties, "lightRed", base[0]);
    layer->greenLight = numberOr(*layer->properties, "lightGreen", base[1]);
    layer->blueLight = numberOr(*layer->properties, "lightBlue", base[2]);
  }
}

// Positions and sizes beyond the engine's range are held at its edge, with one line per map: a
// sprite placed there would take a frame without end to walk back.
void holdObjectsInRange(MapRecord& m) {
  int held = 0;
  auto hold = [&](double& v) {
    // NaN has no nearest edge and would pass through clamp, so it becomes 0. As NaN also differs
    // from 0, the comparison below counts it as held.
    const double h = std::isnan(v) ? 0 : std::clamp(v, -kMaxObjectCoordinate, kMaxObjectCoordinate);
    if (h != v) ++held;
    v = h;
  };
  for (auto& layer : m.layers) {
    if (!layer->objects) continue;
    for (auto& o : *layer->objects) {
      for (double* v : {&o->x, &o->y, &o->width, &o->height}) hold(*v);
      for (auto* pts : {&o->polygon, &o->polyline})
        if (*pts)
          for (auto& p : **pts) {
            hold(p.x);
            hold(p.y);
          }
    }
  }
  if (held)
    print("WARNING(loadMap): " + std::to_string(held) + " object coordinates beyond " + fmtNum(kMaxObjectCoordinate) +
          " map pixels are held at that edge");
}

// Doubles in place, so it may run only once per record; a second run would leave an object at 4
// times its file position. normaliseMap calls it on the first load alone, after the object layers
// have been marked.
void doubleIsometricObjects(MapRecord& m) {
  for (auto& layer : m.layers) {
    if (!layer->objects || !isObjectLayer(*layer)) continue;
    for (auto& o : *layer->objects) {
      o->x *= 2;
      o->y *= 2;
      o->width *= 2;
      o->height *= 2;
      // A reference and not a copy, so the changes reach the object's own points. The polyline is
      // taken only when there is no polygon.
      auto& pts = o->polygon ? o->polygon : o->polyline;
      if (pts)
        for (auto& p : *pts) {
          p.x *= 2;
          p.y *= 2;
        }
    }
  }
}

}  // namespace

std::pair<double, double> layerParallax(const PropertyTable& t) {
  // The effective factor is parallax divided by scale: scale 2 with parallax 0.5 gives 0.25 on
  // both axes. `scale` overrides scaleX and scaleY, and `parallax` overrides the axis values. An
  // axis without any parallax property gets 1 whatever its scale. A zero scale gives a result that
  // is not finite, which callers must expect.
  double sx = numberOr(t, "scaleX", 1), sy = numberOr(t, "scaleY", 1);
  if (auto sc = t.number("scale")) sx = sy = *sc;
  if (auto p = t.number("parallax")) return {*p / sx, *p / sy};
  return {t.has("parallaxX") ? numberOr(t, "parallaxX", 1) / sx : 1,
          t.has("parallaxY") ? numberOr(t, "parallaxY", 1) / sy : 1};
}

// Sizes of every layer, from the file's size, the size properties and the crop.
void deriveLayerSizes(MapRecord& m, bool report) {
  int index = 0;
  for (auto& layer : m.layers) {
    ++index;
    // The file's size is stored once and every later pass starts from it, not from the derived
    // width. Otherwise a crop would be applied again at each pass: 100 tiles at factor 0.5 would
    // become 50, then 25.
    if (!layer->fileWidth) {
      int fw = layer->width, fh = layer->height;
      if (fw < 1 || fh < 1 || fw > kMaxMapSide || fh > kMaxMapSide ||
          static_cast<std::int64_t>(fw) * fh > kMaxLayerCells) {
        if (report)
          print("WARNING(loadMap): layer " + std::to_string(index) + " size " + std::to_string(fw) +
                " x " + std::to_string(fh) + " is out of range; it takes the map's size");
        fw = m.width;
        fh = m.height;
      }
      layer->fileWidth = fw;
      layer->fileHeight = fh;
    }
    int w = *layer->fileWidth, h = *layer->fileHeight;
    const PropertyTable& t = *layer->properties;
    const std::optional<int> pw = sizeProperty(t, "width", index, report);
    const std::optional<int> ph = sizeProperty(t, "height", index, report);
    if (pw) w = *pw;
    if (ph) h = *ph;
    // Each property may be within range while their product is not, so the cells are counted in 64
    // bits and both properties are dropped together.
    if (static_cast<std::int64_t>(w) * h > kMaxLayerCells) {
      if (report)
        print("WARNING(loadMap): layer " + std::to_string(index) +
              " size properties give too many cells; ignored");
      w = *layer->fileWidth;
      h = *layer->fileHeight;
    }
    if (t.isText("toggleParallaxCrop", "true")) {
      auto [px, py] = layerParallax(t);
      // Scales the size and holds it to the map's: 100 tiles at factor 0.5 give 50, or 40 on a map
      // only 40 wide. A factor that is not finite gives 0, which leads to the fallback below.
      auto cut = [](int size, double factor, int mapSize) {
        const double v = std::floor(size * factor);
        if (!std::isfinite(v)) return 0;  // a parallax from a zero scale
        // The clamp comes before the cast, so that the double is within int range when it is
        // converted.
        return std::min(static_cast<int>(std::clamp(v, 0.0, double(kMaxMapSide))), mapSize);
      };
      w = cut(w, px, m.width);
      h = cut(h, py, m.height);
      if (w < 1 || h < 1) {
        if (report)
          print("WARNING(loadMap): layer " + std::to_string(index) +
                " parallax crop leaves no tiles; it keeps its size");
        w = pw.value_or(*layer->fileWidth);
        h = ph.value_or(*layer->fileHeight);
      }
    }
    layer->width = w;
    layer->height = h;
  }
}

Grid<std::int32_t>& writableWorld(MapLayer& layer) {
  Grid<std::int32_t>& world = layer.world;
  if (world.empty() && layer.width > 0 && layer.height > 0) world.assign(layer.width, layer.height, 0);
  return world;
}

// Builds the grids ahead of normaliseMap, which then skips that work because gridsBuilt is set.
// Sizes come first, as the grids are cut to them. Nothing is reported about sizes or gids here;
// normaliseMap derives and checks them again and does the telling.
void buildWorldGrids(MapRecord& m) {
  deriveLayerSizes(m, false);
  int index = 0;
  for (auto& layer : m.layers) buildLayerGrid(m, *layer, ++index, state().enableFlipRotation, nullptr);
  m.gridsBuilt = true;
  dropSpareGrids();
}

namespace {

// Fresh storage for a large grid is faulted in by 2 MiB pages where the system offers them on
// request, and the rest in one call rather than a fault a page: a 4 MiB grid then costs a few
// faults instead of a thousand. Where the system knows neither advice, the pages fault as usual.
void prepareFreshGrid(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21, kPage = 4096;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const auto begin = (at + kLarge - 1) & ~(kLarge - 1);
  const auto end = (at + bytes) & ~(kLarge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  const auto first = at & ~(kPage - 1), last = (at + bytes + kPage - 1) & ~(kPage - 1);
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

void keepGidsOnly(Grid<std::int32_t>& world) {
  for (auto& g : world.cells) g &= static_cast<std::int32_t>(kGidMask);
}

// Whether data of `count` gids would give the grid a later build gives (the map's size, no size or
// crop properties, the data complete).
bool gridFitsEarly(const MapRecord& m, const MapLayer& layer, std::size_t count) {
  if (state().enableFlipRotation || layer.fileWidth) return false;
  const int w = layer.width, h = layer.height;
  if (w != m.width || h != m.height || w < 1 || h < 1 || w > kMaxMapSide || h > kMaxMapSide ||
      static_cast<std::int64_t>(w) * h > kMaxLayerCells)
    return false;
  const PropertyTable& t = *layer.properties;
  if (t.has("width") || t.has("height") || t.has("toggleParallaxCrop")) return false;
  return count == static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

}  // namespace

bool buildGridEarly(const MapRecord& m, MapLayer& layer) {
  if (!layer.data || !gridFitsEarly(m, layer, layer.data->size())) return false;
  const std::vector<std::uint32_t>& data = *layer.data;
  Grid<std::int32_t>& world = layer.world;
  world.width = layer.width;
  world.height = layer.height;
  world.cells = takeCells(data.size());
  world.cells.assign(data.begin(), data.end());
  keepGidsOnly(world);
  return true;
}

std::uint32_t* startEarlyGrid(const MapRecord& m, MapLayer& layer) {
  const std::size_t cells = static_cast<std::size_t>(std::max(layer.width, 0)) *
                            static_cast<std::size_t>(std::max(layer.height, 0));
  if (!gridFitsEarly(m, layer, cells)) return nullptr;
  Grid<std::int32_t>& world = layer.world;
  world.cells = takeCells(cells);
  if (world.cells.capacity() < cells) {
    world.cells.reserve(cells);
    prepareFreshGrid(world.cells.data(), cells * sizeof(std::int32_t));
  }
  world.cells.resize(cells);
  // The gids as written go in as their unsigned selves, which may alias the cells.
  return reinterpret_cast<std::uint32_t*>(world.cells.data());
}

void finishEarlyGrid(MapLayer& layer, bool filled) {
  Grid<std::int32_t>& world = layer.world;
  if (!filled) {
    world = {};
    return;
  }
  world.width = layer.width;
  world.height = layer.height;
  keepGidsOnly(world);
  layer.data.emplace();
}

bool adoptGridEarly(const MapRecord& m, MapLayer& layer, std::vector<std::int32_t>& cells) {
  if (!gridFitsEarly(m, layer, cells.size())) return false;
  Grid<std::int32_t>& world = layer.world;
  world.width = layer.width;
  world.height = layer.height;
  world.cells = std::move(cells);
  layer.data.emplace();
  return true;
}

void dropSpareGrids() {
  auto& spare = spareCells();
  // clear() frees the cells held by the spares, and shrink_to_fit asks for the list's own buffer
  // to be released as well.
  spare.clear();
  spare.shrink_to_fit();
}

void recycleGrids(const MapRecordPtr& outgoing) {
  // A count of 1 means that the caller's pointer is the only owner. If anything else still holds
  // the map its cells must stay, and the test in the loop applies the same rule to each layer.
  if (!outgoing || outgoing.use_count() != 1) return;
  auto& spare = spareCells();
  for (auto& layer : outgoing->layers) {
    if (!layer || layer.use_count() != 1 || layer->world.cells.capacity() == 0) continue;
    spare.push_back(std::move(layer->world.cells));
    // A vector that was moved from has unspecified contents, so it is cleared and the size set to
    // 0, which leaves an empty but consistent grid.
    layer->world.cells.clear();
    layer->world.width = layer->world.height = 0;
  }
}

void normaliseMap(MapRecord& m) {
  State& s = state();
  const bool first = !m.modified;
  const int numLayers = static_cast<int>(m.layers.size());
  // Map properties: the world wrap, and the light falloffs by layer and level.
  m.numLevels = 1;
  if (m.properties) applyWrapProperties(*m.properties, s.worldWrapX, s.worldWrapY);
  if (first && m.properties) {
    PropertyTable& mp = *m.properties;
    if (!decodeInPlace(mp, "lightLayerFalloff", "the map", [](const PropValue& v) { return isListOf(v, 3); }))
      mp.set("lightLayerFalloff", NumberList{0, 0, 0});
    if (!decodeInPlace(mp, "lightLevelFalloff", "the map", [](const PropValue& v) { return isListOf(v, 3); }))
      mp.set("lightLevelFalloff", NumberList{255, 255, 255});
  }
  // Tilesets: in firstgid order, their sheets and their tile properties.
  sortTilesets(m);
  m.lightingData.clear();
  m.numFrames.assign(m.tilesets.size(), 0);
  s.tileSets.assign(m.tilesets.size(), nullptr);
  for (int i = 0; i < static_cast<int>(m.tilesets.size()); ++i) {
    loadTileSetSheet(i + 1);
    prepareTileProperties(m, i);
  }
  deriveLayerSizes(m, first);
  s.layerWidth.assign(numLayers + 1, 0);
  s.layerHeight.assign(numLayers + 1, 0);
  s.layerWrapX.assign(numLayers + 1, 0);
  s.layerWrapY.assign(numLayers + 1, 0);
  s.refLayer.reset();
  const bool buildGrids = first && !m.gridsBuilt;
  std::optional<GidCheck> gidCheck;
  if (buildGrids) gidCheck.emplace(m);
  double prevLevel = 1;
  for (int i = 1; i <= numLayers; ++i) {
    MapLayer& layer = *m.layers[i - 1];
    PropertyTable& t = *layer.properties;
    // Default level, scale and parallax properties.
    if (t.empty()) {
      t.set("level", 1);
      t.set("scaleX", 1);
      t.set("scaleY", 1);
      t.set("parallaxX", 1);
      t.set("parallaxY", 1);
    } else {
      if (!t.has("level")) t.set("level", 1);
      if (auto sc = t.number("scale")) {
        t.set("scaleX", *sc);
        t.set("scaleY", *sc);
      } else {
        if (!t.has("scaleX")) t.set("scaleX", 1);
        if (!t.has("scaleY")) t.set("scaleY", 1);
      }
    }
    // Parallax factors.
    std::tie(layer.parallaxX, layer.parallaxY) = layerParallax(t);
    // Sizes (from deriveLayerSizes).
    s.layerWidth[i] = layer.width;
    s.layerHeight[i] = layer.height;
    // Wrap flags.
    bool wx = s.worldWrapX, wy = s.worldWrapY;
    applyWrapProperties(t, wx, wy);
    s.layerWrapX[i] = wx;
    s.layerWrapY[i] = wy;
    // Fitting to the map by parallax or by scale.
    if (t.has("fitByParallax")) {
      layer.parallaxX = static_cast<double>(layer.width) / m.width;
      layer.parallaxY = static_cast<double>(layer.height) / m.height;
    } else if (t.has("fitByScale")) {
      t.set("scaleX", m.width * numberOr(t, "parallaxX", 1) / layer.width);
      t.set("scaleY", m.height * numberOr(t, "parallaxY", 1) / layer.height);
    }
    // The reference layer: the first without parallax.
    if (!s.refLayer && layer.parallaxX == 1 && layer.parallaxY == 1) s.refLayer = i;
    // An empty light grid.
    if (s.enableLighting) emptyLightGrid(layer);
    // The world grid.
    if (buildGrids) buildLayerGrid(m, layer, i, s.enableFlipRotation, gidCheck ? &*gidCheck : nullptr);
    if (first && s.enableLighting && i == 1) {
      m.lightToggleWidth = layer.width;
      m.lightToggleHeight = layer.height;
    }
    // Lights carried by the layer's tiles.
    if (first && s.enableLighting) makeTileLights(m, layer, i);
    // Object layers: a layer with neither data nor image is one.
    if (first && !layer.data && !layer.image) t.set("objectLayer", true);
    if (t.has("objectLayer") && !layer.objects) layer.objects.emplace();
    // The file's layer data is no longer needed.
    if (first) layer.data.reset();
    // Level numbers and the count of levels.
    double level = 1;
    if (auto lv = t.number("level")) {
      level = *lv;
    } else {
      print("WARNING(loadMap): layer " + std::to_string(i) + " level is not a number; it is 1");
    }
    if (level != prevLevel) ++m.numLevels;
    prevLevel = level;
    t.set("level", level);
    // Layer bodies.
    if ((s.enablePhysicsByLayer == 1 && t.isText("physics", "true")) || s.enablePhysicsByLayer == 2)
      makeLayerPhysics(i, t);
  }
  if (first && !buildGrids) {  // grids made by preloadMap: check them now
    gidCheck.emplace(m);
    for (const auto& layer : m.layers) gidCheck->seeAll(layer->world.cells.data(), layer->world.cells.size());
  }
  if (gidCheck) gidCheck->report();
  m.gridsBuilt = true;
  dropSpareGrids();
  if (!s.refLayer) s.refLayer = 1;
  print("Levels: " + fmtNum(m.numLevels));
  print("Reference Layer: " + fmtNum(*s.refLayer));
  if (first) {
    if (m.orientation == "orthogonal") m.orientationCode = 0;
    if (m.orientation == "isometric") m.orientationCode = 1;
    if (m.orientation == "staggered") m.orientationCode = 2;
    if (!m.orientationCode && !m.orientation.empty())
      print("WARNING(loadMap): " + m.orientation + " maps are not drawn as such; this one is drawn as orthogonal.");
  }
  buildDisplayTree(m);
  deriveBaseColours(m);
  s.worldScaleX = m.tilewidth;
  s.worldScaleY = m.tileheight;
  if (first) holdObjectsInRange(m);
  if (first && m.orient() == 1) doubleIsometricObjects(m);
  m.modified = true;
  detectSpriteLayers();
  detectObjectLayers();
}

std::vector<int> detectSpriteLayers() {
  State& s = state();
  std::vector<int> found;
  const auto& layers = s.map->layers;
  for (int i = 1; i <= static_cast<int>(layers.size()); ++i)
    if (layers[i - 1]->properties->isText("spriteLayer", "true")) found.push_back(i);
  if (found.empty()) {
    print("WARNING(detectSpriteLayers): No Sprite Layers Found. Defaulting to all map layers.");
    for (int i = 1; i <= static_cast<int>(layers.size()); ++i) {
      // The fallback is written into the properties, so the next call finds these layers as sprite
      // layers and gives no warning.
      layers[i - 1]->properties->set("spriteLayer", "true");
      found.push_back(i);
    }
  }
  // Added behind whatever the list already holds; it is not cleared here. The return value holds
  // only the layers found by this call.
  s.spriteLayers.insert(s.spriteLayers.end(), found.begin(), found.end());
  return found;
}

// Unlike the sprite layers there is no fallback and nothing is stored: with no object layer the
// result is empty. Layer numbers count from 1.
std::vector<int> detectObjectLayers() {
  std::vector<int> found;
  const auto& layers = state().map->layers;
  for (int i = 1; i <= static_cast<int>(layers.size()); ++i)
    if (isObjectLayer(*layers[i - 1])) found.push_back(i);
  if (found.empty()) print("WARNING(detectObjectLayers): No Object Layers Found.");
  return found;
}

// Reads a list without changing the table. With n = 0 a list of any length is accepted, otherwise
// the length must match. Where three numbers are wanted a single one is spread, so 200 becomes
// 200, 200, 200.
std::optional<NumberList> lightList(const PropertyTable& t, std::string_view key, std::size_t n) {
  const PropValue* v = t.find(key);
  if (!v) return std::nullopt;
  std::optional<PropValue> decoded;
  if (v->text()) decoded = decodeJsonText(*v->text());
  const PropValue& d = decoded ? *decoded : *v;
  if (auto* l = d.list(); l && (n == 0 || l->size() == n)) return *l;
  if (auto* num = d.numberValue(); num && n == 3) return NumberList{*num, *num, *num};
  return std::nullopt;
}

std::optional<Light> tileLightShape(const MapRecord& m, const PropertyTable& p, int index) {
  const int numLayers = static_cast<int>(m.layers.size());
  auto src = lightList(p, "lightSource", 3);
  auto range = lightList(p, "lightRange", 3);
  auto falloff = lightList(p, "lightFalloff", 3);
  // Source, range and falloff are required, and without them there is no light. The arc, rays and
  // further falloffs below are optional and simply stay unset.
  if (!src || !range || !falloff) return std::nullopt;
  Light light;
  light.source = *src;
  light.falloff = *falloff;
  light.range = *range;
  // The largest of the three ranges: 4, 6, 5 gives 6.
  light.maxRange = std::max({(*range)[0], (*range)[1], (*range)[2]});
  light.layer = index;
  light.baseLayer = index;
  light.level = layerLevel(m, index);
  auto ll = p.number("lightLayer");
  auto llIndex = ll ? asInt(*ll) : std::nullopt;
  // An existing layer named by lightLayer wins. If it is missing or names no layer,
  // lightLayerRelative is tried, and failing that the light stays on the tile's own layer.
  // baseLayer keeps the tile's layer in all cases.
  if (llIndex && m.layer(*llIndex)) {
    light.layer = *llIndex;
    light.level = layerLevel(m, light.layer);
  } else if (auto rel = p.number("lightLayerRelative")) {
    // Fractions are dropped and the result is held to the map's layers: from layer 2 of 3, an
    // offset of 5 ends on layer 3 and one of -4 on layer 1.
    const double target = std::clamp(index + std::trunc(*rel), 1.0, double(std::max(1, numLayers)));
    light.layer = static_cast<int>(target);
    light.level = layerLevel(m, light.layer);
  }
  light.arc = lightList(p, "lightArc", 2);
  light.rays = lightList(p, "lightRays", 0);
  light.layerFalloff = lightList(p, "layerFalloff", 3);
  light.levelFalloff = lightList(p, "levelFalloff", 3);
  return light;
}

void warnBadTileLight(std::string_view who, std::int64_t gid) {
  print("WARNING(" + std::string(who) + "): bad light on tile " + std::to_string(gid));
}

LightPtr placeTileLight(MapRecord& m, const Light& shape, int x, int y) {
  State& s = state();
  auto light = std::make_shared<Light>(shape);
  light->locX = x;
  light->locY = y;
  light->id = s.lightIDs;
  light->map = m.weak_from_this();
  // Ids only grow, so the new light usually goes last: the end is tried first.
  s.lights.insert_or_assign(s.lights.end(), s.lightIDs, light);
  ++s.lightIDs;
  return light;
}

LightPtr makeTileLight(MapRecord& m, const PropertyTable& p, int index, int x, int y, std::int64_t gid,
                       std::string_view who) {
  // Reads the shape and places it in one go, for a single cell. makeTileLights keeps the two steps
  // apart so that it can reuse one shape over many cells. Returns null, after a warning, when the
  // properties make no light.
  auto shape = tileLightShape(m, p, index);
  if (!shape) {
    warnBadTileLight(who, gid);
    return nullptr;
  }
  return placeTileLight(m, *shape, x, y);
}

}  // namespace tessel

namespace tessel {

// Load steps that the property setters and refresh run again.
void rederiveBaseColours(MapRecord& m) { deriveBaseColours(m); }
// Replaces the layer's whole body record, so values set on it by other means are lost, and
// isActive and isAwake are true again.
void rederiveLayerPhysics(int index, const PropertyTable& t) { makeLayerPhysics(index, t); }
// tilesetIndex counts from 0 here. Sync groups that already exist keep their timing, even if the
// tile's delay has changed.
void rederiveTileProperties(MapRecord& m, int tilesetIndex) { prepareTileProperties(m, tilesetIndex); }
// The flags must hold the wanted defaults on entry, for example the world's wrap when asking about
// a layer.
void wrapFromProperties(const PropertyTable& t, bool& wx, bool& wy) { applyWrapProperties(t, wx, wy); }

}  // namespace tessel
