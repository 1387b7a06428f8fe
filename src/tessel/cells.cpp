// Drawing one cell of a layer's window, and the public redraw of one tile.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <simdjson.h>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "tessel/internal.hpp"
#include "tessel/lighting.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

constexpr std::size_t kPoolMost = 4096;  // tiles a layer's pool keeps at most

platform::Color layerColour(int layer) {
  // The layer's light as a fill from 0 to 1, clamped first; a layer that is not in the map is
  // drawn white.
  auto l = state().map->layer(layer);
  if (!l) return platform::kWhite;
  auto ch = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 255.0) / 255.0); };
  return platform::Color{ch(l->redLight), ch(l->greenLight), ch(l->blueLight), 1};
}

platform::Color fillOf(const LitRgb& c) {
  auto ch = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 255.0) / 255.0); };
  return platform::Color{ch(c[0]), ch(c[1]), ch(c[2]), 1};
}

// Frames of a tileset that the sheet can show.
int frameCount(int tilesetIndex) {
  const auto& m = *state().map;
  // A count stored with the map wins over that of the sheet. Tileset numbers start at 1, hence the
  // shift. With neither available the result is 0, and updateBlock then rejects every frame.
  if (tilesetIndex >= 1 && static_cast<std::size_t>(tilesetIndex) <= m.numFrames.size())
    return m.numFrames[static_cast<std::size_t>(tilesetIndex) - 1];
  auto sheet = tilesetSheet(tilesetIndex);
  return sheet ? sheet->frameCount() : 0;
}

// A tile object for a cell: from the layer's pool, or new.
TileObjPtr takeTile(int layer) {
  auto& pool = state().view.layers[static_cast<std::size_t>(layer)].pool;
  if (!pool.empty()) {
    TileObjPtr t = std::move(pool.back());
    pool.pop_back();
    return t;
  }
  return std::make_shared<TileCell>();
}

// An animated tile of these properties and sheet from the layer's pool, or null.
TileObjPtr takeAnimatedTile(int layer, const TilePropertySet* props, const platform::ImageSheetPtr& sheet) {
  auto& pool = state().view.layers[static_cast<std::size_t>(layer)].animatedPool;
  for (std::size_t i = pool.size(); i-- > 0;) {
    // Properties are matched by address. That works because a pooled tile still holds its own
    // properties, so the address cannot pass to another set while the tile waits here.
    if (pool[i].first != props || pool[i].second->sprite->sheet() != sheet) continue;
    TileObjPtr t = std::move(pool[i].second);
    // Fills the gap with the last entry instead of shifting the rest. The test avoids moving an
    // entry onto itself.
    if (i + 1 != pool.size()) pool[i] = std::move(pool.back());
    pool.pop_back();
    return t;
  }
  return nullptr;
}

void resetTileFields(TileObj& t) {
  t.sprite.reset();
  t.properties.reset();
  t.sync.reset();
  t.physics = t.isAwake = t.isBodyActive = false;
  t.body.reset();
  t.bodyType.clear();
  t.bodyPart = platform::BodyPart{};
  t.width = t.height = 0;
  t.deltaFade = StepList{};
  t.tempAlpha = 1;
  for (auto& d : t.deltaTint) d = StepList{};
  t.currentColor.reset();
  cellOf(t).handedOut = false;
}

// Shapes from a JSON file "<name>.json" in the resource directory: an object from shape id to a
// list of parts {"density", "friction", "bounce", "radius", "shape": [x1, y1, ...]} in map pixels.
// Data only: nothing in it is run.
class JsonShapes : public ShapeSource {
 public:
  std::map<std::string, std::vector<platform::BodyPart>, std::less<>> shapes;
  std::optional<std::vector<platform::BodyPart>> get(std::string_view id) const override {
    auto it = shapes.find(id);
    if (it == shapes.end()) return std::nullopt;
    return it->second;
  }
};

bool plainName(std::string_view n) {
  // Accepts 1 to 128 letters, digits, underscores, dots and hyphens, without two dots in a row. A
  // slash is refused, so a name cannot lead into another directory.
  if (n.empty() || n.size() > 128 || n.find("..") != std::string_view::npos) return false;
  for (char c : n)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-'))
      return false;
  return true;
}

std::shared_ptr<ShapeSource> jsonShapeSource(std::string_view name, double scale) {
  if (!plainName(name)) {
    platform::print("ERROR: shape source name \"" + std::string(name) + "\" is not a plain file name");
    return nullptr;
  }
  const auto text = platform::readText(std::string(name) + ".json", platform::Dir::Resource);
  // A file that cannot be read gives null without a message; findShapeSource prints the warning.
  if (!text) return nullptr;
  // The parsed elements live in the parser's memory, so it must outlast the loops below. Names and
  // numbers are copied out before it goes.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(*text).get(root) != simdjson::SUCCESS || !root.is_object()) {
    platform::print("ERROR: shape file " + std::string(name) + ".json is not a JSON object");
    return nullptr;
  }
  auto out = std::make_shared<JsonShapes>();
  for (auto [key, value] : simdjson::dom::object(root)) {
    simdjson::dom::array parts;
    // An entry that is not a list is skipped without spoiling the rest of the file.
    if (value.get(parts) != simdjson::SUCCESS) continue;
    std::vector<platform::BodyPart> list;
    for (simdjson::dom::element e : parts) {
      if (!e.is_object()) continue;
      platform::BodyPart part;
      // Each field is optional: a missing or non-numeric one leaves the part's default. Radius and
      // shape are multiplied by the scale, so the finished source fits that one scale only.
      double v = 0;
      if (e["density"].get(v) == simdjson::SUCCESS) part.density = v;
      if (e["friction"].get(v) == simdjson::SUCCESS) part.friction = v;
      if (e["bounce"].get(v) == simdjson::SUCCESS) part.bounce = v;
      if (e["radius"].get(v) == simdjson::SUCCESS) part.radius = v * scale;
      simdjson::dom::array shape;
      if (e["shape"].get(shape) == simdjson::SUCCESS)
        for (simdjson::dom::element n : shape)
          if (n.get(v) == simdjson::SUCCESS) part.shape.push_back(v * scale);
      list.push_back(std::move(part));
    }
    out->shapes[std::string(key)] = std::move(list);
  }
  return out;
}

std::map<std::string, ShapeSourceFactory, std::less<>>& shapeSources() {
  // Created on first use, so a registration made during static initialisation still finds a
  // constructed map.
  static std::map<std::string, ShapeSourceFactory, std::less<>> m;
  return m;
}
}  // namespace

void registerShapeSource(std::string name, ShapeSourceFactory factory) {
  // Registering a name a second time replaces its factory.
  shapeSources()[std::move(name)] = std::move(factory);
}

std::shared_ptr<ShapeSource> findShapeSource(std::string_view value, double scale, std::string_view fn) {
  std::string_view name = value;
  // An ending is cut only if something remains before it: "rock.lua" becomes "rock", while ".lua"
  // alone stays.
  for (std::string_view ext : {".lua", ".luac"})
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) name.remove_suffix(ext.size());
  auto it = shapeSources().find(name);
  // Registered factories come before files. An empty factory does not count, and the search goes
  // on to the JSON file.
  if (it != shapeSources().end() && it->second) return it->second(scale);
  if (auto fromFile = jsonShapeSource(name, scale)) return fromFile;
  platform::print("WARNING(" + std::string(fn) + "): No shape source \"" + std::string(name) + "\".");
  return nullptr;
}

// The body of a drawn tile (only on layers with physics). True when the tile left its cell.
namespace {

// Registers a display object as the sprite of a drawn tile: the tile's loc, size and offset in
// map pixels, named after its layer and loc.
MapSpritePtr registerTileSprite(const platform::DisplayObjectPtr& node, const TileObj& t, int layer) {
  // Both scale factors must be set. The tile's size and offset are on-screen values and are
  // divided back to map pixels: a width of 64 at factor 2 becomes 32.
  const auto& s = state();
  const double sfX = *s.scaleFactorX, sfY = *s.scaleFactorY;
  SpriteSetup setup;
  setup.layer = layer;
  setup.kind = t.sprite ? "sprite" : "imageRect";
  setup.locX = t.locX;
  setup.locY = t.locY;
  setup.levelWidth = t.w / sfX;
  setup.levelHeight = t.h / sfY;
  setup.offsetX = t.offsetX / sfX;
  // The sign turns because a tile is drawn at its position minus offsetY, whereas a sprite's
  // offset is added.
  setup.offsetY = -t.offsetY / sfY;
  // The numbers are joined without a separator: layer 2 at 14, 7 gives "2147".
  setup.name = std::to_string(layer) + std::to_string(t.locX) + std::to_string(t.locY);
  return addSprite(node, setup);
}

// Puts a display object where the tile stands on screen: its cell position and the layer's scroll.
void standOnTile(platform::DisplayObject& node, const TileObj& t, int layer) {
  // The stored position is relative to the screen, so the layer's scroll is added to turn it into
  // a position within the group.
  const auto& gd = groupData(layer);
  node.x = t.sX + gd.sX;
  node.y = t.sY + gd.sY;
}

}  // namespace

bool tilePhysics(int layer, TileObj& t, const MapTileset& ts, int gx, int gy) {
  auto& s = state();
  auto& vs = state().view;
  const auto en = s.enablePhysics.find(layer);
  if (en == s.enablePhysics.end() || !en->second) return false;
  const PropertyTable& p = t.properties->values;
  const PropValue* shapeID = p.find("shapeID");
  if (!p.isText("physics", "true") && !shapeID) return false;
  const LayerPhysics lp = s.physicsData.layer.count(layer) ? s.physicsData.layer.at(layer) : LayerPhysics{};
  std::string type = lp.defaultBodyType;
  const double sfX = *s.scaleFactorX;
  std::shared_ptr<ShapeSource> data;
  if (const PropValue* src = p.find("physicsSource"); src && src->text()) {
    // Made once per scale; a source not found is remembered too, so it warns once.
    auto& cached = vs.tileShapeSources[*src->text()];
    if (cached.first != sfX) cached = {sfX, findShapeSource(*src->text(), sfX, "updateBlock")};
    data = cached.second;
    type = "dynamic";
  }
  if (ts.physicsData && shapeID) {
    data = ts.physicsData;
    type = "dynamic";
  }
  if (const PropValue* bt = p.find("bodyType"); bt && bt->text()) type = *bt->text();
  platform::BodyPart part;
  part.density = lp.defaultDensity;
  part.friction = lp.defaultFriction;
  part.bounce = lp.defaultBounce;
  if (lp.defaultRadius) part.radius = *lp.defaultRadius;
  if (lp.defaultFilter)
    part.filter = platform::CollisionFilter{lp.defaultFilter->categoryBits, lp.defaultFilter->maskBits,
                                            lp.defaultFilter->groupIndex};
  std::vector<platform::BodyPart> parts;
  std::string idText;
  if (shapeID) idText = shapeID->text() ? *shapeID->text() : numberText(shapeID->number().value_or(0));
  if (data && shapeID) {
    if (auto got = data->get(idText)) parts = *got;
  } else {
    if (data && !shapeID) platform::print("WARNING(updateBlock): A tile with shape data has no shapeID; default body.");
    if (auto v = p.number("density")) part.density = *v;
    if (auto v = p.number("friction")) part.friction = *v;
    if (auto v = p.number("bounce")) part.bounce = *v;
    if (auto r = p.number("radius")) {
      part.radius = *r * sfX;
    } else if (lp.defaultShape) {
      part.shape = *lp.defaultShape;
    }
    if (const PropValue* sh = p.find("shape"); sh && sh->list()) {
      part.shape = *sh->list();
      for (auto& v : part.shape) v *= sfX;
      part.radius.reset();
    }
    if (p.has("groupIndex") || p.has("categoryBits") || p.has("maskBits"))
      part.filter = platform::CollisionFilter{p.number("categoryBits"), p.number("maskBits"), p.number("groupIndex")};
    parts.push_back(part);
  }
  auto bodyType = platform::bodyTypeFromName(type);
  if (!bodyType) {
    platform::print("WARNING(updateBlock): Unknown body type \"" + type + "\"; static.");
    bodyType = platform::BodyType::Static;
  }
  platform::BodyDef def;
  def.type = *bodyType;
  def.parts = parts;
  def.awake = lp.isAwake;
  def.active = lp.isActive;
  t.width = t.w;
  t.height = t.h;
  t.isAwake = lp.isAwake;
  t.isBodyActive = lp.isActive;
  t.bodyType = platform::bodyTypeName(*bodyType);
  t.bodyPart = parts.empty() ? part : parts.front();
  if (*bodyType == platform::BodyType::Static) {
    t.body = platform::physics().addBody(t.node, def);
    t.physics = true;
    return false;
  }
  // Not static: the tile leaves the grid and lives on as a registered sprite.
  auto& win = windowOf(layer);
  TileObjPtr keep = win.rects.at(gx, gy);
  leaveSets(&t);
  vs.tempObjects.push_back(t.node);
  win.rects.at(gx, gy).reset();
  win.totalRects = std::max(0, win.totalRects - 1);
  cellOf(t).handedOut = true;
  registerTileSprite(t.node, t, layer);
  standOnTile(*t.node, t, layer);
  platform::physics().addBody(t.node, def);
  if (auto l = s.map->layer(layer); l && l->world.has(t.locX, t.locY)) {
    vs.emptiedCells.push_back({l, t.locX, t.locY, l->world.at(t.locX, t.locY)});
    l->world.at(t.locX, t.locY) = 0;
  }
  if (t.sprite) {
    t.sprite->setSequence("null");
    t.sprite->play();
  }
  return true;
}

MapSpritePtr makeSprite(const TileObj& t) {
  auto& s = state();
  // Copies the tile into the same group and leaves the original in its cell. Null is returned for
  // a tile without a display object, when the scale factors are unset, or when the tileset has no
  // sheet.
  if (!t.node || !s.scaleFactorX || !s.scaleFactorY) return nullptr;
  const auto parent = tileGroup(t.layer, t.locX, t.locY);
  platform::DisplayObjectPtr copy;
  auto sheet = tilesetSheet(t.tileSet);
  if (!sheet) return nullptr;
  if (t.sprite && t.properties && t.properties->sequenceData) {
    const auto& sd = *t.properties->sequenceData;
    auto spr = platform::newSprite(parent, sheet, {platform::Sequence{sd.name, sd.frames, sd.time, sd.loopCount}});
    // A sprite is created without a size, so it takes the tile's scales, including a negative one
    // from a flip. An image gets its width and height directly.
    spr->xScale = t.sprite->xScale;
    spr->yScale = t.sprite->yScale;
    copy = spr;
  } else {
    copy = platform::newImageRect(parent, sheet, t.index, t.w, t.h);
  }
  copy->anchorX = copy->anchorY = 0.5;
  state().view.tempObjects.push_back(copy);
  auto sp = registerTileSprite(copy, t, t.layer);
  // Only tiles with a static body in the grid have this flag set, so other copies get no body.
  if (t.physics) {
    platform::BodyDef def;
    def.type = platform::bodyTypeFromName(t.bodyType).value_or(platform::BodyType::Static);
    def.parts = {t.bodyPart};
    def.awake = t.isAwake;
    def.active = t.isBodyActive;
    platform::physics().addBody(copy, def);
  }
  standOnTile(*copy, t, t.layer);
  if (auto spr = std::dynamic_pointer_cast<platform::Sprite>(copy)) {
    spr->setSequence("null");
    spr->play();
  }
  return sp;
}

void TileSet::reserve(std::size_t n) { items_.reserve(n); }

void TileSet::add(TileObj* t) {
  if (!t || cellOf(*t).*slot_ >= 0) return;
  cellOf(*t).*slot_ = static_cast<int>(items_.size());
  items_.push_back(t);
}

void TileSet::remove(TileObj* t) {
  if (!t || cellOf(*t).*slot_ < 0) return;
  const auto i = static_cast<std::size_t>(cellOf(*t).*slot_);
  if (i < items_.size() && items_[i] == t) {
    items_[i] = items_.back();
    cellOf(*items_[i]).*slot_ = static_cast<int>(i);
    items_.pop_back();
  }
  cellOf(*t).*slot_ = -1;
}

void TileSet::clear() {
  for (auto* t : items_) cellOf(*t).*slot_ = -1;
  items_.clear();
}

double TileObj::getX() const { return node ? node->localToContent(0, 0).x : 0; }
double TileObj::getY() const { return node ? node->localToContent(0, 0).y : 0; }

void leaveSets(TileObj* t) {
  // Must run before a tile is pooled or freed, since the sets do not own their tiles and would be
  // left with stale pointers.
  auto& vs = state().view;
  vs.animatedTiles.remove(t);
  vs.fadingTiles.remove(t);
  vs.tintingTiles.remove(t);
}

// The tile leaves its cell: out of every set, off the screen, back to the pool unless handed out.
static void releaseTile(int layer, TileObjPtr t, bool keepOnScreen) {
  if (!t) return;
  leaveSets(t.get());
  if (t->body && !keepOnScreen) {
    t->body->remove();
    t->body.reset();
  }
  if (keepOnScreen) {
    cellOf(*t).handedOut = true;
    return;
  }
  if (t->node) t->node->removeSelf();
  if (cellOf(*t).handedOut || (!t->image && !t->sprite)) {
    return;  // not reused: a caller may still hold it
  }
  auto& lv = state().view.layers[static_cast<std::size_t>(layer)];
  if (t->sprite) {
    if (lv.animatedPool.size() < kPoolMost) lv.animatedPool.emplace_back(t->properties.get(), std::move(t));
  } else if (lv.pool.size() < kPoolMost) {
    lv.pool.push_back(std::move(t));
  }
}

namespace {

// The layer grid's needs, read again only for another layer record: a goto or a camera jump
// stocks the pools without a pass over the map's cells.
const PoolNeeds& poolNeeds(LayerView& lv, const MapLayerPtr& layerRec) {
  PoolNeeds& needs = lv.needs;
  if (!needs.of.owner_before(layerRec) && !layerRec.owner_before(needs.of) && !needs.of.expired()) return needs;
  needs = PoolNeeds{};
  needs.of = layerRec;
  const auto& grid = layerRec->world.cells;
  needs.anyTile = std::any_of(grid.begin(), grid.end(), [](std::int32_t g) { return g != 0; });
  if (!needs.anyTile) return needs;
  std::vector<int> kindOf;  // by tile number, 1 + its kind; 0 for a still tile
  const auto& tilesets = state().map->tilesets;
  for (std::size_t i = 0; i < tilesets.size(); ++i) {
    if (!tilesets[i]->tileproperties) continue;
    const std::uint32_t next = i + 1 < tilesets.size() ? tilesets[i + 1]->firstgid : UINT32_MAX;
    for (const auto& [key, props] : *tilesets[i]->tileproperties) {
      if (!props || !props->sequenceData || props->sequenceData->frames.empty() || key < 0) continue;
      const std::uint64_t gid = std::uint64_t{tilesets[i]->firstgid} + static_cast<std::uint64_t>(key);
      // The table goes by tile number: numbers past a million (no real tileset's) are not stocked.
      if (gid >= next || gid > (1u << 20) || key + 1 > frameCount(static_cast<int>(i) + 1)) continue;
      if (kindOf.size() <= gid) kindOf.resize(gid + 1, 0);
      needs.kinds.push_back({props, static_cast<int>(i) + 1, 0});
      kindOf[gid] = static_cast<int>(needs.kinds.size());
    }
  }
  if (needs.kinds.empty()) return needs;
  for (const std::int32_t g : grid)
    if (g > 0 && static_cast<std::size_t>(g) < kindOf.size() && kindOf[static_cast<std::size_t>(g)])
      ++needs.kinds[static_cast<std::size_t>(kindOf[static_cast<std::size_t>(g)] - 1)].tiles;
  return needs;
}

}  // namespace

void stockTiles(int layer) {
  auto& vs = state().view;
  if (!validLayer(layer) || static_cast<std::size_t>(layer) >= vs.layers.size()) return;
  auto& lv = vs.layers[static_cast<std::size_t>(layer)];
  const auto& win = windowOf(layer);
  const auto layerRec = state().map->layer(layer);
  if (!layerRec || win.rectsWidth <= 0 || win.rectsHeight <= 0) return;
  const PoolNeeds& needs = poolNeeds(lv, layerRec);
  if (!needs.anyTile) return;
  const std::size_t cells = std::min(kPoolMost, static_cast<std::size_t>(win.rectsWidth) *
                                                    static_cast<std::size_t>(win.rectsHeight));
  lv.pool.reserve(cells);
  lv.animatedPool.reserve(cells);
  // The sets hold tiles of every layer: room for every window's cells.
  std::size_t allCells = 0;
  for (const auto& w : state().windows)
    allCells += static_cast<std::size_t>(std::max(0, w.rectsWidth)) * static_cast<std::size_t>(std::max(0, w.rectsHeight));
  for (TileSet* set : {&vs.animatedTiles, &vs.fadingTiles, &vs.tintingTiles}) set->reserve(allCells);
  const std::size_t live = static_cast<std::size_t>(std::max(0, win.totalRects));
  while (lv.pool.size() + live < cells) {
    TileObjPtr t = std::make_shared<TileCell>();
    t->image = std::make_shared<platform::Image>(nullptr, platform::FrameRect{}, 0, 0);
    lv.pool.push_back(std::move(t));
  }
  // Animated tiles pool by kind: each kind the layer holds gets as many as its tiles in the layer,
  // up to a window, less those drawn or pooled already.
  const auto have = [&](const TilePropertySet* props) {
    std::size_t n = 0;
    for (const auto& [p, t] : lv.animatedPool) n += p == props;
    for (int x = 1; x <= win.rects.width; ++x)
      for (int y = 1; y <= win.rects.height; ++y) {
        const auto& t = win.rects.at(x, y);
        n += t && t->sprite && t->properties.get() == props;
      }
    return n;
  };
  for (const auto& k : needs.kinds) {
    const auto sheet = tilesetSheet(k.tileset);
    if (!sheet) continue;
    const auto& sd = *k.props->sequenceData;
    for (std::size_t n = have(k.props.get()), want = std::min(k.tiles, cells); n < want && lv.animatedPool.size() < kPoolMost; ++n) {
      TileObjPtr t = std::make_shared<TileCell>();
      t->sprite = std::make_shared<platform::Sprite>(
          sheet, std::vector<platform::Sequence>{platform::Sequence{sd.name, sd.frames, sd.time, sd.loopCount}});
      t->node = t->sprite;
      t->properties = k.props;
      lv.animatedPool.emplace_back(k.props.get(), std::move(t));
    }
  }
}

void destroyCell(int layer, int gx, int gy) {
  auto& win = windowOf(layer);
  // A cell outside the window or already empty is ignored, so callers need not check.
  if (!win.rects.has(gx, gy)) return;
  auto& cell = win.rects.at(gx, gy);
  if (!cell) return;
  // Taken out of the grid before the release, so the grid no longer refers to the tile while it is
  // being dismantled.
  TileObjPtr t = std::move(cell);
  cell.reset();
  win.totalRects = std::max(0, win.totalRects - 1);
  releaseTile(layer, std::move(t), false);
}

void clearAllWindows(bool dropPools) {
  auto& s = state();
  for (std::size_t L = 1; L < s.windows.size(); ++L) {
    auto& win = s.windows[L];
    if (L < state().view.layers.size()) {
      for (int x = 1; x <= win.rects.width; ++x)
        for (int y = 1; y <= win.rects.height; ++y) destroyCell(static_cast<int>(L), x, y);
    }
    win.rects.clear();
    win.totalRects = 0;
  }
  if (dropPools)
    for (auto& lv : state().view.layers) lv.pool.clear(), lv.animatedPool.clear(), lv.needs = PoolNeeds{};
}

TileObj* cellTile(int layer, int gx, int gy) {
  // The result is a borrowed pointer: it holds only until the cell is next redrawn or emptied. An
  // unknown layer or cell gives null.
  if (!validLayer(layer) || static_cast<std::size_t>(layer) >= state().windows.size()) return nullptr;
  auto& win = state().windows[static_cast<std::size_t>(layer)];
  if (!win.rects.has(gx, gy)) return nullptr;
  return win.rects.at(gx, gy).get();
}

namespace {

// The tile number a cell shows: the one given, else the layer's at the wrapped loc; none (0)
// beyond the edge of a layer that does not wrap.
std::int64_t cellTileNumber(const MapLayer& layerRec, int layer, long locX, long locY, long wx, long wy,
                            std::optional<std::int64_t> block) {
  std::int64_t gid = 0;
  if (block) gid = *block;
  else if (layerRec.world.has(static_cast<int>(wx), static_cast<int>(wy)))
    gid = layerRec.world.at(static_cast<int>(wx), static_cast<int>(wy));
  if ((wx != locX && !layerWrapsX(layer)) || (wy != locY && !layerWrapsY(layer))) gid = 0;
  return gid;
}

// The step from where a camera step places an entering cell to the window it joins, by the step's
// entering code (0 for none): a row entering above (1, 6, 8) or below (2, 10, 12), a column on the
// left (3, and 5, 9 with a row) or on the right (4, and 7, 11 with a row).
platform::Point enteringShift(int edge, double bx, double by) {
  switch (edge) {
    case 1: case 6: case 8: return {0, by};
    case 2: case 10: case 12: return {0, -by};
    case 3: return {bx, 0};
    case 4: return {-bx, 0};
    case 5: return {bx, by};
    case 7: return {-bx, by};
    case 9: return {bx, -by};
    case 11: return {-bx, -by};
    default: return {0, 0};
  }
}

// Where a cell's tile stands on screen, its offset from the cell and its size, in screen units.
struct TileBox {
  double px = 0, py = 0, offX = 0, offY = 0, w = 0, h = 0;
};

// The screen position of an isometric cell's tile: the wrapped loc projected about the camera, or
// for a cell a wrap brought in, the loc its screen position names.
void isoPlace(const State& s, TileBox& b, const TileWindow& win, long wx, long wy, bool wrapped, double posX,
              double posY, int edge, double sx, double sy) {
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const double T = bx * sx, U = by * sy;
  const platform::Point shift = enteringShift(edge, bx, by);
  double lx = (wx - 0.5) * bx, ly = (wy - 0.5) * by;
  if (wrapped) {
    const double ex = posX + shift.x, ey = posY + shift.y;
    lx = ((ex - (win.anchorX - T / 2)) / T + win.rect1LocX - 1) * bx;
    ly = ((ey - (win.anchorY - U / 2)) / U + win.rect1LocY - 1) * by;
  }
  const auto& rc = cameraOf(referenceLayer());
  const auto p = isoProject(lx, ly);
  const double qx = p.x - rc.cameraXoffset, qy = p.y - rc.cameraYoffset;
  b.px = (win.anchorX - T / 2) + (qx / bx - win.rect1LocX + 1) * T - b.w / 2 - shift.x;
  b.py = (win.anchorY - U / 2) + (qy / by - win.rect1LocY + 1) * U - shift.y;
}

// Size, position and offsets of a tile of `ts` in a cell at the wrapped loc (wx, wy).
TileBox tileBox(const State& s, const MapTileset& ts, const TileWindow& win, int layer, long wx, long wy,
                bool wrapped, double posX, double posY, int edge) {
  const double sx = layerScaleX(layer), sy = layerScaleY(layer);
  const double bx = *s.blockScaleX, by = *s.blockScaleY;
  const int orient = orientation();
  TileBox b;
  b.w = ts.tilewidth * *s.scaleFactorX * sx;
  b.h = ts.tileheight * *s.scaleFactorY * sy;
  // Staggered rows stand a quarter block apart, so the y factor is a quarter of the block per map
  // tile height; the picture itself scales like the x axis (Tiled draws a 64 x 64 tile of a 64 x 32
  // staggered map 64 high at scale 1, where four times the y factor would make it 128).
  if (orient == 2) b.h = ts.tileheight * *s.scaleFactorX * sy;
  b.px = posX;
  b.py = posY;
  if (orient == 1) isoPlace(s, b, win, wx, wy, wrapped, posX, posY, edge, sx, sy);
  // Offsets: a tile larger than its cell keeps the cell's bottom-left corner.
  b.offX = b.w / 2 - bx * sx / 2;
  b.offY = b.h / 2 - by * sy / 2;
  if (orient == 2 && (wy % 2) == 1) b.offX -= b.w / 2;
  // The drawn size, overlapping by the overdraw.
  if (orient == 1) {
    b.w = b.w / isoMod() + s.overDraw;
    b.h = b.h / isoMod() + s.overDraw;
    b.offY = b.offY / isoMod();
  } else {
    b.w += s.overDraw;
    b.h += s.overDraw;
  }
  return b;
}

TilePropsPtr tilePropsOf(const MapTileset& ts, int key) {
  if (!ts.tileproperties) return nullptr;
  auto it = ts.tileproperties->find(key);
  return it != ts.tileproperties->end() ? it->second : nullptr;
}

// An animated tile for a cell, from the layer's pool or new, in `group`, scaled to the block.
TileObjPtr animatedTileObj(const State& s, int layer, const TilePropsPtr& props, const platform::ImageSheetPtr& sheet,
                           const platform::GroupPtr& group) {
  platform::SpritePtr spr;
  TileObjPtr t = takeAnimatedTile(layer, props.get(), sheet);
  if (t) {
    // As made: the first frame, paused, unturned and shown.
    spr = t->sprite;
    resetTileFields(*t);
    group->insert(spr);
    if (spr->numFrames() > 0) spr->setSequence(spr->sequence());
    spr->rotation = 0;
    spr->alpha = 1;
    spr->visible = true;
  } else {
    t = std::make_shared<TileCell>();
    const auto& sd = *props->sequenceData;
    spr = platform::newSprite(group, sheet, {platform::Sequence{sd.name, sd.frames, sd.time, sd.loopCount}});
  }
  const double sx = layerScaleX(layer), sy = layerScaleY(layer);
  spr->anchorX = spr->anchorY = 0.5;
  spr->xScale = *s.blockScaleX * sx / (s.map->tilewidth > 0 ? s.map->tilewidth : 1);
  // Staggered pictures scale like the x axis, as the tile images do.
  spr->yScale = orientation() == 2 ? spr->xScale * sy / sx
                                   : *s.blockScaleY * sy / (s.map->tileheight > 0 ? s.map->tileheight : 1);
  t->sprite = spr;
  t->node = spr;
  t->image.reset();
  return t;
}

// A still tile for a cell, from the layer's pool or new, showing `frame` at the tile's size.
TileObjPtr stillTileObj(int layer, const platform::ImageSheetPtr& sheet, int frame, const TileBox& b,
                        const platform::GroupPtr& group) {
  TileObjPtr t = takeTile(layer);
  resetTileFields(*t);
  if (t->image) {
    t->image->setFrame(sheet, frame);
    t->image->setWidth(b.w);
    t->image->setHeight(b.h);
    group->insert(t->image);
  } else {
    t->image = platform::newImageRect(group, sheet, frame, b.w, b.h);
  }
  t->node = t->image;
  t->node->rotation = 0;
  t->node->xScale = t->node->yScale = 1;
  t->node->alpha = 1;
  t->node->visible = true;
  t->node->anchorX = t->node->anchorY = 0.5;
  return t;
}

// The tile's colour: lit at its loc with lighting on, else the layer's colour.
void colourTile(const State& s, TileObj& t, int layer, long wx, long wy) {
  if (s.enableLighting) {
    t.color = litColor(layer, static_cast<int>(wx), static_cast<int>(wy), t.litBy);
    t.node->fill = fillOf(*t.color);
  } else {
    t.color.reset();
    t.litBy.clear();
    t.node->fill = layerColour(layer);
  }
}

// The tile's record of where it stands and what it shows, and its node placed on screen.
void placeTile(TileObj& t, const TileBox& b, int layer, long wx, long wy, const GidTile& tile) {
  const auto& gd = groupData(layer);
  t.sX = b.px;
  t.sY = b.py;
  t.offsetX = b.offX;
  t.offsetY = b.offY;
  t.w = b.w;
  t.h = b.h;
  t.node->x = gd.sX + b.px + b.offX;
  t.node->y = gd.sY + b.py - b.offY;
  t.layer = layer;
  t.level = layerLevel(layer);
  t.locX = static_cast<int>(wx);
  t.locY = static_cast<int>(wy);
  t.index = tile.frame();
  t.tileSet = tile.tileset;
  t.localId = tile.localId;
}

// Turns and mirrors a tile's node by its cell's flip code from the map.
void flipAndRotate(platform::DisplayObject& n, int code) {
  switch (code) {
    case 1: n.rotation = 90; n.yScale = -std::fabs(n.yScale); break;
    case 2: n.yScale = -std::fabs(n.yScale); break;
    case 3: n.rotation = 270; break;
    case 4: n.xScale = -std::fabs(n.xScale); break;
    case 5: n.rotation = 90; break;
    case 6: n.rotation = 180; break;
    case 7: n.rotation = -90; n.yScale = -std::fabs(n.yScale); break;
    default: break;
  }
}

// Property events, for the keys registered by property listeners.
void announceTile(const State& s, const TileObjPtr& t, const TilePropertySet& props) {
  if (s.view.propertyListeners.empty() || !s.masterGroup) return;
  for (const auto& k : s.view.propertyListeners) {
    if (!props.values.has(k)) continue;
    cellOf(*t).handedOut = true;  // a listener may keep it
    platform::Event e(k);
    e.target = t->node.get();
    e.setAny("tile", t);
    s.masterGroup->dispatchEvent(e);
  }
}

}  // namespace

void updateBlock(long locX, long locY, std::optional<std::int64_t> block, double posX, double posY, int gx,
                 int gy, int edge, int layer) {
  auto& s = state();
  if (!validLayer(layer)) layer = referenceLayer();
  auto layerRec = s.map->layer(layer);
  auto& win = windowOf(layer);
  if (!layerRec || !win.rects.has(gx, gy)) return;
  const long wx = wrapLoc(locX, layerW(layer));
  const long wy = wrapLoc(locY, layerH(layer));
  const std::int64_t gid = cellTileNumber(*layerRec, layer, locX, locY, wx, wy, block);
  if (gid < 0) return;
  if (gid == 0) {
    destroyCell(layer, gx, gy);
    return;
  }
  const auto tile = gid <= UINT32_MAX ? tileOfGid(*s.map, static_cast<std::uint32_t>(gid)) : std::nullopt;
  if (!tile || tile->frame() > frameCount(tile->tileset)) {
    destroyCell(layer, gx, gy);
    if (s.view.warnedGids.insert(gid).second)
      platform::print("WARNING(updateBlock): Tile " + platform::fmtNum(static_cast<double>(gid)) +
                      " has no tileset frame; its cells stay empty.");
    return;
  }
  const auto& ts = *s.map->tilesets[static_cast<std::size_t>(tile->tileset) - 1];
  // The cell's old tile goes first.
  destroyCell(layer, gx, gy);
  const TileBox box = tileBox(s, ts, win, layer, wx, wy, wx != locX || wy != locY, posX, posY, edge);
  const TilePropsPtr props = tilePropsOf(ts, tile->localId);
  const auto sheet = tilesetSheet(tile->tileset);
  if (!sheet) return;
  const double offsetZ = props ? props->values.number("offsetZ").value_or(0) : 0;
  const auto group = tileGroup(layer, wx, wy, offsetZ);
  const bool animated = props && props->sequenceData && !props->sequenceData->frames.empty();
  TileObjPtr t = animated ? animatedTileObj(s, layer, props, sheet, group)
                          : stillTileObj(layer, sheet, tile->frame(), box, group);
  // Tiles larger than their cell overlap their neighbours as the fill draws them.
  keepFillOrder(layer, gx, gy, t->node);
  t->properties = props;
  if (animated) {
    if (auto sync = props->values.number("animSync")) t->sync = static_cast<int>(*sync);
    else t->sync = 1;
    s.view.animatedTiles.add(t.get());
  }
  colourTile(s, *t, layer, wx, wy);
  placeTile(*t, box, layer, wx, wy, *tile);
  if (s.enableFlipRotation && layerRec->flipRotation &&
      layerRec->flipRotation->has(static_cast<int>(wx), static_cast<int>(wy)))
    flipAndRotate(*t->node, layerRec->flipRotation->at(static_cast<int>(wx), static_cast<int>(wy)));
  win.rects.at(gx, gy) = t;
  ++win.totalRects;
  // Physics: a tile may get a static body, or leave the grid as a registered sprite
  if (props) tilePhysics(layer, *t, ts, gx, gy);
  if (props) announceTile(s, t, *props);
}

platform::DisplayObjectPtr updateTile(const UpdateTileInput& in) {
  auto& s = state();
  if (refuseWhileBusy("updateTile")) return nullptr;
  if (layerCount() == 0 || !s.blockScaleX) {
    platform::print("WARNING(updateTile): No map is placed.");
    return nullptr;
  }
  if (!in.locX || !in.locY) {
    platform::print("WARNING(updateTile): locX and locY are required.");
    return nullptr;
  }
  // Layer
  int layer = in.layer.value_or(referenceLayer());
  if (layer > layerCount()) {
    platform::print("WARNING(updateTile): Layer doesn't exist. Defaulting to #map.layers.");
    layer = layerCount();
  } else if (layer <= 0) {
    platform::print("WARNING(updateTile): Layer doesn't exist. Defaulting to 1.");
    layer = 1;
  }
  auto layerRec = s.map->layer(layer);
  auto& win = windowOf(layer);
  const long locX = static_cast<long>(*in.locX), locY = static_cast<long>(*in.locY);
  const long wx = wrapLoc(locX, layerW(layer));
  const long wy = wrapLoc(locY, layerH(layer));
  const bool wrappedX = wx != locX, wrappedY = wy != locY;
  // Cell
  long gx = 0, gy = 0;
  if (in.gridX && in.gridY) {
    gx = *in.gridX;
    gy = *in.gridY;
  } else {
    gx = wx - win.rect1LocX + 1;
    gy = wy - win.rect1LocY + 1;
  }
  // Tile number
  std::int64_t gid = 0;
  if (in.tile) writableWorld(*layerRec);
  const bool inGrid = layerRec->world.has(static_cast<int>(wx), static_cast<int>(wy));
  if (in.tile) {
    if (inGrid && *in.tile >= INT32_MIN && *in.tile <= INT32_MAX)
      layerRec->world.at(static_cast<int>(wx), static_cast<int>(wy)) = static_cast<std::int32_t>(*in.tile);
    gid = *in.tile;
  } else if (inGrid) {
    gid = layerRec->world.at(static_cast<int>(wx), static_cast<int>(wy));
  }
  if ((wrappedX && !layerWrapsX(layer)) || (wrappedY && !layerWrapsY(layer))) gid = 0;
  if (!win.rects.has(gx, gy)) return nullptr;
  BusyScope busy;
  const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
  const int lx = static_cast<int>(wx), ly = static_cast<int>(wy);
  if (gid == 0) {
    auto& cell = win.rects.at(cx, cy);
    platform::DisplayObjectPtr node;
    if (cell) {
      TileObjPtr t = std::move(cell);
      cell.reset();
      win.totalRects = std::max(0, win.totalRects - 1);
      node = t->node;
      releaseTile(layer, std::move(t), in.keepObject);
      if (s.enableLighting) dropTileLights(layer, lx, ly);
    }
    // The emptied cell may let more light through.
    if (s.enableLighting) recastLightsAt(layer, lx, ly, false);
    return in.keepObject ? node : nullptr;
  }
  if (gid < 0) return nullptr;
  if (s.enableLighting && win.rects.at(cx, cy)) dropTileLights(layer, lx, ly);
  const double T = *s.blockScaleX * layerScaleX(layer), U = *s.blockScaleY * layerScaleY(layer);
  const double px = in.posX.value_or(win.anchorX + (cx - 1) * T);
  const double py = in.posY.value_or(win.anchorY + (cy - 1) * U);
  updateBlock(wx, wy, gid, px, py, cx, cy, in.isShifting.value_or(0), layer);
  if (s.enableLighting) {
    auto props = gid <= INT32_MAX ? tilePropertiesOf(*s.map, static_cast<std::uint32_t>(gid)) : nullptr;
    if (props && props->values.has("lightSource")) {
      if (auto l = makeTileLight(*s.map, props->values, layer, lx, ly, gid, "updateTile")) castLight(*l);
    }
    recastLightsAt(layer, lx, ly, true);
    if (auto& t = win.rects.at(cx, cy); t && t->node) {
      t->color = litColor(layer, lx, ly, t->litBy);
      t->node->fill = fillOf(*t->color);
    }
  }
  return nullptr;
}

}  // namespace tessel
