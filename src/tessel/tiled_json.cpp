// JSON maps as current Tiled (1.8 and later) writes them, into the map records.
#include <cmath>
#include <string>

#include "platform/console.hpp"
#include "tessel/formats.hpp"
#include "tessel/layerdata.hpp"
#include "tessel/readers.hpp"
#include "tessel/xml.hpp"

namespace tessel {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Handles held by value: a range-for over a temporary result would outlive it.
simdjson::dom::array asArray(element e) {
  simdjson::dom::array a;
  if (e.get_array().get(a) != simdjson::SUCCESS) return {};
  return a;
}

simdjson::dom::object asObject(element e) {
  simdjson::dom::object o;
  if (e.get_object().get(o) != simdjson::SUCCESS) return {};
  return o;
}

std::optional<element> field(element obj, std::string_view key) {
  if (!obj.is_object()) return std::nullopt;
  element v;
  if (obj[key].get(v) != simdjson::SUCCESS) return std::nullopt;
  return v;
}

std::optional<double> num(element obj, std::string_view key) {
  auto v = field(obj, key);
  double d = 0;
  if (!v || !v->is_number() || v->get_double().get(d) != simdjson::SUCCESS) return std::nullopt;
  return d;
}

std::optional<int> integer(element obj, std::string_view key) {
  auto d = num(obj, key);
  if (!d || *d < -2147483648.0 || *d > 2147483647.0 || *d != std::trunc(*d)) return std::nullopt;
  return static_cast<int>(*d);
}

std::string text(element obj, std::string_view key) {
  auto v = field(obj, key);
  std::string_view s;
  if (!v || v->get_string().get(s) != simdjson::SUCCESS) return {};
  return std::string(s);
}

std::optional<bool> boolean(element obj, std::string_view key) {
  auto v = field(obj, key);
  bool b = false;
  if (!v || v->get_bool().get(b) != simdjson::SUCCESS) return std::nullopt;
  return b;
}

// One look at the element's type: this runs for every cell of a layer.
std::optional<std::uint32_t> gidValue(element v) {
  switch (v.type()) {
    case element_type::INT64: {
      const std::int64_t i = v.get_int64().value_unsafe();
      if (i >= 0 && i <= 0xFFFFFFFFll) return static_cast<std::uint32_t>(i);
      return std::nullopt;
    }
    case element_type::UINT64: {
      const std::uint64_t u = v.get_uint64().value_unsafe();
      if (u <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(u);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

// A typed value as the text the engine keeps: "true"/"false", the shortest number text, strings
// as they are, a class value as its JSON text.
std::string valueText(element v) {
  switch (v.type()) {
    case element_type::STRING: return std::string(v.get_string().value_unsafe());
    case element_type::BOOL: return v.get_bool().value_unsafe() ? "true" : "false";
    case element_type::INT64: return platform::fmtNum(static_cast<double>(v.get_int64().value_unsafe()));
    case element_type::UINT64: return platform::fmtNum(static_cast<double>(v.get_uint64().value_unsafe()));
    case element_type::DOUBLE: return platform::fmtNum(v.get_double().value_unsafe());
    case element_type::NULL_VALUE: return "";
    default: return simdjson::minify(v);
  }
}

// A list property's items ({type, value} each) as the model holds a list.
PropValue listValue(element items) {
  std::vector<readers::ListItem> out;
  for (element item : asArray(items)) {
    auto v = field(item, "value");
    readers::ListItem li{std::nullopt, v ? valueText(*v) : std::string()};
    double d = 0;
    if (v && v->is_number() && v->get_double().get(d) == simdjson::SUCCESS && std::isfinite(d)) li.number = d;
    out.push_back(std::move(li));
  }
  return readers::listProperty(out);
}

// Both forms: an array of {name, type, value} and the older object of name to value.
void fillProperties(PropertyTable& table, element owner) {
  auto props = field(owner, "properties");
  if (!props) return;
  if (props->is_array()) {
    for (element p : asArray(*props)) {
      std::string name = text(p, "name");
      if (name.empty() && !field(p, "name")) continue;
      auto v = field(p, "value");
      if (v && v->is_array() && text(p, "type") == "list") table.set(name, listValue(*v));
      else table.set(name, v ? valueText(*v) : std::string());
    }
  } else if (props->is_object()) {
    for (auto [k, v] : asObject(*props)) table.set(k, valueText(v));
  }
}

std::vector<Point> points(element list) {
  std::vector<Point> pts;
  if (!list.is_array()) return pts;
  for (element p : asArray(list)) {
    auto x = num(p, "x"), y = num(p, "y");
    if (x && y) pts.push_back({*x, *y});
  }
  return pts;
}

// Only the fields the object gives, so that a template's stay where the object says nothing.
void applyJsonObject(MapObject& o, element e) {
  auto set = [&](std::string_view key, double& out) {
    if (auto v = num(e, key)) out = *v;
  };
  if (field(e, "id")) o.id = integer(e, "id");
  if (field(e, "name")) o.name = text(e, "name");
  if (field(e, "type")) o.type = text(e, "type");
  else if (field(e, "class")) o.type = text(e, "class");
  set("x", o.x);
  set("y", o.y);
  set("width", o.width);
  set("height", o.height);
  set("rotation", o.rotation);
  if (auto v = boolean(e, "visible")) o.visible = *v;
  if (auto g = field(e, "gid")) o.gid = gidValue(*g);
  auto ellipse = boolean(e, "ellipse"), point = boolean(e, "point");
  auto polygon = field(e, "polygon"), polyline = field(e, "polyline");
  if (ellipse || point || polygon || polyline) {
    o.ellipse = ellipse.value_or(false);
    o.point = point.value_or(false);
    o.polygon.reset();
    o.polyline.reset();
    if (polygon) o.polygon = points(*polygon);
    if (polyline) o.polyline = points(*polyline);
  }
  fillProperties(*o.properties, e);
}

void readData(std::vector<std::uint32_t>& out, element holder, std::string_view compression,
              std::optional<std::size_t> cells, int index, const std::string& layerName) {
  out.clear();
  auto data = field(holder, "data");
  if (!data) return;
  if (data->is_string()) {
    readers::decodeInto(out, data->get_string().value_unsafe(), "base64", compression, cells, index,
                        layerName);
    return;
  }
  if (!data->is_array()) {
    readers::printError("layer " + std::to_string(index) + " (" + layerName + "): data is neither a list nor text");
    return;
  }
  auto arr = asArray(*data);
  if (arr.size() > layerdata::kMaxCells) {
    readers::printError("layer " + std::to_string(index) + " (" + layerName + "): data holds too many values");
    return;
  }
  out.reserve(arr.size());
  for (element v : arr) {
    auto g = gidValue(v);
    if (!g) {
      readers::printError("layer " + std::to_string(index) + " (" + layerName + "): data holds " +
                          simdjson::minify(v) + ", which is not a tile number");
      out.clear();
      return;
    }
    out.push_back(*g);
  }
}

struct JsonReader : readers::MapReading {

  static void fillTileset(MapTileset& t, element e, std::string_view imageFolder) {
    t.name = text(e, "name");
    std::string image = text(e, "image");
    if (!image.empty()) t.image = readers::joinPath(imageFolder, image);
    t.imagewidth = num(e, "imagewidth").value_or(0);
    t.imageheight = num(e, "imageheight").value_or(0);
    t.tilewidth = num(e, "tilewidth").value_or(0);
    t.tileheight = num(e, "tileheight").value_or(0);
    t.spacing = num(e, "spacing").value_or(0);
    t.margin = num(e, "margin").value_or(0);
    t.columns = integer(e, "columns");
    t.tilecount = integer(e, "tilecount");
    fillProperties(*t.properties, e);
    auto addTile = [&](int id, element tile) {
      if (!t.tileproperties) t.tileproperties.emplace();
      auto set = std::make_shared<TilePropertySet>();
      fillProperties(set->values, tile);
      (*t.tileproperties)[id] = std::move(set);
    };
    if (auto tiles = field(e, "tiles"); tiles && tiles->is_array()) {
      for (element tile : asArray(*tiles)) {
        auto id = integer(tile, "id");
        if (!id || *id < 0) {
          platform::print("WARNING(loadMap): tileset " + t.name + " has a tile with a bad id; it is skipped.");
          continue;
        }
        addTile(*id, tile);
      }
    }
    // The older form: an object of local id to an object of name to value.
    if (auto old = field(e, "tileproperties"); old && old->is_object()) {
      for (auto [k, v] : asObject(*old)) {
        auto id = readers::toInt(k);
        if (!id || *id < 0) continue;
        if (!t.tileproperties) t.tileproperties.emplace();
        auto set = std::make_shared<TilePropertySet>();
        if (v.is_object())
          for (auto [pk, pv] : asObject(v)) set->values.set(pk, valueText(pv));
        (*t.tileproperties)[*id] = std::move(set);
      }
    }
  }

  void readTileset(element e) {
    auto t = std::make_shared<MapTileset>();
    if (auto g = field(e, "firstgid")) {
      if (auto v = gidValue(*g)) t->firstgid = *v;
      else platform::print("WARNING(loadMap): a tileset has a bad firstgid; 1 is used.");
    }
    std::string source = text(e, "source");
    if (source.empty()) {
      fillTileset(*t, e, mapFolder);
    } else {
      t->source = source;
      readers::loadExternalTileset(*t, src, readers::joinPath(mapFolder, source));
    }
    map.tilesets.push_back(std::move(t));
  }

  MapLayerPtr startLayer(element e, std::string type) {
    auto l = std::make_shared<MapLayer>();
    l->type = std::move(type);
    l->name = text(e, "name");
    l->width = field(e, "width") ? integer(e, "width").value_or(0) : map.width;
    l->height = field(e, "height") ? integer(e, "height").value_or(0) : map.height;
    if (!field(e, "width") || !field(e, "height")) unsized.push_back(l.get());
    l->opacity = num(e, "opacity").value_or(1);
    l->visible = boolean(e, "visible").value_or(true);
    l->offsetx = num(e, "offsetx").value_or(0);
    l->offsety = num(e, "offsety").value_or(0);
    fillProperties(*l->properties, e);
    ++layerIndex;
    return l;
  }

  void readLayers(element list, int depth) {
    if (!list.is_array()) return;
    for (element e : asArray(list)) {
      ++map.layerElements;
      std::string type = text(e, "type");
      if (type == "group") {
        // Flattened in drawing order; the depth cap keeps hostile nesting off the stack.
        if (depth >= static_cast<int>(xml::kMaxDepth)) {
          readers::printError("group layers nest too deeply; the deeper ones are skipped");
          continue;
        }
        if (auto inner = field(e, "layers")) readLayers(*inner, depth + 1);
        continue;
      }
      if (type == "objectgroup" || (type.empty() && field(e, "objects"))) {
        auto l = startLayer(e, "objectgroup");
        l->objects.emplace();
        if (auto objs = field(e, "objects"); objs && objs->is_array())
          for (element o : asArray(*objs)) {
            auto obj = std::make_shared<MapObject>();
            std::string tpl = text(o, "template");
            if (!tpl.empty())
              templates.apply(*obj, map, mapFolder, tpl, static_cast<int>(l->objects->size()) + 1, layerIndex);
            applyJsonObject(*obj, o);
            l->objects->push_back(std::move(obj));
          }
        map.layers.push_back(std::move(l));
      } else if (type == "imagelayer" || (type.empty() && field(e, "image"))) {
        auto l = startLayer(e, "imagelayer");
        l->image = readers::imagePath(mapFolder, text(e, "image"));
        map.layers.push_back(std::move(l));
      } else {
        auto l = startLayer(e, type.empty() ? "tilelayer" : type);
        int index = layerIndex;
        std::string compression = text(e, "compression");
        if (auto chunks = field(e, "chunks"); chunks && chunks->is_array()) {
          std::vector<readers::Chunk> pieces;
          for (element c : asArray(*chunks)) {
            readers::Chunk ch;
            ch.x = integer(c, "x").value_or(0);
            ch.y = integer(c, "y").value_or(0);
            ch.width = integer(c, "width").value_or(0);
            ch.height = integer(c, "height").value_or(0);
            readData(ch.gids, c, compression, readers::cellCount(ch.width, ch.height), index, l->name);
            pieces.push_back(std::move(ch));
          }
          chunked.push_back({l.get(), index, std::move(pieces)});
        } else {
          l->data.emplace();
          readData(*l->data, e, compression, readers::cellCount(l->width, l->height), index, l->name);
        }
        map.layers.push_back(std::move(l));
      }
    }
  }
};

}  // namespace

namespace {

bool arrayProps(element owner) {
  auto p = field(owner, "properties");
  return p && p->is_array();
}

// Markers of a layer list, group layers and objects included.
bool modernLayers(element list, int depth) {
  if (!list.is_array() || depth > static_cast<int>(xml::kMaxDepth)) return false;
  for (element l : asArray(list)) {
    if (arrayProps(l) || field(l, "class") || field(l, "chunks") || text(l, "type") == "group") return true;
    if (auto d = field(l, "data"); d && d->is_string()) return true;
    if (auto inner = field(l, "layers"); inner && modernLayers(*inner, depth + 1)) return true;
    if (auto objs = field(l, "objects"); objs && objs->is_array())
      for (element o : asArray(*objs))
        if (arrayProps(o) || field(o, "class") || field(o, "template")) return true;
  }
  return false;
}

}  // namespace

void readers::loadExternalTileset(MapTileset& t, const MapSource& src, const std::string& path) {
  auto body = readers::readNamedFile(src, path);
  if (!body) return;
  // The image of an external tileset lies beside the tileset file.
  const std::string folder = readers::folderOf(path);
  if (path.ends_with(".tsx")) {
    auto parsed = xml::ParseXmlText(*body);
    if (!parsed.ok()) readers::printError(path + ": " + parsed.error);
    else if (parsed.root->name != "tileset") readers::printError(path + " is not a tileset file");
    else readers::fillTilesetFromXml(t, *parsed.root, folder);
  } else if (path.ends_with(".tsj") || path.ends_with(".json")) {
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(*body).get(root) != simdjson::SUCCESS || !root.is_object())
      readers::printError(path + " is not a valid tileset file");
    else JsonReader::fillTileset(t, root, folder);
  } else {
    readers::printError(path + " is not a tileset file (.tsx, .tsj or .json)");
  }
}

bool readers::readJsonTemplate(std::string_view body, MapObject& o, std::uint32_t& firstgid,
                               std::string& tilesetSource, std::string& error) {
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(body.data(), body.size(), true).get(root) != simdjson::SUCCESS || !root.is_object()) {
    error = "it is not JSON";
    return false;
  }
  auto object = field(root, "object");
  if (!object || !object->is_object()) {
    error = "it is not an object template";
    return false;
  }
  applyJsonObject(o, *object);
  if (auto ts = field(root, "tileset"); ts && ts->is_object()) {
    if (auto g = field(*ts, "firstgid")) firstgid = gidValue(*g).value_or(1);
    tilesetSource = text(*ts, "source");
  }
  return true;
}

bool isModernJson(element root) {
  // Every Tiled 1.x names its version; the legacy form carries none or the number 1.
  if (field(root, "tiledversion") || field(root, "type") || field(root, "class")) return true;
  if (auto v = field(root, "version")) {
    double d = 0;
    if (!v->is_number() || v->get_double().get(d) != simdjson::SUCCESS || d != 1) return true;
  }
  if (arrayProps(root)) return true;
  if (auto ts = field(root, "tilesets"); ts && ts->is_array())
    for (element t : asArray(*ts))
      if (field(t, "tiles") || field(t, "source") || field(t, "class") || arrayProps(t)) return true;
  auto ls = field(root, "layers");
  return ls && modernLayers(*ls, 0);
}

MapRecordPtr readModernJson(element root, const MapSource& src, std::string& error) {
  if (!root.is_object()) {
    error = src.path + " is not a valid map.";
    return nullptr;
  }
  for (const char* key : {"width", "height", "tilewidth", "tileheight"}) {
    if (!num(root, key)) {
      error = src.path + " has no " + key;
      return nullptr;
    }
  }
  auto layers = field(root, "layers");
  if (!layers || !layers->is_array()) {
    error = src.path + " has no layers";
    return nullptr;
  }
  auto map = std::make_shared<MapRecord>();
  map->width = integer(root, "width").value_or(0);
  map->height = integer(root, "height").value_or(0);
  map->tilewidth = *num(root, "tilewidth");
  map->tileheight = *num(root, "tileheight");
  if (!readers::tileSizeOk(*map, error)) {
    error = src.path + " is not a valid map: " + error;
    return nullptr;
  }
  map->orientation = text(root, "orientation");
  map->renderorder = text(root, "renderorder");
  map->staggeraxis = text(root, "staggeraxis");
  map->staggerindex = text(root, "staggerindex");
  // Current Tiled leaves out an empty property list; the map still has a (empty) table.
  map->properties = makeTable();
  fillProperties(*map->properties, root);

  JsonReader reader{{src, *map}};
  if (auto ts = field(root, "tilesets"); ts && ts->is_array())
    for (element t : asArray(*ts)) reader.readTileset(t);
  reader.readLayers(*layers, 0);
  readers::finishInfinite(*map, reader.chunked, reader.unsized);
  if (!readers::mapSizeOk(*map, error)) return nullptr;
  return map;
}

}  // namespace tessel
