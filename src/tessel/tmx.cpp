// TMX maps and TSX tilesets into the map records.
#include <string>

#include "platform/console.hpp"
#include "tessel/formats.hpp"
#include "tessel/internal.hpp"
#include "tessel/layerdata.hpp"
#include "tessel/readers.hpp"
#include "tessel/xml.hpp"

namespace tessel {
namespace {

using readers::toInt;
using xml::Element;

// Nothing comes back both for a missing attribute and for one that does not parse as a number, so
// a caller's value_or covers the two cases alike.
std::optional<double> numAttr(const Element& e, const char* key) {
  const std::string* v = e.attr(key);
  return v ? parseNumber(*v) : std::nullopt;
}

// A missing attribute and an empty one look the same here; callers that must tell them apart ask
// attr() first, as startLayer does for width and height.
std::string textAttr(const Element& e, const char* key) {
  const std::string* v = e.attr(key);
  return v ? *v : std::string();
}

MapObjectPtr readObject(const Element& e, int objectIndex, int layerIndex, readers::Templates& templates,
                        MapRecord& map, const std::string& mapFolder) {
  auto o = std::make_shared<MapObject>();
  // The template fills the object before the element's own values are applied, so where both set a
  // field the element has the last word.
  if (auto* t = e.attr("template")) templates.apply(*o, map, mapFolder, *t, objectIndex, layerIndex);
  readers::applyXmlObject(*o, e, objectIndex, layerIndex);
  return o;
}

// `spare` lends its storage to the layer's gids.
void readTileData(MapLayer& layer, const Element& e, int index, std::vector<readers::ChunkedLayer>& chunked,
                  std::vector<std::uint32_t>& spare) {
  // The layer takes over the spare buffer's storage, then drops the old gids before anything is
  // decoded. A moved-from vector has no guaranteed contents, so the spare is cleared too.
  layer.data.emplace(std::move(spare));
  layer.data->clear();
  spare.clear();
  const Element* data = e.first("data");
  // A layer without a data element still ends up with a gid list, an empty one.
  if (!data) return;
  std::string encoding = textAttr(*data, "encoding");
  std::string compression = textAttr(*data, "compression");
  // False when the data is refused (with its line).
  auto decode = [&](const Element& holder, std::vector<std::uint32_t>& out, std::optional<std::size_t> cells) {
    // Without an encoding the gids come from the tiles the parser has already collected on the
    // element, and no cell count is checked here.
    if (encoding.empty()) {
      if (!compression.empty()) {
        readers::printError("layer " + std::to_string(index) + " (" + layer.name +
                            "): data without an encoding cannot be compressed");
        return false;
      }
      if (holder.badTiles)
        platform::print("WARNING(loadMap): layer " + std::to_string(index) + " has " +
                        std::to_string(holder.badTiles) + " tiles with a bad gid; they are read as 0.");
      out = holder.tiles;
      return true;
    }
    // Chunks carry no encoding of their own: the encoding and compression read from the data
    // element serve every one of them.
    return readers::decodeInto(out, holder.text().value_or(std::string_view()), encoding,
                               compression, cells, index, layer.name);
  };

  std::vector<readers::Chunk> chunks;
  for (const auto& c : data->child) {
    if (c.name != "chunk") continue;
    readers::Chunk ch;
    ch.x = numAttr(c, "x") ? toInt(textAttr(c, "x")).value_or(0) : 0;
    ch.y = numAttr(c, "y") ? toInt(textAttr(c, "y")).value_or(0) : 0;
    ch.width = toInt(textAttr(c, "width")).value_or(0);
    ch.height = toInt(textAttr(c, "height")).value_or(0);
    // A refused chunk stays in the list with its flag set, so the layer still counts as chunked
    // and does not fall through to the plain decode below.
    ch.refused = !decode(c, ch.gids, readers::cellCount(ch.width, ch.height));
    chunks.push_back(std::move(ch));
  }
  if (!chunks.empty()) {
    // The layer's own gid list stays empty for now; its chunks wait here until finishInfinite. The
    // entry holds a bare pointer, so the layer has to stay alive until then, which its place in
    // map.layers ensures.
    chunked.push_back({&layer, index, std::move(chunks)});
    return;
  }
  decode(*data, *layer.data, readers::cellCount(layer.width, layer.height));
}

// Encoded data of a layer whose grid can be made now goes straight into the grid; false when the
// grid is not made now or the data does not fill it exactly, and the layer is then read as usual
// (which tells what is wrong with the data).
bool decodeIntoGrid(const MapRecord& map, MapLayer& layer, const Element& e) {
  const Element* data = e.first("data");
  const auto text = data ? data->text() : std::nullopt;
  // Chunks are ruled out because a chunk covers only part of a layer, while the decode below has
  // to fill the whole grid in one go.
  if (!text || data->first("chunk")) return false;
  const std::string* encoding = data->attr("encoding");
  if (!encoding || encoding->empty()) return false;
  std::uint32_t* grid = startEarlyGrid(map, layer);
  if (!grid) return false;
  const std::string* compression = data->attr("compression");
  // Both sides are widened before multiplying, since an int product can overflow: 70000 x 70000 is
  // 4.9e9, beyond a 32-bit int.
  const bool filled =
      layerdata::decodeExact(*text, *encoding, compression ? std::string_view(*compression) : std::string_view(),
                             grid, static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height));
  // Once startEarlyGrid has handed out a grid, this call follows on success and failure alike, and
  // is told which it was.
  finishEarlyGrid(layer, filled);
  return filled;
}

// Whether any tile layer is written in chunks (an infinite map, sized only once all are read).
bool hasChunks(const Element& parent) {
  for (const auto& c : parent.child) {
    // Groups are searched to any depth; one without chunks falls through to the name test below
    // and is skipped.
    if (c.name == "group" && hasChunks(c)) return true;
    if (c.name != "layer") continue;
    if (const Element* data = c.first("data"); data && data->first("chunk")) return true;
  }
  return false;
}

// Carries the state shared by all elements of one map: the running layerIndex, the lists of
// chunked and unsized layers, and the gid buffer passed from layer to layer. readTmx has it read
// the tilesets first and the layers second.
struct TmxReader : readers::MapReading {
  bool earlyGrids = false;
  // Storage of the last layer whose grid is made: the next layer decodes into it.
  std::vector<std::uint32_t> spareGids;

  // Must run once per layer, before its contents are read, because it advances the layerIndex that
  // messages and objects use.
  MapLayerPtr startLayer(const Element& e, const char* type) {
    auto l = std::make_shared<MapLayer>();
    l->type = type;
    l->name = textAttr(e, "name");
    // Layers without a size (object and image layers) take the map's.
    l->width = e.attr("width") ? toInt(textAttr(e, "width")).value_or(0) : map.width;
    l->height = e.attr("height") ? toInt(textAttr(e, "height")).value_or(0) : map.height;
    // One missing dimension is enough to list the layer here; finishInfinite receives the list
    // after all layers are read.
    if (!e.attr("width") || !e.attr("height")) unsized.push_back(l.get());
    l->opacity = numAttr(e, "opacity").value_or(1);
    // Only the exact text "0" hides a layer; without the attribute the record keeps its default.
    if (auto* v = e.attr("visible")) l->visible = *v != "0";
    l->offsetx = numAttr(e, "offsetx").value_or(0);
    l->offsety = numAttr(e, "offsety").value_or(0);
    readers::fillPropertiesFromXml(*l->properties, e.first("properties"));
    ++layerIndex;
    return l;
  }

  // Group layers are flattened: their layers join the map's in drawing order.
  void readLayers(const Element& parent) {
    for (const auto& c : parent.child) {
      // Groups count here but take no layerIndex: a group holding two tile layers adds three to
      // layerElements and two to layerIndex.
      if (c.name == "layer" || c.name == "objectgroup" || c.name == "imagelayer" || c.name == "group")
        ++map.layerElements;
      if (c.name == "layer") {
        auto l = startLayer(c, "tilelayer");
        // The direct decode is tried first. If it declines, the gids go through a buffer, and the
        // grid may still be built from that.
        if (!earlyGrids || !decodeIntoGrid(map, *l, c)) {
          readTileData(*l, c, layerIndex, chunked, spareGids);
          if (earlyGrids && buildGridEarly(map, *l)) {
            // With the grid built, the buffer goes back for the next layer and this one keeps an
            // empty list. If no grid was built, the layer keeps its gids and the next one starts
            // without spare storage.
            spareGids = std::move(*l->data);
            l->data.emplace();
          }
        }
        map.layers.push_back(std::move(l));
      } else if (c.name == "objectgroup") {
        auto l = startLayer(c, "objectgroup");
        l->objects.emplace();
        // Objects are numbered from 1 within their layer, and other child elements do not use up a
        // number.
        int n = 0;
        for (const auto& o : c.child)
          if (o.name == "object")
            l->objects->push_back(readObject(o, ++n, layerIndex, templates, map, mapFolder));
        map.layers.push_back(std::move(l));
      } else if (c.name == "imagelayer") {
        auto l = startLayer(c, "imagelayer");
        const Element* image = c.first("image");
        l->image = readers::imagePath(mapFolder, image ? textAttr(*image, "source") : std::string());
        map.layers.push_back(std::move(l));
      } else if (c.name == "group") {
        readLayers(c);
      }
    }
  }

  void readTileset(const Element& e) {
    auto t = std::make_shared<MapTileset>();
    // firstgid is read from the map's own element before the source is looked at, so it applies to
    // external and inline tilesets alike.
    if (auto* v = e.attr("firstgid")) {
      auto g = readers::toGid(*v);
      if (g) t->firstgid = *g;
      else platform::print("WARNING(loadMap): a tileset has a bad firstgid; 1 is used.");
    }
    if (const std::string* source = e.attr("source")) {
      t->source = *source;
      readers::loadExternalTileset(*t, src, readers::joinPath(mapFolder, *source));
    } else {
      readers::fillTilesetFromXml(*t, e, mapFolder);
    }
    map.tilesets.push_back(std::move(t));
  }
};

}  // namespace

// Returns null with the reason in error at the first failed check; otherwise the finished map. Bad
// details inside a layer or tileset are reported on the console and do not stop the load.
MapRecordPtr readTmx(std::string_view text, const MapSource& src, std::string& error, bool earlyGrids) {
  xml::ParseOptions options;
  options.gatherTiles = true;
  options.viewDataText = true;
  auto parsed = xml::ParseXmlText(text, options);
  if (!parsed.ok()) {
    error = parsed.error;
    return nullptr;
  }
  const Element& root = *parsed.root;
  if (root.name != "map") {
    error = src.path + " is not a TMX map";
    return nullptr;
  }
  auto map = std::make_shared<MapRecord>();
  // All four must be present and numeric, which is what allows the tile sizes to be dereferenced
  // below without another test.
  for (const char* key : {"width", "height", "tilewidth", "tileheight"}) {
    if (!root.attr(key) || !numAttr(root, key)) {
      error = src.path + " has no " + key;
      return nullptr;
    }
  }
  map->width = toInt(textAttr(root, "width")).value_or(0);
  map->height = toInt(textAttr(root, "height")).value_or(0);
  map->tilewidth = *numAttr(root, "tilewidth");
  map->tileheight = *numAttr(root, "tileheight");
  if (!readers::tileSizeOk(*map, error)) {
    // The check has left its reason in error; the right side is built from it before the
    // assignment replaces it.
    error = src.path + " is not a valid map: " + error;
    return nullptr;
  }
  map->orientation = textAttr(root, "orientation");
  map->renderorder = textAttr(root, "renderorder");
  map->staggeraxis = textAttr(root, "staggeraxis");
  map->staggerindex = textAttr(root, "staggerindex");
  map->properties = makeTable();

  TmxReader reader{{src, *map}, false, {}};
  // Tilesets are gathered in a pass of their own, so layers and object templates find the full
  // list even if the file puts a tileset after a layer.
  for (const auto& c : root.child) {
    if (c.name == "properties") readers::fillPropertiesFromXml(*map->properties, &c);
    else if (c.name == "tileset") reader.readTileset(c);
  }
  // Each layer's grid is made as soon as it is read, so one gid buffer serves every layer.
  reader.earlyGrids = earlyGrids && !hasChunks(root);
  reader.readLayers(root);
  readers::finishInfinite(*map, reader.chunked, reader.unsized);
  // The size is checked only now because an infinite map gets its size from its chunks in the step
  // before.
  if (!readers::mapSizeOk(*map, error)) {
    error = src.path + " is not a valid map: " + error;
    return nullptr;
  }
  return map;
}

// On failure out is emptied, so no earlier gids survive in it; on success error is left untouched.
bool decodeLayerData(std::string_view text, std::string_view encoding, std::string_view compression,
                     std::size_t count, std::vector<std::uint32_t>& out, std::string& error) {
  auto r = layerdata::decode(text, encoding, compression, count);
  if (!r.ok()) {
    error = r.error;
    out.clear();
    return false;
  }
  out = std::move(r.gids);
  return true;
}

}  // namespace tessel
