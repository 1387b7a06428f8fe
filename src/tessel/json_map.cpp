// The JSON map form: decoding a map file into a MapRecord, and JSON-valued property texts.
// GCC 12 with sanitizers reports variant members inside optional<PropValue> as maybe uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/console.hpp"
#include "platform/json.hpp"
#include "tessel/internal.hpp"
#include "tessel/json_doc.hpp"
#include "tessel/readers.hpp"

namespace tessel {

// Builds a MapRecord from the parsed JSON tree, and separately turns JSON property texts into
// property values. The small field helpers treat a member that is missing or of the wrong type as
// absent, so each caller picks its own default. readLegacyJson checks the map's size first,
// because layers fall back on it, then reads tilesets and layers into the record. Tile numbers are
// not copied from the tree here: readLayer claims each data array on the document, and settle
// finishes those claims once the last layer is read. A refused map gives null with `error` set,
// while lesser faults print a warning or fall back to a default.
std::string numberText(double v) {
  // Whole values go through long long because to_chars on a double picks the shorter form, which
  // would write 100000 as 1e+05. The 1e15 bound also keeps the cast in range.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    return std::string(buf, r.ptr);
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

namespace {

using json::Node;

std::optional<double> num(const Node& e) {
  if (!e.isNumber() || !std::isfinite(e.number())) return std::nullopt;
  return e.number();
}

std::optional<double> numField(const Node& obj, std::string_view key) {
  const Node* e = obj.field(key);
  if (!e) return std::nullopt;
  return num(*e);
}

// A whole number that fits an int; other values count as absent.
std::optional<int> intField(const Node& obj, std::string_view key) {
  // 20.0 reads as 20, while 20.5 and 3000000000 count as absent. The range is tested before the
  // cast, which would be undefined outside int.
  auto d = numField(obj, key);
  if (!d || *d != std::trunc(*d) || *d < std::numeric_limits<int>::min() ||
      *d > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*d);
}

// Empty for a missing member, a non-string and an empty string alike, so callers cannot tell these
// apart.
std::string textField(const Node& obj, std::string_view key) {
  const Node* e = obj.field(key);
  if (e && e->isString()) return std::string(e->text);
  return {};
}

std::optional<bool> boolField(const Node& obj, std::string_view key) {
  const Node* e = obj.field(key);
  if (!e || !e->isBool()) return std::nullopt;
  return e->b;
}

// Files store property values as text; a number or boolean written bare reads as its text.
std::optional<std::string> scalarText(const Node& e) {
  if (e.isString()) return std::string(e.text);
  if (e.isBool()) return std::string(e.b ? "true" : "false");
  if (e.isNumber()) {
    auto d = num(e);
    if (!d) return std::nullopt;
    return numberText(*d);
  }
  // Null, arrays and objects have no text form; readTextTable warns about them and leaves the key
  // out.
  return std::nullopt;
}

void readTextTable(const Node& obj, PropertyTable& out, std::string_view where) {
  // Anything but an object, a property array included, adds nothing and prints no warning.
  if (!obj.isObject()) return;
  for (std::size_t n = 0; n < obj.items.size(); ++n) {
    auto t = scalarText(obj.items[n]);
    if (!t) {
      platform::print("WARNING(loadMap): property " + std::string(obj.keys[n]) + " of " +
                      std::string(where) + " is not a text; ignored");
      continue;
    }
    out.set(obj.keys[n], std::move(*t));
  }
}

PropertyTablePtr readProperties(const Node& parent, std::string_view where) {
  // The table is made even when there is no `properties` member, so callers never get null.
  auto t = makeTable();
  if (const Node* p = parent.field("properties")) readTextTable(*p, *t, where);
  return t;
}

std::optional<std::vector<Point>> readPoints(const Node& obj, std::string_view key) {
  const Node* arr = obj.field(key);
  // None means there is no such list, while an empty list still gives a present, empty vector. A
  // point lacking a numeric x or y is dropped: of {x:0,y:0} and {x:5} only the first stays.
  if (!arr || arr->kind != Node::Kind::Array) return std::nullopt;
  std::vector<Point> pts;
  for (const Node& p : arr->items) {
    auto x = numField(p, "x");
    auto y = numField(p, "y");
    if (x && y) pts.push_back({*x, *y});
  }
  return pts;
}

MapObjectPtr readObject(const Node& o) {
  auto obj = std::make_shared<MapObject>();
  obj->id = intField(o, "id");
  obj->name = textField(o, "name");
  obj->type = textField(o, "type");
  obj->x = numField(o, "x").value_or(0);
  obj->y = numField(o, "y").value_or(0);
  obj->width = numField(o, "width").value_or(0);
  obj->height = numField(o, "height").value_or(0);
  obj->rotation = numField(o, "rotation").value_or(0);
  obj->visible = boolField(o, "visible").value_or(true);
  // Read as a double because a gid with its top bit set, such as 2147483649, is too large for
  // intField. The flip bits are kept as written; a negative, fractional or larger value leaves the
  // gid unset.
  if (auto g = numField(o, "gid"); g && *g >= 0 && *g <= 4294967295.0 && *g == std::trunc(*g))
    obj->gid = static_cast<std::uint32_t>(*g);
  obj->ellipse = boolField(o, "ellipse").value_or(false);
  obj->point = boolField(o, "point").value_or(false);
  obj->polygon = readPoints(o, "polygon");
  obj->polyline = readPoints(o, "polyline");
  obj->properties = readProperties(o, "object " + obj->name);
  return obj;
}

MapTilesetPtr readTileset(const Node& t) {
  auto ts = std::make_shared<MapTileset>();
  auto fg = numField(t, "firstgid").value_or(1);
  // Out-of-range values become 1 before the cast could go wrong; a fraction is cut off, so 5.7
  // gives 5.
  ts->firstgid = fg >= 0 && fg <= double(kGidMask) ? static_cast<std::uint32_t>(fg) : 1;
  ts->name = textField(t, "name");
  ts->image = textField(t, "image");
  ts->imagewidth = numField(t, "imagewidth").value_or(0);
  ts->imageheight = numField(t, "imageheight").value_or(0);
  ts->tilewidth = numField(t, "tilewidth").value_or(0);
  ts->tileheight = numField(t, "tileheight").value_or(0);
  ts->spacing = numField(t, "spacing").value_or(0);
  ts->margin = numField(t, "margin").value_or(0);
  ts->columns = intField(t, "columns");
  ts->tilecount = intField(t, "tilecount");
  ts->source = textField(t, "source");
  ts->properties = readProperties(t, "tileset " + ts->name);
  if (const Node* tp = t.field("tileproperties"); tp && tp->isObject()) {
    ts->tileproperties.emplace();
    for (std::size_t n = 0; n < tp->items.size(); ++n) {
      const std::string_view key = tp->keys[n];
      auto id = canonicalTileId(key);
      if (!id) {
        platform::print("WARNING(loadMap): tileset " + ts->name + " has a tile key \"" + std::string(key) +
                        "\" that is not a tile id; ignored");
        continue;
      }
      auto set = std::make_shared<TilePropertySet>();
      // A value that is not an object still enters an empty set under its id.
      readTextTable(tp->items[n], set->values, "tile " + std::string(key));
      (*ts->tileproperties)[*id] = std::move(set);
    }
  }
  return ts;
}

// `m` must already hold the map's width and height, and `layer` must keep its address until
// settle, since a claim may store a pointer to it.
bool readLayer(const Node& l, const MapRecord& m, MapLayer& layer, json::Document& doc, std::string& error) {
  layer.name = textField(l, "name");
  layer.type = textField(l, "type");
  layer.width = intField(l, "width").value_or(m.width);
  layer.height = intField(l, "height").value_or(m.height);
  layer.opacity = numField(l, "opacity").value_or(1);
  layer.visible = boolField(l, "visible").value_or(true);
  layer.offsetx = numField(l, "offsetx").value_or(0);
  layer.offsety = numField(l, "offsety").value_or(0);
  layer.properties = readProperties(l, "layer " + layer.name);
  if (const Node* e = l.field("data")) {
    // The document reader makes every array here a Gids node, even an empty one, so a string or
    // null ends up refused, and the whole map with it.
    if (e->kind != Node::Kind::Gids) {
      error = "layer " + layer.name + " has data that is not a list of gids";
      return false;
    }
    if (e->gids->bad)
      platform::print("WARNING(loadMap): layer " + layer.name +
                      " holds values that are not gids; they read as 0");
    // In a load this only queues the array: the layer's data stays empty until settle, so nothing
    // here may inspect it.
    doc.claim(layer, *e->gids);
  }
  if (const Node* img = l.field("image"); img && img->isString()) layer.image = std::string(img->text);
  if (const Node* objs = l.field("objects"); objs && objs->kind == Node::Kind::Array) {
    // Set even for an empty list, which keeps "no objects" distinct from "no object list".
    layer.objects.emplace();
    for (const Node& o : objs->items)
      if (o.isObject()) layer.objects->push_back(readObject(o));
  }
  return true;
}

}  // namespace

std::optional<int> asInt(double d) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || d != std::trunc(d))
    return std::nullopt;
  return static_cast<int>(d);
}

std::optional<int> canonicalTileId(std::string_view key) {
  // Nine digits at most, so the largest key, 999999999, fits an int.
  if (key.empty() || key.size() > 9) return std::nullopt;
  if (key.size() > 1 && key[0] == '0') return std::nullopt;
  int v = 0;
  auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
  // The whole key must be consumed: "12a" stops at the "a" and is refused.
  if (ec != std::errc() || p != key.data() + key.size() || v < 0) return std::nullopt;
  return v;
}

MapRecordPtr readLegacyJson(json::Document& doc, std::string& error) {
  const Node& root = doc.root;
  if (!root.isObject()) {
    error = "the top level is not an object";
    return nullptr;
  }
  auto m = std::make_shared<MapRecord>();
  auto w = intField(root, "width");
  auto h = intField(root, "height");
  if (!w || !h) {
    error = "it gives no whole width and height";
    return nullptr;
  }
  if (*w <= 0 || *h <= 0 || *w > kMaxMapSide || *h > kMaxMapSide) {
    error = "its size " + std::to_string(*w) + " x " + std::to_string(*h) + " is out of range";
    return nullptr;
  }
  m->width = *w;
  m->height = *h;
  m->tilewidth = numField(root, "tilewidth").value_or(0);
  m->tileheight = numField(root, "tileheight").value_or(0);
  // Needs the tile sizes stored just above.
  if (!readers::tileSizeOk(*m, error)) return nullptr;
  m->orientation = textField(root, "orientation");
  m->renderorder = textField(root, "renderorder");
  m->staggeraxis = textField(root, "staggeraxis");
  m->staggerindex = textField(root, "staggerindex");
  // A map without properties reads as one with an empty table, as the other readers give.
  m->properties = makeTable();
  if (const Node* p = root.field("properties")) readTextTable(*p, *m->properties, "the map");
  const Node* layers = root.field("layers");
  if (!layers || layers->kind != Node::Kind::Array) {
    error = "it has no list of layers";
    return nullptr;
  }
  // Counts every list entry at the map's full size before any layer is read: 3 entries on a 200 x
  // 100 map count as 60000 cells. The cast comes first so that the product is formed in 64 bits.
  if (static_cast<std::int64_t>(layers->items.size()) * m->width * m->height > kMaxMapCells) {
    error = "its layers hold more cells than the engine takes";
    return nullptr;
  }
  if (const Node* tilesets = root.field("tilesets"); tilesets && tilesets->kind == Node::Kind::Array) {
    for (const Node& t : tilesets->items)
      if (t.isObject()) m->tilesets.push_back(readTileset(t));
  }
  for (const Node& l : layers->items) {
    if (!l.isObject()) continue;
    auto layer = std::make_shared<MapLayer>();
    // One bad layer drops the whole record. Claims queued so far then point at layers that are
    // gone, so settle must not follow a failed read.
    if (!readLayer(l, *m, *layer, doc, error)) return nullptr;
    m->layers.push_back(std::move(layer));
  }
  // Must come after the layer loop: until now, layers read in a load have neither data nor a grid
  // from their arrays.
  doc.settle(*m);
  return m;
}

namespace {

// A decoded JSON value as a property value: arrays of numbers become number lists, other arrays
// records keyed "1", "2", ...; null (and anything nested past 64 levels) is none.
std::optional<PropValue> propertyValue(const platform::JsonValue& v, int depth) {
  using Type = platform::JsonValue::Type;
  // The outermost value is depth 0. A value that is too deep is left out of its record without
  // failing the rest.
  if (depth > 64) return std::nullopt;
  switch (v.type()) {
    case Type::String: return PropValue(v.string());
    case Type::Boolean: return PropValue(v.boolean());
    case Type::Number:
      if (!std::isfinite(v.number())) return std::nullopt;
      return PropValue(v.number());
    case Type::Null: return std::nullopt;
    case Type::Array: {
      const auto& arr = v.array();
      NumberList nums;
      bool allNumbers = true;
      for (const auto& e : arr) {
        if (!e.isNumber() || !std::isfinite(e.number())) {
          allNumbers = false;
          break;
        }
        nums.push_back(e.number());
      }
      // An empty array also ends here, as an empty number list.
      if (allNumbers) return PropValue(std::move(nums));
      auto rec = makeTable();
      int i = 1;
      for (const auto& e : arr) {
        if (auto pv = propertyValue(e, depth + 1)) rec->set(std::to_string(i), std::move(*pv));
        // Advances past left-out elements too, so keys keep the array positions: [5, null, "x"]
        // gives "1" and "3".
        ++i;
      }
      return PropValue(rec);
    }
    case Type::Object: {
      auto rec = makeTable();
      for (const auto& [key, e] : v.object())
        if (auto pv = propertyValue(e, depth + 1)) rec->set(key, std::move(*pv));
      return PropValue(rec);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<PropValue> decodeJsonText(std::string_view text) {
  auto decoded = platform::decodeJson(text);
  // The text "null" also gives none, so a caller cannot tell it from text that is not JSON.
  if (!decoded.ok()) return std::nullopt;
  return propertyValue(decoded.value, 0);
}

}  // namespace tessel
