// JSON maps as current Tiled (1.8 and later) writes them, into the map records.
#include <cmath>
#include <functional>
#include <string>

#include "platform/console.hpp"
#include "tessel/formats.hpp"
#include "tessel/json_doc.hpp"
#include "tessel/layerdata.hpp"
#include "tessel/readers.hpp"
#include "tessel/xml.hpp"

namespace tessel {
namespace {

using json::Node;

// Turns a parsed JSON map into a MapRecord. isModernJson looks for marks of the current form, and
// readModernJson checks the root, then has one JsonReader read the tilesets and the layers into
// the record. Small typed getters sit under all of it and answer none or an empty text when a key
// is missing or has the wrong type, so callers choose the fallback. Plain tile arrays are claimed
// through the document while layers are read, and doc.settle runs last, so the document must live
// until then. External tilesets and object templates come in through the two readers functions and
// share the same fill code.
const Node* field(const Node& obj, std::string_view key) { return obj.field(key); }

std::optional<double> num(const Node& obj, std::string_view key) {
  const Node* v = field(obj, key);
  if (!v || !v->isNumber()) return std::nullopt;
  return v->number();
}

// A whole number written with a fraction part still counts: 3.0 gives 3, while 3.5, 3000000000 and
// text give none. The range test comes before the cast because casting an out-of-range double to
// int is undefined.
std::optional<int> integer(const Node& obj, std::string_view key) {
  auto d = num(obj, key);
  if (!d || *d < -2147483648.0 || *d > 2147483647.0 || *d != std::trunc(*d)) return std::nullopt;
  return static_cast<int>(*d);
}

std::string text(const Node& obj, std::string_view key) {
  const Node* v = field(obj, key);
  if (!v || !v->isString()) return {};
  return std::string(v->text);
}

std::optional<bool> boolean(const Node& obj, std::string_view key) {
  const Node* v = field(obj, key);
  if (!v || !v->isBool()) return std::nullopt;
  return v->b;
}

// Takes the full unsigned 32-bit range, since a gid carries flag bits above its tile number.
// 2147483649 (0x80000001) is accepted here but would be refused by integer(). Negative numbers and
// numbers held as Double give none.
std::optional<std::uint32_t> gidValue(const Node& v) {
  if (v.kind == Node::Kind::Int && v.i >= 0 && v.i <= 0xFFFFFFFFll) return static_cast<std::uint32_t>(v.i);
  if (v.kind == Node::Kind::Uint && v.u <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(v.u);
  return std::nullopt;
}

// A typed value as the text the engine keeps: "true"/"false", the shortest number text, strings
// as they are, a class value as its JSON text.
std::string valueText(const Node& v) {
  switch (v.kind) {
    case Node::Kind::String: return std::string(v.text);
    case Node::Kind::Bool: return v.b ? "true" : "false";
    case Node::Kind::Int: return platform::fmtNum(static_cast<double>(v.i));
    case Node::Kind::Uint: return platform::fmtNum(static_cast<double>(v.u));
    case Node::Kind::Double: return platform::fmtNum(v.d);
    case Node::Kind::Null: return "";
    default: return v.minified();
  }
}

// A list property's items ({type, value} each) as the model holds a list.
PropValue listValue(const Node& items) {
  // Each item keeps its text; a finite number is stored beside it as well. An item without a value
  // becomes an empty text, so the positions of the later items do not shift.
  std::vector<readers::ListItem> out;
  for (const Node& item : items.items) {
    const Node* v = field(item, "value");
    readers::ListItem li{std::nullopt, v ? valueText(*v) : std::string()};
    if (v && v->isNumber() && std::isfinite(v->number())) li.number = v->number();
    out.push_back(std::move(li));
  }
  return readers::listProperty(out);
}

// Both forms: an array of {name, type, value} and the older object of name to value.
void fillProperties(PropertyTable& table, const Node& owner) {
  // Adds to the table without clearing it, so properties already there from a template stay unless
  // the owner names them too.
  const Node* props = field(owner, "properties");
  if (!props) return;
  if (props->isArray()) {
    for (const Node& p : props->items) {
      std::string name = text(p, "name");
      // Skips an entry only when it has no name key at all; a name that is present but empty is
      // kept as the empty key.
      if (name.empty() && !field(p, "name")) continue;
      const Node* v = field(p, "value");
      // Only an array marked as type "list" becomes a list value. Any other array or object falls
      // to valueText and is kept as JSON text.
      if (v && v->isArray() && text(p, "type") == "list") table.set(name, listValue(*v));
      else table.set(name, v ? valueText(*v) : std::string());
    }
  } else if (props->isObject()) {
    // keys and items run in parallel: keys[n] names items[n].
    for (std::size_t n = 0; n < props->items.size(); ++n) table.set(props->keys[n], valueText(props->items[n]));
  }
}

// A point missing a numeric x or y is dropped and the rest keep their order. Anything but a plain
// array gives no points.
std::vector<Point> points(const Node& list) {
  std::vector<Point> pts;
  if (list.kind != Node::Kind::Array) return pts;
  for (const Node& p : list.items) {
    auto x = num(p, "x"), y = num(p, "y");
    if (x && y) pts.push_back({*x, *y});
  }
  return pts;
}

// Only the fields the object gives, so that a template's stay where the object says nothing.
void applyJsonObject(MapObject& o, const Node& e) {
  // A key that is absent or not a number leaves the member as it was, be it a default or a
  // template's value.
  auto set = [&](std::string_view key, double& out) {
    if (auto v = num(e, key)) out = *v;
  };
  // The test is for the key, not for a good value: an id that is present but not a whole number
  // clears the one set before.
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
  // A shape is replaced as a whole. If the template gave a polygon and the object says only
  // "point": true, the polygon is reset and ellipse turns false, so the two shapes never mix. A
  // mark that is present but false also counts as given.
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

// A layer's or chunk's data into `out`; a tile layer's array is left to `claim` (it may become
// the layer's grid), with `out` empty.
void readData(std::vector<std::uint32_t>& out, const Node& holder, std::string_view compression,
              std::optional<std::size_t> cells, int index, const std::string& layerName,
              const std::function<void(json::GidArray&)>& claim) {
  // Cleared first, so each early return below leaves an empty grid and no stale cells.
  out.clear();
  const Node* data = field(holder, "data");
  if (!data) return;
  // Text data is taken as base64, with the layer's compression name deciding how it is unpacked.
  if (data->isString()) {
    readers::decodeInto(out, data->text, "base64", compression, cells, index, layerName);
    return;
  }
  if (data->kind != Node::Kind::Gids) {
    readers::printError("layer " + std::to_string(index) + " (" + layerName + "): data is neither a list nor text");
    return;
  }
  json::GidArray& gids = *data->gids;
  // The count is checked before the values are moved or claimed, so an oversized list goes no
  // further.
  if (gids.count > layerdata::kMaxCells) {
    readers::printError("layer " + std::to_string(index) + " (" + layerName + "): data holds too many values");
    return;
  }
  // One bad value refuses the whole list; the message names the first one found.
  if (gids.bad) {
    readers::printError("layer " + std::to_string(index) + " (" + layerName + "): data holds " + gids.firstBad +
                        ", which is not a tile number");
    return;
  }
  // Chunks pass no claim and get their numbers at once, because they still have to be joined into
  // one layer.
  if (claim) claim(gids);
  else out = gids.takeGids();
}

// One reader serves one map. The base holds the source, the record being filled and what is
// collected for finishInfinite: the chunked layers and those without a stated size.
struct JsonReader : readers::MapReading {

  // Not owned. Claimed tile arrays stay tied to this document until readModernJson settles it.
  json::Document& doc;

  // Static because loadExternalTileset calls it without a reader. It leaves firstgid and source
  // alone, as those belong to the map's entry and not to the tileset's content. Image paths are
  // joined to imageFolder, which is the map's folder for an embedded tileset and the tileset
  // file's own for an external one.
  static void fillTileset(MapTileset& t, const Node& e, std::string_view imageFolder) {
    t.name = text(e, "name");
    std::string image = text(e, "image");
    if (!image.empty()) t.image = readers::joinPath(imageFolder, image);
    t.imagewidth = num(e, "imagewidth").value_or(0);
    t.imageheight = num(e, "imageheight").value_or(0);
    t.tilewidth = num(e, "tilewidth").value_or(0);
    t.tileheight = num(e, "tileheight").value_or(0);
    t.spacing = num(e, "spacing").value_or(0);
    t.margin = num(e, "margin").value_or(0);
    // Columns and tilecount stay none when not given, so later code can tell a count the file
    // wrote from one it must work out.
    t.columns = integer(e, "columns");
    t.tilecount = integer(e, "tilecount");
    fillProperties(*t.properties, e);
    // The table is made with the first tile, so a tileset without tile entries has none. A
    // repeated id replaces the earlier set entirely.
    auto addTile = [&](int id, const Node& tile) {
      if (!t.tileproperties) t.tileproperties.emplace();
      auto set = std::make_shared<TilePropertySet>();
      fillProperties(set->values, tile);
      (*t.tileproperties)[id] = std::move(set);
    };
    if (const Node* tiles = field(e, "tiles"); tiles && tiles->isArray()) {
      for (const Node& tile : tiles->items) {
        auto id = integer(tile, "id");
        if (!id || *id < 0) {
          platform::print("WARNING(loadMap): tileset " + t.name + " has a tile with a bad id; it is skipped.");
          continue;
        }
        addTile(*id, tile);
      }
    }
    // The older form: an object of local id to an object of name to value.
    if (const Node* old = field(e, "tileproperties"); old && old->isObject()) {
      // Read after the tiles array, so for an id in both forms this set wins. A value that is not
      // an object still gives its id an empty set.
      for (std::size_t n = 0; n < old->items.size(); ++n) {
        auto id = readers::toInt(old->keys[n]);
        if (!id || *id < 0) continue;
        if (!t.tileproperties) t.tileproperties.emplace();
        auto set = std::make_shared<TilePropertySet>();
        const Node& v = old->items[n];
        for (std::size_t k = 0; v.isObject() && k < v.items.size(); ++k) set->values.set(v.keys[k], valueText(v.items[k]));
        (*t.tileproperties)[*id] = std::move(set);
      }
    }
  }

  // The tileset joins the map even when its external file can't be read, because tileOfGid finds a
  // tile's owner by firstgid alone. With firstgids 1 and 101, gid 105 is local tile 4 of the
  // second; were that one dropped, it would pass for tile 104 of the first.
  void readTileset(const Node& e) {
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

  // Creates the part shared by all layer kinds and advances layerIndex, so call it once per real
  // layer; group layers never reach it.
  MapLayerPtr startLayer(const Node& e, std::string type) {
    auto l = std::make_shared<MapLayer>();
    l->type = std::move(type);
    l->name = text(e, "name");
    // A missing size takes the map's, while one that is present but not a whole number becomes 0.
    l->width = field(e, "width") ? integer(e, "width").value_or(0) : map.width;
    l->height = field(e, "height") ? integer(e, "height").value_or(0) : map.height;
    // The raw pointer stays good after the shared pointer is moved into map.layers, since the
    // layer itself does not move.
    if (!field(e, "width") || !field(e, "height")) unsized.push_back(l.get());
    l->opacity = num(e, "opacity").value_or(1);
    l->visible = boolean(e, "visible").value_or(true);
    l->offsetx = num(e, "offsetx").value_or(0);
    l->offsety = num(e, "offsety").value_or(0);
    fillProperties(*l->properties, e);
    ++layerIndex;
    return l;
  }

  void readLayers(const Node& list, int depth) {
    if (!list.isArray()) return;
    for (const Node& e : list.items) {
      // Counts groups too, unlike layerIndex, which counts only the layers that come out of them.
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
      // A layer without a type is told by its content: objects, then image, else it is a tile
      // layer.
      if (type == "objectgroup" || (type.empty() && field(e, "objects"))) {
        auto l = startLayer(e, "objectgroup");
        // Made even when the list is missing, so an object layer has an empty list and not none.
        l->objects.emplace();
        if (const Node* objs = field(e, "objects"); objs && objs->isArray())
          for (const Node& o : objs->items) {
            auto obj = std::make_shared<MapObject>();
            std::string tpl = text(o, "template");
            if (!tpl.empty())
              templates.apply(*obj, map, mapFolder, tpl, static_cast<int>(l->objects->size()) + 1, layerIndex);
            // Must follow the template: it overwrites only the fields this object gives.
            applyJsonObject(*obj, o);
            l->objects->push_back(std::move(obj));
          }
        map.layers.push_back(std::move(l));
      } else if (type == "imagelayer" || (type.empty() && field(e, "image"))) {
        auto l = startLayer(e, "imagelayer");
        l->image = readers::imagePath(mapFolder, text(e, "image"));
        map.layers.push_back(std::move(l));
      } else {
        // An unrecognised type also lands here and keeps its own type name.
        auto l = startLayer(e, type.empty() ? "tilelayer" : type);
        int index = layerIndex;
        std::string compression = text(e, "compression");
        if (const Node* chunks = field(e, "chunks"); chunks && chunks->isArray()) {
          std::vector<readers::Chunk> pieces;
          for (const Node& c : chunks->items) {
            readers::Chunk ch;
            ch.x = integer(c, "x").value_or(0);
            ch.y = integer(c, "y").value_or(0);
            ch.width = integer(c, "width").value_or(0);
            ch.height = integer(c, "height").value_or(0);
            // Each chunk is decoded against its own cell count, so a 16 x 16 chunk is read as 256
            // cells and not by the layer's size.
            readData(ch.gids, c, compression, readers::cellCount(ch.width, ch.height), index, l->name, {});
            pieces.push_back(std::move(ch));
          }
          // The pieces wait here with their layer's index until finishInfinite runs after all
          // layers are read.
          chunked.push_back({l.get(), index, std::move(pieces)});
        } else {
          l->data.emplace();
          MapLayer& layer = *l;
          // The expected cell count comes from startLayer's size, so width and height must be
          // settled before this call.
          readData(*l->data, e, compression, readers::cellCount(l->width, l->height), index, l->name,
                   [&](json::GidArray& gids) { doc.claim(layer, gids); });
        }
        map.layers.push_back(std::move(l));
      }
    }
  }
};

}  // namespace

namespace {

bool arrayProps(const Node& owner) {
  const Node* p = field(owner, "properties");
  return p && p->isArray();
}

// Markers of a layer list, group layers and objects included.
bool modernLayers(const Node& list, int depth) {
  // Nesting past the cap counts as no marker, which also bounds the recursion.
  if (!list.isArray() || depth > static_cast<int>(xml::kMaxDepth)) return false;
  for (const Node& l : list.items) {
    if (arrayProps(l) || field(l, "class") || field(l, "chunks") || text(l, "type") == "group") return true;
    if (const Node* d = field(l, "data"); d && d->isString()) return true;
    if (const Node* inner = field(l, "layers"); inner && modernLayers(*inner, depth + 1)) return true;
    if (const Node* objs = field(l, "objects"); objs && objs->isArray())
      for (const Node& o : objs->items)
        if (arrayProps(o) || field(o, "class") || field(o, "template")) return true;
  }
  return false;
}

}  // namespace

// Expects t to hold firstgid and source already and fills in the rest. On failure t keeps what it
// had and reading goes on; the extension, matched in lower case, picks the parser.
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
    json::Document doc;
    std::string why;
    if (!json::readDocument(*body, body->capacity(), doc, false, why) || !doc.root.isObject())
      readers::printError(path + " is not a valid tileset file");
    else JsonReader::fillTileset(t, doc.root, folder);
  } else {
    readers::printError(path + " is not a tileset file (.tsx, .tsj or .json)");
  }
}

// Gives false with a reason in error, and then o is untouched. Without a tileset object in the
// template, firstgid and tilesetSource keep the caller's values; a tileset with a bad firstgid
// gives 1.
bool readers::readJsonTemplate(std::string_view body, MapObject& o, std::uint32_t& firstgid,
                               std::string& tilesetSource, std::string& error) {
  json::Document doc;
  std::string why;
  if (!json::readDocument(body, body.size(), doc, false, why) || !doc.root.isObject()) {
    error = "it is not JSON";
    return false;
  }
  const Node& root = doc.root;
  const Node* object = field(root, "object");
  if (!object || !object->isObject()) {
    error = "it is not an object template";
    return false;
  }
  applyJsonObject(o, *object);
  if (const Node* ts = field(root, "tileset"); ts && ts->isObject()) {
    if (auto g = field(*ts, "firstgid")) firstgid = gidValue(*g).value_or(1);
    tilesetSource = text(*ts, "source");
  }
  return true;
}

// Looks at the root keys first and walks the layers last, as that can be the longest search. One
// mark is enough.
bool isModernJson(const Node& root) {
  // Every Tiled 1.x names its version; the legacy form carries none or the number 1.
  if (field(root, "tiledversion") || field(root, "type") || field(root, "class")) return true;
  // A version of 1 or 1.0 proves nothing and the search goes on; 1.2, or any version written as
  // text, settles it.
  if (const Node* v = field(root, "version"); v && (!v->isNumber() || v->number() != 1)) return true;
  if (arrayProps(root)) return true;
  if (const Node* ts = field(root, "tilesets"); ts && ts->isArray())
    for (const Node& t : ts->items)
      if (field(t, "tiles") || field(t, "source") || field(t, "class") || arrayProps(t)) return true;
  auto ls = field(root, "layers");
  return ls && modernLayers(*ls, 0);
}

// Returns null with error set when the map can't be used. Faults in single layers or tilesets are
// only printed, and the load continues.
MapRecordPtr readModernJson(json::Document& doc, const MapSource& src, std::string& error) {
  const Node& root = doc.root;
  if (!root.isObject()) {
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
  if (!layers || !layers->isArray()) {
    error = src.path + " has no layers";
    return nullptr;
  }
  auto map = std::make_shared<MapRecord>();
  // The size must be in place before readLayers, because layers without their own width or height
  // copy it.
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

  JsonReader reader{{src, *map}, doc};
  if (const Node* ts = field(root, "tilesets"); ts && ts->isArray())
    for (const Node& t : ts->items) reader.readTileset(t);
  reader.readLayers(*layers, 0);
  // Runs before mapSizeOk, so the size check sees the map with its chunked and unsized layers
  // dealt with.
  readers::finishInfinite(*map, reader.chunked, reader.unsized);
  if (!readers::mapSizeOk(*map, error)) return nullptr;
  // Comes last, so claimed arrays are settled only for a map that has passed the checks.
  doc.settle(*map);
  return map;
}

}  // namespace tessel
