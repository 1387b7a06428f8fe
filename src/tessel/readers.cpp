/*
 * Turns the text parts of a map file into map records: paths, numbers, gids, layer cells,
 * properties, tilesets, objects and object templates. Paths are joined to the folder of the file
 * that names them, and bad input is mostly reported on the console and then skipped or replaced by
 * a default. Chunked layers are placed in a second step, once the chunks are known, because their
 * common origin also moves the objects. Templates keeps each template it has loaded, copies it
 * into an object and renumbers its gid to fit the map's tilesets, adding a tileset to the map when
 * needed.
 */
#include "tessel/readers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/console.hpp"
#include "platform/json.hpp"
#include "tessel/internal.hpp"
#include "tessel/layerdata.hpp"
#include "tessel/tessel.hpp"

namespace tessel::readers {

// Keeps the trailing slash, which joinPath relies on because it puts the two texts together as
// they are: "maps/a.tmx" gives "maps/", and a bare "a.tmx" gives an empty text.
std::string folderOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string joinPath(std::string_view folder, std::string_view rel) {
  // A path starting with a slash is returned as it stands, without resolving its dots.
  if (rel.starts_with('/')) return std::string(rel);
  std::string joined = std::string(folder) + std::string(rel);
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // A ".." removes the part before it, so "maps/" and "../img/./a.png" give "img/a.png". With
    // nothing left to remove it is kept, and "../../a.png" with an empty folder stays as it is.
    if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
    else parts.push_back(part);
  }
  std::string out;
  for (auto p : parts) {
    if (!out.empty()) out += '/';
    out.append(p);
  }
  return out;
}

std::string imagePath(std::string_view mapFolder, std::string_view source) {
  // An empty source must stay empty; joined, it would become the map's folder and pass for an
  // image path.
  return source.empty() ? std::string() : joinPath(mapFolder, source);
}

std::optional<int> toInt(std::string_view t) {
  auto n = parseNumber(t);
  // The range is checked before the cast, which is undefined outside int. NaN passes the first two
  // comparisons but differs from its own trunc, so it is refused as well.
  if (!n || *n < -2147483648.0 || *n > 2147483647.0 || *n != std::trunc(*n)) return std::nullopt;
  return static_cast<int>(*n);
}

// Reads the full unsigned 32 bits, because the flags sit in a gid's high bits and such a value can
// exceed what toInt accepts. The whole text must be digits: "12a", "-1", " 12" and an empty text
// are refused.
std::optional<std::uint32_t> toGid(std::string_view t) {
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

void printError(std::string_view reason) {
  // Avoids a doubled prefix when the reason already carries it.
  if (reason.starts_with("ERROR: ")) platform::print(reason);
  else platform::print("ERROR: " + std::string(reason));
}

// Prints the reason for a failure itself, so callers need only handle the empty result. A reader
// that fails without giving a reason gets a general message.
std::optional<std::string> readNamedFile(const MapSource& src, const std::string& path) {
  std::string error;
  std::optional<std::string> text;
  if (src.read && *src.read) text = (*src.read)(src.dir, path, error);
  else error = path + ": no file source";
  if (!text) printError(error.empty() ? path + " could not be read" : error);
  return text;
}

bool mapSizeOk(const MapRecord& map, std::string& error) {
  if (map.width > 0 && map.height > 0 && map.width <= kMaxMapSide && map.height <= kMaxMapSide) return true;
  error = "its size " + std::to_string(map.width) + " x " + std::to_string(map.height) + " is out of range";
  return false;
}

bool tileSizeOk(const MapRecord& map, std::string& error) {
  // Not negated comparisons: a NaN size is refused too.
  if (map.tilewidth >= 1 && map.tileheight >= 1) return true;
  error = "its tile size " + platform::fmtNum(map.tilewidth) + " x " + platform::fmtNum(map.tileheight) +
          " is below 1";
  return false;
}

// Each side is limited before the product is formed in 64 bits, so it cannot overflow. An empty
// result means the size is refused, and decodeInto takes it as such.
std::optional<std::size_t> cellCount(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxMapSide || height > kMaxMapSide) return std::nullopt;
  auto cells = static_cast<std::int64_t>(width) * height;
  if (cells > kMaxLayerCells) return std::nullopt;
  return static_cast<std::size_t>(cells);
}

bool decodeInto(std::vector<std::uint32_t>& out, std::string_view text, std::string_view encoding,
                std::string_view compression, std::optional<std::size_t> cells, int index,
                const std::string& layerName) {
  // Emptied first, so that a refused size does not leave cells from an earlier use.
  out.clear();
  const std::string layer = "layer " + std::to_string(index) + " (" + layerName + "): ";
  if (!cells) {
    printError(layer + "its size is refused, so its data is not read");
    return false;
  }
  std::string why, note;
  const bool ok = layerdata::decodeTo(text, encoding, compression, *cells, out, why, &note);
  // A note can accompany a successful decode, so it is printed whatever the outcome and the result
  // does not depend on it.
  if (!note.empty()) platform::print("WARNING(loadMap): " + layer + note);
  if (!ok) printError(layer + why);
  return ok;
}

// Moves an infinite map to an origin of 0. Chunks 16 wide at x = -16 and x = 0 give x0 = -16 and
// x1 = 16, so the map is 32 wide, originX is 16 and objects shift right by 16 tiles. The layers'
// objects must be read before this runs, or they miss the shift; a second run would shift them
// again.
void finishInfinite(MapRecord& map, std::vector<ChunkedLayer>& chunked,
                    const std::vector<MapLayer*>& unsized) {
  if (chunked.empty()) return;
  // The grid spans every chunk: it starts at the smallest chunk origin.
  long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const auto& cl : chunked)
    for (const auto& c : cl.chunks) {
      // Empty chunks must not stretch the grid, so they have no say in its bounds.
      if (c.width <= 0 || c.height <= 0) continue;
      // The far edge is summed in 64 bits, since origin plus size can pass the range of int.
      const long long cx1 = static_cast<long long>(c.x) + c.width, cy1 = static_cast<long long>(c.y) + c.height;
      // The first chunk sets the bounds outright. Starting from 0 instead, a map whose chunks
      // begin at 32 would get 32 empty columns in front.
      x0 = any ? std::min<long long>(x0, c.x) : c.x;
      y0 = any ? std::min<long long>(y0, c.y) : c.y;
      x1 = any ? std::max(x1, cx1) : cx1;
      y1 = any ? std::max(y1, cy1) : cy1;
      any = true;
    }
  if (!any) {  // no tile anywhere: the size the file gives
    x1 = map.width;
    y1 = map.height;
  }
  // One more than the largest side is enough to fail mapSizeOk, and it fits int where the true
  // span might not.
  map.width = static_cast<int>(std::min<long long>(x1 - x0, kMaxMapSide + 1LL));
  map.height = static_cast<int>(std::min<long long>(y1 - y0, kMaxMapSide + 1LL));
  constexpr long long kOriginCap = 1LL << 30;
  // The cap keeps the negated origin within int. The shifts of objects and tiles use the uncapped
  // x0 and y0.
  map.originX = static_cast<int>(std::clamp(-x0, -kOriginCap, kOriginCap));
  map.originY = static_cast<int>(std::clamp(-y0, -kOriginCap, kOriginCap));
  for (MapLayer* l : unsized) {
    l->width = map.width;
    l->height = map.height;
  }
  // Objects move with the tiles. Tiled measures isometric object positions in tile heights.
  const double dx = static_cast<double>(-x0) * (map.orientation == "isometric" ? map.tileheight : map.tilewidth);
  const double dy = static_cast<double>(-y0) * map.tileheight;
  // The shift covers every layer with objects, since their coordinates share the origin of the
  // chunked tiles.
  for (auto& l : map.layers)
    if (l->objects)
      for (auto& o : *l->objects) {
        o->x += dx;
        o->y += dy;
      }
  for (auto& cl : chunked) {
    MapLayer& layer = *cl.layer;
    layer.width = map.width;
    layer.height = map.height;
    layer.data.emplace();
    auto cells = cellCount(layer.width, layer.height);
    if (!cells) continue;  // the size is refused when the map is normalised
    // Cells that no chunk covers stay 0, which is no tile.
    layer.data->assign(*cells, 0);
    for (const auto& c : cl.chunks) {
      if (c.refused) continue;
      // The sides are tested before the casts, as a negative one would become a huge unsigned
      // count.
      const std::size_t want = c.width > 0 && c.height > 0 ? static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) : 0;
      if (c.gids.size() < want) {
        printError("layer " + std::to_string(cl.index) + " (" + layer.name + "): the chunk at " + std::to_string(c.x) +
                   ", " + std::to_string(c.y) + " holds " + std::to_string(c.gids.size()) + " tiles, not " +
                   std::to_string(c.width) + " x " + std::to_string(c.height) + " = " + std::to_string(want) +
                   "; it is left empty");
        continue;
      }
      for (int cy = 0; cy < c.height; ++cy) {
        for (int cx = 0; cx < c.width; ++cx) {
          std::size_t k = static_cast<std::size_t>(cy) * static_cast<std::size_t>(c.width) +
                          static_cast<std::size_t>(cx);
          if (k >= c.gids.size()) break;
          // Subtracting the smallest origin turns file coordinates into grid ones: with x0 = -16,
          // column 3 of a chunk at -16 lands in 3. Where chunks overlap, the later one overwrites
          // the earlier, zeros included.
          const long long x = static_cast<long long>(c.x) + cx - x0, y = static_cast<long long>(c.y) + cy - y0;
          if (x >= layer.width || y >= layer.height) continue;  // beyond a refused size
          (*layer.data)[static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width) +
                        static_cast<std::size_t>(x)] = c.gids[k];
        }
      }
    }
  }
}

namespace {

// Goes through the JSON encoder so that quotes and backslashes in names and values are escaped.
std::string quoteJson(std::string_view s) { return platform::encodeJson(platform::JsonValue(std::string(s))); }

// A class property's members as JSON text, the form the JSON reader gives the same value.
std::string classToJson(const xml::Element* properties, int depth) {
  std::string out = "{";
  // Nesting stops at 32 levels; a class deeper than that is written as an empty object, which
  // bounds the recursion.
  if (properties && depth < 32) {
    bool firstMember = true;
    for (const auto& p : properties->child) {
      if (p.name != "property") continue;
      const std::string* name = p.attr("name");
      if (!name) continue;
      if (!firstMember) out += ',';
      firstMember = false;
      out += quoteJson(*name) + ':';
      const std::string* type = p.attr("type");
      const std::string* value = p.attr("value");
      // The value attribute comes first, then the element's own text, then an empty text.
      std::string v = value ? *value : p.value.value_or("");
      if (type && *type == "class") out += classToJson(p.first("properties"), depth + 1);
      else if (type && (*type == "bool") && (v == "true" || v == "false")) out += v;
      else if (type && (*type == "int" || *type == "float" || *type == "object") && parseNumber(v))
        out += platform::fmtNum(*parseNumber(v));
      else out += quoteJson(v);
    }
  }
  return out + "}";
}

}  // namespace

// Gives a number list only if every item is a number. One other item turns the whole list into a
// table of texts keyed from "1", so 3 and "a" give "1" = "3" and "2" = "a". An empty list gives an
// empty number list.
PropValue listProperty(const std::vector<ListItem>& items) {
  NumberList numbers;
  for (const auto& item : items) {
    if (!item.number) {
      auto texts = makeTable();
      for (std::size_t i = 0; i < items.size(); ++i) texts->set(std::to_string(i + 1), items[i].text);
      return PropValue(texts);
    }
    numbers.push_back(*item.number);
  }
  return PropValue(std::move(numbers));
}

// Adds to the table without emptying it, so an object can lay its own properties over those taken
// from a template. Properties without a name are skipped.
void fillPropertiesFromXml(PropertyTable& table, const xml::Element* properties) {
  if (!properties) return;
  for (const auto& p : properties->child) {
    if (p.name != "property") continue;
    const std::string* name = p.attr("name");
    if (!name) continue;
    const std::string* type = p.attr("type");
    if (type && *type == "class") {
      table.set(*name, classToJson(p.first("properties"), 0));
      continue;
    }
    if (type && *type == "list") {
      std::vector<ListItem> items;
      for (const auto& item : p.child) {
        if (item.name != "item") continue;
        const std::string* itemType = item.attr("type");
        const std::string* v = item.attr("value");
        ListItem li{std::nullopt, v ? *v : item.value.value_or("")};
        // An item typed as a number whose text does not parse keeps no number, and listProperty
        // then stores the whole list as texts.
        if (itemType && (*itemType == "int" || *itemType == "float" || *itemType == "object")) li.number = parseNumber(li.text);
        if (itemType && *itemType == "class") li.text = classToJson(item.first("properties"), 0);
        items.push_back(std::move(li));
      }
      table.set(*name, listProperty(items));
      continue;
    }
    // Multi-line texts are written as the element's text instead of a value attribute.
    const std::string* value = p.attr("value");
    table.set(*name, value ? *value : p.value.value_or(""));
  }
}

// Fills a tileset from its element, whether it stands in the map or in a file of its own;
// imageFolder is the folder that relative image paths start from. Missing or unreadable measures
// become 0, while columns and tilecount stay empty, so that unknown can be told from zero.
void fillTilesetFromXml(MapTileset& t, const xml::Element& e, std::string_view imageFolder) {
  auto num = [&](const xml::Element& el, const char* key) -> std::optional<double> {
    const std::string* v = el.attr(key);
    return v ? parseNumber(*v) : std::nullopt;
  };
  if (auto* n = e.attr("name")) t.name = *n;
  t.tilewidth = num(e, "tilewidth").value_or(0);
  t.tileheight = num(e, "tileheight").value_or(0);
  t.spacing = num(e, "spacing").value_or(0);
  t.margin = num(e, "margin").value_or(0);
  if (auto* v = e.attr("columns")) t.columns = toInt(*v);
  if (auto* v = e.attr("tilecount")) t.tilecount = toInt(*v);
  for (const auto& c : e.child) {
    if (c.name == "properties") {
      fillPropertiesFromXml(*t.properties, &c);
    } else if (c.name == "image") {
      if (auto* s = c.attr("source")) t.image = joinPath(imageFolder, *s);
      t.imagewidth = num(c, "width").value_or(0);
      t.imageheight = num(c, "height").value_or(0);
    } else if (c.name == "tile") {
      const std::string* idText = c.attr("id");
      auto id = idText ? toInt(*idText) : std::nullopt;
      // The id becomes the key that tilePropertiesOf looks up as a local id, so a tile without a
      // usable one could not be found.
      if (!id || *id < 0) {
        platform::print("WARNING(loadMap): tileset " + t.name + " has a tile with a bad id; it is skipped.");
        continue;
      }
      if (!t.tileproperties) t.tileproperties.emplace();
      // A tile without properties still gets an empty set. If an id appears twice, the later set
      // replaces the earlier.
      auto set = std::make_shared<TilePropertySet>();
      fillPropertiesFromXml(set->values, c.first("properties"));
      (*t.tileproperties)[*id] = std::move(set);
    }
  }
}

namespace {

// Reads pairs such as "0,0 32,16", here two points. A bad pair is dropped and the others are kept,
// with one warning however many were bad.
std::vector<Point> parsePoints(std::string_view s, int objectIndex, int layerIndex) {
  std::vector<Point> pts;
  bool bad = false;
  while (!s.empty()) {
    std::size_t blank = s.find_first_of(" \t\r\n");
    std::string_view pair = s.substr(0, blank);
    s = blank == std::string_view::npos ? std::string_view() : s.substr(blank + 1);
    // Two blanks in a row produce an empty piece, which is no error.
    if (pair.empty()) continue;
    std::size_t comma = pair.find(',');
    auto x = comma == std::string_view::npos ? std::nullopt : parseNumber(pair.substr(0, comma));
    auto y = comma == std::string_view::npos ? std::nullopt : parseNumber(pair.substr(comma + 1));
    if (x && y) pts.push_back({*x, *y});
    else bad = true;
  }
  if (bad)
    platform::print("WARNING(loadMap): object " + std::to_string(objectIndex) + " of layer " +
                    std::to_string(layerIndex) + " has bad points; they are dropped.");
  return pts;
}

}  // namespace

// Changes only what the element states, so it serves both for a fresh object and for laying an
// object's own fields over a copied template. A number that does not parse leaves the former value
// in place.
void applyXmlObject(MapObject& o, const xml::Element& e, int objectIndex, int layerIndex) {
  auto num = [&](const char* key, double& out) {
    if (const std::string* v = e.attr(key))
      if (auto n = parseNumber(*v)) out = *n;
  };
  if (auto* v = e.attr("id")) o.id = toInt(*v);
  if (auto* v = e.attr("name")) o.name = *v;
  if (auto* v = e.attr("type")) o.type = *v;
  else if (auto* c = e.attr("class")) o.type = *c;
  num("x", o.x);
  num("y", o.y);
  num("width", o.width);
  num("height", o.height);
  num("rotation", o.rotation);
  // Everything but "0" counts as visible; without the attribute the former value stays.
  if (auto* v = e.attr("visible")) o.visible = *v != "0";
  if (auto* v = e.attr("gid")) {
    // A gid that cannot be read also clears one inherited from a template, so the object ends up
    // without a tile.
    o.gid = toGid(*v);
    if (!o.gid)
      platform::print("WARNING(loadMap): object " + std::to_string(objectIndex) + " of layer " +
                      std::to_string(layerIndex) + " has a bad gid; it is ignored.");
  }
  // The children are scanned beforehand because a shape of the object's own replaces the
  // template's. Without the reset, an ellipse laid over a template polygon would carry both.
  bool shapeGiven = false;
  for (const auto& c : e.child)
    shapeGiven = shapeGiven || c.name == "ellipse" || c.name == "point" || c.name == "polygon" ||
                 c.name == "polyline";
  if (shapeGiven) {
    o.ellipse = o.point = false;
    o.polygon.reset();
    o.polyline.reset();
  }
  for (const auto& c : e.child) {
    if (c.name == "properties") fillPropertiesFromXml(*o.properties, &c);
    else if (c.name == "ellipse") o.ellipse = true;
    else if (c.name == "point") o.point = true;
    else if (c.name == "polygon") {
      const std::string* pts = c.attr("points");
      o.polygon = parsePoints(pts ? *pts : std::string(), objectIndex, layerIndex);
    } else if (c.name == "polyline") {
      const std::string* pts = c.attr("points");
      o.polyline = parsePoints(pts ? *pts : std::string(), objectIndex, layerIndex);
    }
  }
}

// Reads a template once per path. Failures are kept as well, so a broken file is read and reported
// once, however many objects use it. The object and layer numbers in its warnings are those of the
// first user.
Templates::Entry& Templates::load(const std::string& path, int objectIndex, int layerIndex) {
  for (auto& [p, e] : cache_)
    if (p == path) return e;
  Entry entry;
  std::string tilesetSource;
  if (auto text = readNamedFile(*src_, path)) {
    if (path.ends_with(".tj") || path.ends_with(".json")) {
      std::string why;
      entry.ok = readJsonTemplate(*text, entry.object, entry.firstgid, tilesetSource, why);
      if (!entry.ok) printError(path + ": " + why);
    } else if (auto doc = xml::ParseXmlText(*text); !doc.ok()) {
      printError(path + ": " + doc.error);
    } else if (doc.root->name != "template" || !doc.root->first("object")) {
      printError(path + " is not an object template");
    } else {
      entry.ok = true;
      applyXmlObject(entry.object, *doc.root->first("object"), objectIndex, layerIndex);
      if (const xml::Element* ts = doc.root->first("tileset")) {
        // An unreadable firstgid counts as 1, which makes the template's gid 5 the fifth tile of
        // its tileset.
        if (auto* g = ts->attr("firstgid")) entry.firstgid = toGid(*g).value_or(1);
        // A name given in the template is enough to look for the tileset in the map; its source is
        // loaded only when there is no name.
        if (auto* n = ts->attr("name")) entry.tilesetName = *n;
        else if (auto* source = ts->attr("source")) tilesetSource = *source;
      }
    }
  }
  if (entry.ok && !tilesetSource.empty()) {
    // The tileset path is relative to the template's folder, not to the map's.
    std::string file = joinPath(folderOf(path), tilesetSource);
    auto t = std::make_shared<MapTileset>();
    loadExternalTileset(*t, *src_, file);  // prints why it fails
    // Tilesets are matched by name in apply, so one that has none after loading is dropped.
    if (!t->name.empty()) {
      t->source = file;
      entry.tilesetName = t->name;
      entry.tileset = std::move(t);
    }
  }
  cache_.emplace_back(path, std::move(entry));
  return cache_.back().second;
}

namespace {

// The gid after every tile of the map's tilesets, their tiles counted on their real images (a
// declared size smaller than the image would let two ranges overlap).
std::uint32_t nextFirstGid(const MapRecord& map) {
  std::uint64_t next = 1;
  for (const auto& ts : map.tilesets) {
    // Counts at least one tile per tileset, so that one without a usable image still takes up its
    // first gid.
    const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(tileCountOfImage(*ts), 1));
    // Takes the largest end, whatever the order of the tilesets: firstgid 1 with 100 tiles and
    // firstgid 101 with 20 give 121. The sum is made in 64 bits and capped below at the gid mask.
    next = std::max<std::uint64_t>(next, std::uint64_t{ts->firstgid} + count);
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(next, kGidMask));
}

}  // namespace

void Templates::apply(MapObject& o, MapRecord& map, const std::string& mapFolder, const std::string& name,
                      int objectIndex, int layerIndex) {
  std::string path = joinPath(mapFolder, name);
  if (!path.ends_with(".tx") && !path.ends_with(".tj") && !path.ends_with(".json")) {
    platform::print("WARNING(loadMap): template " + path + " is not a .tx, .tj or .json file; object " +
                    std::to_string(objectIndex) + " of layer " + std::to_string(layerIndex) +
                    " keeps only its own fields.");
    return;
  }
  Entry& t = load(path, objectIndex, layerIndex);
  if (!t.ok) return;
  // Replaces everything in the object, so its own attributes have to be applied after this call,
  // or they are lost.
  o = t.object;
  // Each object needs its own copy of the table. Copying the object alone would share the
  // template's table, and a property set on one object would show up in all the others.
  o.properties = std::make_shared<PropertyTable>(*t.object.properties);
  if (!o.gid) return;
  // The template numbers its tile within its own tileset; the map has that tileset elsewhere.
  const std::uint32_t flags = *o.gid & kGidFlagBits, gid = *o.gid & kGidMask;
  const MapTileset* target = nullptr;
  for (const auto& ts : map.tilesets)
    if (ts->name == t.tilesetName) target = ts.get();
  if (!target && t.tileset) {
    // The tileset goes behind all the gids in use, so no existing tile changes its number. It is
    // now in the map under the same name, and the next object of this template finds it there and
    // does not add it again.
    t.tileset->firstgid = nextFirstGid(map);
    map.tilesets.push_back(t.tileset);
    target = t.tileset.get();
  }
  if (target && gid >= t.firstgid) {
    // With the template's firstgid 1, gid 5 and a map tileset starting at 101, the result is 101 +
    // (5 - 1) = 105. The condition above keeps the unsigned subtraction from wrapping around.
    o.gid = (target->firstgid + (gid - t.firstgid)) | flags;
    return;
  }
  if (!t.warned)
    platform::print("WARNING(loadMap): the tileset of template " + path + " is not in the map; its objects have no tile.");
  t.warned = true;
  // The template's own number would point to some unrelated tile in the map, so the gid is removed
  // for each such object, though the warning comes once per template.
  o.gid.reset();
}

}  // namespace tessel::readers
