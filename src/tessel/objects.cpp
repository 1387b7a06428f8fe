// Drawing map objects and their automatic bodies.
#include "tessel/objects.hpp"

#include <algorithm>
#include <cmath>

#include "platform/colour.hpp"
#include "platform/console.hpp"
#include "platform/json.hpp"
#include "tessel/internal.hpp"
#include "tessel/lighting.hpp"
#include "tessel/motion.hpp"
#include "tessel/motion_internal.hpp"
#include "tessel/shapes.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {
namespace {

using platform::print;

// Turns map objects (tiles, ellipses, polygons, polylines and rectangles) into registered sprites
// with optional bodies, lights and draw events. The public draw calls find objects by name or walk
// the object layers, then pass each one to drawOne, which draws the shape for its kind, registers
// and places it, and then asks objectBody for a body. Drawing and body building take their
// geometry from the same Frame, read from the shared state, so outline and body follow the same
// projection. The map must have been placed first, because scales and block sizes come from that
// state. Bad properties are mostly reported on the console and replaced by defaults, but an
// outline that cannot be triangulated makes the draw fail.
enum class ObjKind { Tile, Ellipse, Polygon, Polyline, Rectangle };

// The tests run in order of precedence, so an object with a gid is a tile whatever else it
// carries. An object with none of the four marks is a rectangle.
ObjKind kindOf(const MapObject& o) {
  if (o.gid) return ObjKind::Tile;
  if (o.ellipse) return ObjKind::Ellipse;
  if (o.polygon) return ObjKind::Polygon;
  if (o.polyline) return ObjKind::Polyline;
  return ObjKind::Rectangle;
}

// Quotes the name for console messages, so an unnamed object shows as "".
std::string objectName(const MapObject& o) { return "\"" + o.name + "\""; }

// A JSON-valued property as numbers: a list set in code, or JSON text of numbers.
std::optional<NumberList> numbersOf(const MapObject& o, std::string_view key) {
  // A missing key returns nothing without a message, while a key that is present but unusable
  // reaches the warning at the end. Callers can therefore ask for optional properties freely.
  const PropValue* v = o.properties ? o.properties->find(key) : nullptr;
  if (!v) return std::nullopt;
  if (auto* l = v->list()) return *l;
  if (auto* t = v->text()) {
    auto r = platform::decodeJson(*t);
    if (r.ok() && r.value.isArray()) {
      NumberList out;
      bool numbers = true;
      for (const auto& e : r.value.array()) {
        // One element that is not a finite number rejects the whole list; a partly read list would
        // shift the meaning of the values after it.
        if (!e.isNumber() || !std::isfinite(e.number())) {
          numbers = false;
          break;
        }
        out.push_back(e.number());
      }
      if (numbers) return out;
    }
  }
  print("WARNING(drawObject): object " + objectName(o) + " has a bad " + std::string(key) + "; ignored.");
  return std::nullopt;
}

// The has flags record what the object itself set, apart from the values. lineWidth can be 1 while
// hasLineWidth is false, when a line colour supplied the default.
struct Style {
  platform::Color line = platform::kClear;
  platform::Color fill = platform::kClear;
  double lineWidth = 0;
  bool hasLineColor = false, hasLineWidth = false, hasFillColor = false;
};

// Needs three or four components. With three, alpha is 255, so [255,128,0] gives an opaque colour;
// two or five components give a warning and no colour. Unreadable lists were already reported by
// numbersOf.
std::optional<platform::Color> colourOf(const MapObject& o, std::string_view key) {
  auto l = numbersOf(o, key);
  if (!l) return std::nullopt;
  if (l->size() != 3 && l->size() != 4) {
    print("WARNING(drawObject): object " + objectName(o) + " has a bad " + std::string(key) + "; ignored.");
    return std::nullopt;
  }
  return platform::rgb255((*l)[0], (*l)[1], (*l)[2], l->size() == 4 ? (*l)[3] : 255);
}

// Reads lineColor before lineWidth on purpose: a valid colour sets the width to 1, and an explicit
// width must then be able to replace it. A negative or non-numeric width keeps whatever was there
// before.
Style readStyle(const MapObject& o) {
  Style s;
  const PropertyTable* p = o.properties.get();
  if (!p) return s;
  if (p->has("lineColor")) {
    if (auto c = colourOf(o, "lineColor")) {
      s.line = *c;
      s.hasLineColor = true;
      s.lineWidth = 1;
    }
  }
  if (p->has("lineWidth")) {
    auto w = p->number("lineWidth");
    if (w && *w >= 0) {
      s.lineWidth = *w;
      s.hasLineWidth = true;
    } else {
      print("WARNING(drawObject): object " + objectName(o) + " has a bad lineWidth; ignored.");
    }
  }
  if (p->has("fillColor")) {
    if (auto c = colourOf(o, "fillColor")) {
      s.fill = *c;
      s.hasFillColor = true;
    }
  }
  return s;
}

// Circles and orthogonal rectangles take the stroke width only from lineWidth; with a line colour
// alone they show a one-unit stroke.
void strokeAndFill(platform::DisplayObject& d, const Style& st) {
  d.strokeWidth = st.hasLineWidth ? st.lineWidth : (st.hasLineColor ? 1 : 0);
  d.stroke = st.hasLineColor ? st.line : platform::kClear;
  d.fill = st.hasFillColor ? st.fill : platform::kClear;
}

// A layer without an entry counts as having physics off.
bool layerHasPhysics(int layer) {
  const auto& ep = state().enablePhysics;
  auto it = ep.find(layer);
  return it != ep.end() && it->second;
}

// Returns a copy, default-built when the layer has no settings, so callers need no test for a
// missing entry.
LayerPhysics layerPhysicsOf(int layer) {
  const auto& lp = state().physicsData.layer;
  auto it = lp.find(layer);
  return it != lp.end() ? it->second : LayerPhysics{};
}

// Holds the body type still as a name, because objectBody checks it and falls back to static. The
// part is a template that is copied into the pieces of the body.
struct BodySettings {
  std::string type;
  platform::BodyPart part;  // density, friction, bounce, radius, shape, filter
};

// Starts from the layer's defaults and lets the object's own properties replace them one by one.
// An object without a property table gets the layer's values alone.
BodySettings readBodySettings(const MapObject& o, int layer) {
  const State& s = state();
  const double sfX = s.scaleFactorX.value_or(1);
  const LayerPhysics lp = layerPhysicsOf(layer);
  BodySettings b;
  b.type = lp.defaultBodyType;
  b.part.density = lp.defaultDensity;
  b.part.friction = lp.defaultFriction;
  b.part.bounce = lp.defaultBounce;
  if (lp.defaultRadius) b.part.radius = *lp.defaultRadius * sfX;
  if (lp.defaultShape) b.part.shape = *lp.defaultShape;
  if (lp.defaultFilter)
    b.part.filter = platform::CollisionFilter{lp.defaultFilter->categoryBits, lp.defaultFilter->maskBits,
                                              lp.defaultFilter->groupIndex};
  const PropertyTable* p = o.properties.get();
  if (!p) return b;
  if (const PropValue* t = p->find("bodyType"); t && t->text()) b.type = *t->text();
  if (auto v = p->number("density")) b.part.density = *v;
  if (auto v = p->number("friction")) b.part.friction = *v;
  if (auto v = p->number("bounce")) b.part.bounce = *v;
  // Radii are given in map pixels and scaled here, so a radius of 10 at scale 2 becomes 20. Later
  // code must not scale it again.
  if (auto v = p->number("radius")) b.part.radius = *v * sfX;
  // The text "auto" asks for a shape derived from the object's kind, so it is not parsed as
  // numbers here; objectBody makes the same test before choosing how to build.
  if (const PropValue* sh = p->find("shape"); sh && !sh->isText("auto")) {
    if (auto l = numbersOf(o, "shape")) {
      b.part.shape = *l;
      for (double& v : b.part.shape) v *= sfX;
    }
  }
  // Any one of the three keys replaces the layer's filter as a whole. Setting only maskBits does
  // not keep the layer's categoryBits or groupIndex.
  if (p->has("categoryBits") || p->has("maskBits") || p->has("groupIndex"))
    b.part.filter = platform::CollisionFilter{p->number("categoryBits"), p->number("maskBits"), p->number("groupIndex")};
  return b;
}

// Geometry shared by drawing and bodies.
struct Frame {
  double sfX = 1, sfY = 1, m = 0.7071067811865476, T = 32, q = 0;
  bool iso = false;
};

// Reads the state anew on each call, with fallbacks for values not set yet, so a Frame should not
// be kept across a change of map or scale.
Frame frameNow() {
  const State& s = state();
  Frame f;
  f.sfX = s.scaleFactorX.value_or(1);
  f.sfY = s.scaleFactorY.value_or(1);
  f.m = s.isoScaleMod;
  f.T = s.worldScaleX.value_or(s.map ? s.map->tilewidth : 32);
  // A vertical shift in scaled units for projected shapes. With a block 32 wide and m at 0.7071 it
  // is 32 / 2.8284, about 11.31.
  f.q = s.blockScaleX.value_or(32) / (4 * f.m);
  f.iso = s.map && s.map->orient() == 1;
  return f;
}

// Polygon and polyline points in native units: copies, projected on isometric maps.
std::vector<Point> outlinePoints(const std::vector<Point>& stored, const Frame& f) {
  // Works on a copy, so the points stored in the map stay unprojected and drawing the object again
  // starts from the same data.
  std::vector<Point> P = stored;
  if (f.iso)
    for (Point& p : P) {
      p = isoProjectPoint(p.x - f.T / 2, p.y - f.T / 2);
      // These points are scaled later, by the display object or by triangleParts, so the shift is
      // first divided by the scale. isoSlices works on points already scaled and adds q whole.
      p.y += f.q / f.sfX;
    }
  return P;
}

// Corners in native units, in order round the rectangle, moved back by half a tile before
// projection just as outlinePoints does. The order matters to both the triangulation and the
// closed outline.
std::vector<Point> isoRectCorners(double w, double h, const Frame& f) {
  std::vector<Point> c = {{-f.T / 2, -f.T / 2}, {w - f.T / 2, -f.T / 2}, {w - f.T / 2, h - f.T / 2}, {-f.T / 2, h - f.T / 2}};
  for (Point& p : c) {
    p = isoProjectPoint(p.x, p.y);
    p.y += f.q / f.sfX;
  }
  return c;
}

// Projected ellipse slices in scaled units (isometric maps).
std::vector<std::vector<Point>> isoSlices(double w, double h, const Frame& f) {
  // Seven slices when the ellipse is at least as wide as it is high, otherwise eight.
  // drawIsoEllipse uses the same rule, so the drawn outline and the body are cut alike.
  auto slices = ellipseSlices(w, h, h <= w ? 7 : 8, f.sfX, f.sfY);
  for (auto& sl : slices)
    for (Point& p : sl) {
      p = isoProjectPoint(p.x, p.y);
      p.y += f.q;
    }
  return slices;
}

// An object's levelWidth property overrides the tileset's tile width; tileLevelHeight does the
// same for height. Both are in map pixels, before scaling.
double tileLevelWidth(const MapObject& o, const MapTileset& ts) {
  return o.properties ? o.properties->number("levelWidth").value_or(ts.tilewidth) : ts.tilewidth;
}
double tileLevelHeight(const MapObject& o, const MapTileset& ts) {
  return o.properties ? o.properties->number("levelHeight").value_or(ts.tileheight) : ts.tileheight;
}

// Masks the gid before the lookup, so bits outside kGidMask do not affect which tile is found. The
// tileset number is 1-based and checked against the list here, which is what lets callers index
// tilesets with tileset - 1.
std::optional<GidTile> objectTile(const MapObject& o) {
  if (!o.gid || !state().map) return std::nullopt;
  auto t = tileOfGid(*state().map, *o.gid & kGidMask);
  if (!t || t->tileset < 1 || static_cast<std::size_t>(t->tileset) > state().map->tilesets.size()) return std::nullopt;
  return t;
}

// Triangles as parts; false (with `error`) when the outline has no ear left.
bool triangleParts(const std::vector<Point>& pts, double sx, double sy, const platform::BodyPart& base,
                   std::vector<platform::BodyPart>& parts, std::string* error) {
  // The error text, not an empty result, marks failure: an outline that yields no triangles and no
  // error returns true and adds no parts. Nothing is added to parts on failure.
  std::string why;
  auto tris = triangulate(pts, &why);
  if (!why.empty()) {
    if (error) *error = why;
    return false;
  }
  for (const auto& t : tris) {
    platform::BodyPart p = base;
    // Drops a radius inherited from the layer or the object, leaving the triangle as the geometry
    // of this part.
    p.radius.reset();
    p.shape = {t[0].x * sx, t[0].y * sy, t[1].x * sx, t[1].y * sy, t[2].x * sx, t[2].y * sy};
    parts.push_back(std::move(p));
  }
  return true;
}

// Makes one part from points that are already in scaled units, unlike triangleParts, which scales
// its points itself.
platform::BodyPart pointsPart(const std::vector<Point>& pts, const platform::BodyPart& base) {
  platform::BodyPart p = base;
  p.radius.reset();
  p.shape = flatten(pts);
  return p;
}

// Corners run from (x0, y0) along the x axis first, then round the box, giving an unbroken
// outline.
std::vector<Point> box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

}  // namespace

// Decides by the presence of a property, not its value: physics set to "false" still makes an
// object drawable, though objectBody then gives it no body unless it is an isometric ellipse. Tile
// objects need no property.
bool isDrawable(const MapObject& o) {
  if (o.gid) return true;
  const PropertyTable* p = o.properties.get();
  return p && (p->has("physics") || p->has("lineColor") || p->has("fillColor") || p->has("lineWidth"));
}

// An empty result covers both "no body wanted" and "could not be built"; error is filled only when
// triangulation fails, so a caller must look at error to tell them apart.
std::optional<ObjectBody> objectBody(const MapObject& o, int layer, std::string* error) {
  if (!layerHasPhysics(layer)) return std::nullopt;
  const Frame f = frameNow();
  const ObjKind kind = kindOf(o);
  const bool isoEllipse = f.iso && kind == ObjKind::Ellipse;
  const bool asked = o.properties && o.properties->isText("physics", "true");
  // Ellipses on isometric maps get a body from the layer's physics alone; other objects must have
  // physics set to "true".
  if (!asked && !isoEllipse) return std::nullopt;
  const BodySettings set = readBodySettings(o, layer);
  ObjectBody out;
  auto type = platform::bodyTypeFromName(set.type);
  if (!type) {
    print("WARNING(drawObject): Unknown body type \"" + set.type + "\"; static.");
    type = platform::BodyType::Static;
  }
  out.def.type = *type;
  const LayerPhysics lp = layerPhysicsOf(layer);
  out.def.awake = lp.isAwake;
  out.def.active = lp.isActive;
  auto& parts = out.def.parts;
  const platform::BodyPart& base = set.part;
  // The style is needed here for polylines, whose body is as thick as their line.
  const Style st = readStyle(o);

  if (isoEllipse) {
    out.keepFlags = true;
    // Overrides the layer's awake and active settings assigned above, so this must come after
    // them.
    out.def.awake = out.def.active = true;
    for (const auto& sl : isoSlices(o.width, o.height, f)) parts.push_back(pointsPart(sl, base));
    return out;
  }
  const PropValue* shape = o.properties ? o.properties->find("shape") : nullptr;
  if (shape && !shape->isText("auto")) {
    parts.push_back(base);  // the shape as set, radius included
    return out;
  }
  switch (kind) {
    case ObjKind::Tile: {
      auto t = objectTile(o);
      if (!t) return std::nullopt;
      const MapTileset& ts = *state().map->tilesets[static_cast<std::size_t>(t->tileset) - 1];
      if (f.iso) {
        const double lw = tileLevelWidth(o, ts) / f.m, lh = tileLevelHeight(o, ts) / f.m;
        std::vector<Point> c = box(0, 0, lw * f.m, lh * f.m);
        for (Point& p : c) p = isoProjectPoint(p.x, p.y);
        if (!triangleParts(c, f.sfX, f.sfY, base, parts, error)) return std::nullopt;
      } else {
        const double w = tileLevelWidth(o, ts) * f.sfX, h = tileLevelHeight(o, ts) * f.sfY;
        platform::BodyPart p = base;
        // Centred on the origin because the tile's image is anchored at its centre: a 32 by 32
        // tile at scale 2 spans -32 to 32 both ways.
        p.shape = flatten(box(-w / 2, -h / 2, w / 2, h / 2));
        parts.push_back(std::move(p));
      }
      break;
    }
    case ObjKind::Ellipse: {
      if (o.width == o.height) {
        platform::BodyPart p = base;
        // Clears a shape taken from the layer's defaults so that the radius describes the circle.
        // A width of 32 at scale 2 gives a radius of 32.
        p.shape.clear();
        p.radius = o.width / 2 * f.sfX;
        parts.push_back(std::move(p));
      } else {
        int n = 5;
        if (o.properties && o.properties->has("physicsBodies")) {
          auto v = o.properties->number("physicsBodies");
          // Accepts whole numbers from 1 and caps them at 64, which bounds the number of parts:
          // 100 becomes 64, while 0 or 2.5 gives a warning and keeps 5.
          if (v && *v >= 1 && *v == std::floor(*v))
            n = static_cast<int>(std::min(*v, 64.0));
          else
            print("WARNING(drawObject): object " + objectName(o) + " has a bad physicsBodies; 5 slices.");
        }
        for (const auto& sl : ellipseSlices(o.width, o.height, n, f.sfX, f.sfY)) parts.push_back(pointsPart(sl, base));
      }
      break;
    }
    case ObjKind::Polygon:
      if (!triangleParts(outlinePoints(*o.polygon, f), f.sfX, f.sfY, base, parts, error)) return std::nullopt;
      break;
    case ObjKind::Polyline: {
      const auto P = outlinePoints(*o.polyline, f);
      // One quad per segment, so four points give three parts. Writing the test as i + 1 < size
      // also keeps an empty list from wrapping below zero.
      for (std::size_t i = 0; i + 1 < P.size(); ++i)
        parts.push_back(pointsPart(segmentQuad(P[i], P[i + 1], st.lineWidth, f.sfX, f.sfY), base));
      break;
    }
    case ObjKind::Rectangle:
      if (f.iso) {
        if (!triangleParts(isoRectCorners(o.width, o.height, f), f.sfX, f.sfY, base, parts, error)) return std::nullopt;
      } else {
        platform::BodyPart p = base;
        // Runs from the origin rather than round it, matching the top-left anchor drawRectangle
        // sets.
        p.shape = flatten(box(0, 0, o.width * f.sfX, o.height * f.sfY));
        parts.push_back(std::move(p));
      }
      break;
  }
  // An outline with nothing to build on (a polygon of fewer than three corners, a flat ellipse)
  // gets no body rather than the platform's box of the object.
  if (parts.empty()) return std::nullopt;
  return out;
}

namespace {

// A shape's place and size in map pixels, and the size its display object has before scaling.
void levelBox(SpriteSetup& setup, double x, double y, double w, double h, double sourceW, double sourceH) {
  setup.levelPosX = x;
  setup.levelPosY = y;
  setup.levelWidth = w;
  setup.levelHeight = h;
  setup.sourceWidth = sourceW;
  setup.sourceHeight = sourceH;
}

// Width and height of the box around points; 0 for none.
Point spanOf(const std::vector<Point>& P) {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (std::size_t i = 0; i < P.size(); ++i) {
    // The first point sets both bounds instead of the initial zeros. Points at x 10 and 30 then
    // give a width of 20, not 30.
    x0 = i ? std::min(x0, P[i].x) : P[i].x;
    x1 = i ? std::max(x1, P[i].x) : P[i].x;
    y0 = i ? std::min(y0, P[i].y) : P[i].y;
    y1 = i ? std::max(y1, P[i].y) : P[i].y;
  }
  return {x1 - x0, y1 - y0};
}

// A line through the points in the object's line style, back to the first when `closed`; none for
// fewer than two points.
void outlineLine(const platform::GroupPtr& g, const std::vector<Point>& P, bool closed, const Style& st) {
  if (P.size() < 2) return;
  auto line = platform::newLine(g, P[0].x, P[0].y, P[1].x, P[1].y);
  for (std::size_t i = 2; i < P.size(); ++i) line->append(P[i].x, P[i].y);
  if (closed) line->append(P[0].x, P[0].y);
  line->stroke = st.line;
  line->strokeWidth = st.lineWidth;
}

// A tile object: its tile's image at the block size, placed by its centre. Null (with a line) for
// a gid of no tileset or a frame its tileset does not have.
platform::DisplayObjectPtr drawTileObject(const MapObject& o, int layer, const Frame& f,
                                          const platform::GroupPtr& parent, SpriteSetup& setup) {
  const State& s = state();
  auto t = objectTile(o);
  if (!t) {
    print("WARNING(drawObject): object " + objectName(o) + " shows a gid of no tileset.");
    return nullptr;
  }
  const MapTileset& ts = *s.map->tilesets[static_cast<std::size_t>(t->tileset) - 1];
  auto sheet = tilesetSheet(t->tileset);
  if (!sheet || !sheet->validFrame(t->frame())) {
    print("WARNING(drawObject): object " + objectName(o) + " shows a frame its tileset does not have.");
    return nullptr;
  }
  // Dereferences the block scales without a test; drawOne has already refused to draw when they
  // are unset.
  auto img = platform::newImageRect(parent, sheet, t->frame(), *s.blockScaleX * layerScaleX(layer),
                                    *s.blockScaleY * layerScaleY(layer));
  img->anchorX = img->anchorY = 0.5;
  setup.kind = "imageRect";
  if (f.iso) {
    setup.levelWidth = tileLevelWidth(o, ts) / f.m;
    setup.levelHeight = tileLevelHeight(o, ts) / f.m;
    setup.levelPosX = o.x - f.T / 2;
    setup.levelPosY = o.y - f.T / 2;
  } else {
    setup.levelWidth = tileLevelWidth(o, ts);
    setup.levelHeight = tileLevelHeight(o, ts);
    // An orthogonal tile object's position is its bottom-left corner, so the centre lies half a
    // width right and half a height up. A 32 by 32 tile at (64, 96) is centred at (80, 80). The
    // sizes must be set first, as these lines read them.
    setup.levelPosX = o.x + setup.levelWidth / 2;
    setup.levelPosY = o.y - setup.levelHeight / 2;
  }
  return img;
}

// An ellipse on an isometric map: the outline of its projected slices, upper edge then lower.
void drawIsoEllipse(const platform::GroupPtr& g, const MapObject& o, const Frame& f, const Style& st,
                    SpriteSetup& setup) {
  std::vector<Point> U, D;
  for (const auto& sl : ellipseSlices(o.width, o.height, o.height <= o.width ? 7 : 8, f.sfX, f.sfY))
    for (int j = 0; j < 4; ++j) {
      const Point p = sl[static_cast<std::size_t>(j)];
      // Keeps a point only if both x and y differ from the last one kept, which drops repeats
      // where neighbouring slices meet.
      if (U.empty() || (p.x != U.back().x && p.y != U.back().y)) U.push_back(p);
    }
  // Mirrors the upper edge across the middle of the ellipse. This has to happen before projection,
  // since the flip is vertical only in unprojected coordinates.
  for (const Point& p : U) D.push_back({p.x, o.height * f.sfY - p.y});
  auto proj = [&](std::vector<Point>& v) {
    for (Point& p : v) {
      p = isoProjectPoint(p.x, p.y);
      p.y += f.q;
      // Returns to native units after projecting, because drawOne scales the whole group
      // afterwards.
      p.x /= f.sfX;
      p.y /= f.sfX;
    }
  };
  proj(U);
  proj(D);
  // The upper edge, then the lower edge back from its second last point to its first.
  std::vector<Point> ring = U;
  if (U.size() >= 2)
    for (std::size_t i = D.size() >= 2 ? D.size() - 1 : 0; i-- > 0;) ring.push_back(D[i]);
  outlineLine(g, ring, false, st);
  levelBox(setup, o.x + f.T / 2, o.y + f.T / 2, o.width, o.height, o.width, o.height);
  setup.offsetY = -f.T / 2 * f.m;
}

// An ellipse: projected slices on isometric maps, else a circle, or for an oval a circle of its
// smaller side at its corner.
platform::DisplayObjectPtr drawEllipse(const MapObject& o, const Frame& f, const Style& st,
                                       const platform::GroupPtr& parent, SpriteSetup& setup) {
  auto g = platform::newGroup(parent);
  if (f.iso) {
    drawIsoEllipse(g, o, f, st, setup);
  } else if (o.width == o.height) {
    auto c = platform::newCircle(g, 0, 0, o.width / 2);
    c->anchorX = c->anchorY = 0.5;
    strokeAndFill(*c, st);
    levelBox(setup, o.x + o.width / 2, o.y + o.height / 2, o.width, o.height, o.width, o.height);
  } else {
    const double c = std::min(o.width, o.height);
    // The level size stays the oval's while the source size is the circle's. For a 60 by 40 oval
    // the circle has radius 20 at (20, 20), with source 40 by 40 and level 60 by 40.
    auto circle = platform::newCircle(g, c / 2, c / 2, c / 2);
    circle->anchorX = circle->anchorY = 0.5;
    strokeAndFill(*circle, st);
    levelBox(setup, o.x, o.y, o.width, o.height, c, c);
  }
  return g;
}

// A polygon (closed) or a polyline: a line through its points, projected on isometric maps.
platform::DisplayObjectPtr drawPointsObject(const MapObject& o, bool closed, const Frame& f, const Style& st,
                                            const platform::GroupPtr& parent, SpriteSetup& setup) {
  auto g = platform::newGroup(parent);
  const auto P = outlinePoints(closed ? *o.polygon : *o.polyline, f);
  outlineLine(g, P, closed, st);
  const Point span = spanOf(P);
  // The half tile added on isometric maps balances the half tile outlinePoints took off before
  // projecting. The size comes from the projected points, not from the object's width and height.
  levelBox(setup, o.x + (f.iso ? f.T / 2 : 0), o.y + (f.iso ? f.T / 2 : 0), span.x, span.y, span.x, span.y);
  return g;
}

// A rectangle: its projected corners joined on isometric maps, else a rectangle shape.
platform::DisplayObjectPtr drawRectangle(const MapObject& o, const Frame& f, const Style& st,
                                         const platform::GroupPtr& parent, SpriteSetup& setup) {
  auto g = platform::newGroup(parent);
  double w = o.width, h = o.height;
  if (f.iso) {
    const auto c = isoRectCorners(o.width, o.height, f);
    outlineLine(g, c, true, st);
    const Point span = spanOf(c);
    // On isometric maps the projected box replaces the object's own size, as the projection
    // changes both extents.
    w = span.x;
    h = span.y;
  } else {
    auto r = platform::newRect(g, 0, 0, o.width, o.height);
    r->anchorX = r->anchorY = 0;
    strokeAndFill(*r, st);
  }
  levelBox(setup, o.x + (f.iso ? f.T / 2 : 0), o.y + (f.iso ? f.T / 2 : 0), w, h, w, h);
  return g;
}

// The light an object's properties describe, given to its sprite; a bad light gets a line instead.
void addObjectLight(const MapObject& o, MapSprite& sprite) {
  // Needs a property table; drawOne calls this only after finding lightSource in it.
  const PropertyTable& p = *o.properties;
  auto src = lightList(p, "lightSource", 3), range = lightList(p, "lightRange", 3),
       falloff = lightList(p, "lightFalloff", 3);
  // Source, range and falloff are all required. The lists read further down are optional and may
  // stay empty.
  if (!src || !range || !falloff) {
    print("WARNING(drawObject): object " + objectName(o) + " has a bad light; no light.");
    return;
  }
  auto light = std::make_shared<Light>();
  light->source = *src;
  light->range = *range;
  light->falloff = *falloff;
  light->arc = lightList(p, "lightArc", 2);
  light->rays = lightList(p, "lightRays", 0);
  light->layerFalloff = lightList(p, "lightLayerFalloff", 3);
  light->levelFalloff = lightList(p, "lightLevelFalloff", 3);
  if (auto ll = p.number("lightLayer")) {
    // Layer numbers are 1-based whole numbers up to the layer count. With four layers, 0, 5 and
    // 2.5 are refused and the light is still added.
    if (*ll >= 1 && *ll <= static_cast<double>(state().map->layers.size()) && *ll == std::floor(*ll))
      light->layer = static_cast<int>(*ll);
    else
      print("WARNING(drawObject): object " + objectName(o) + " names no light layer " + platform::fmtNum(*ll) +
            "; its own layer is used.");
  }
  sprite.addLight(light);
}

// The draw event, for the names registered with addObjectDrawListener.
void announceDraw(const MapObjectPtr& objPtr, const platform::DisplayObjectPtr& display) {
  const State& s = state();
  const auto& drawNames = state().motion.objectDrawListeners;
  // The object's name doubles as the event name, so unnamed objects raise no event.
  const std::string& name = objPtr->name;
  if (!s.masterGroup || name.empty() || std::find(drawNames.begin(), drawNames.end(), name) == drawNames.end())
    return;
  platform::Event e(name);
  e.target = display.get();
  e.setObject("target", display);
  e.setAny("object", objPtr);
  s.masterGroup->dispatchEvent(e);
}

// Draws one object as a registered sprite with its body and light; `failed` when its outline
// cannot be cut into body parts.
platform::DisplayObjectPtr drawOne(const MapObjectPtr& objPtr, int layer, bool& failed) {
  State& s = state();
  failed = false;
  if (!objPtr) return nullptr;
  const MapObject& o = *objPtr;
  // The later steps dereference these scales and the map without testing again, so this check must
  // stay ahead of them.
  if (!s.map || !s.scaleFactorX || !s.scaleFactorY || !s.blockScaleX || !s.blockScaleY || !s.map->layer(layer)) {
    print("WARNING(drawObject): place the map with goto before drawing objects.");
    return nullptr;
  }
  const Frame f = frameNow();
  const Style st = readStyle(o);
  platform::GroupPtr parent = layerGroup(layer);
  if (!parent) parent = masterGroup();
  SpriteSetup setup;
  setup.layer = layer;
  setup.kind = "line";
  setup.name = o.name;
  platform::DisplayObjectPtr display;
  const ObjKind kind = kindOf(o);
  switch (kind) {
    case ObjKind::Tile:
      display = drawTileObject(o, layer, f, parent, setup);
      if (!display) return nullptr;
      break;
    case ObjKind::Ellipse: display = drawEllipse(o, f, st, parent, setup); break;
    case ObjKind::Polygon:
    case ObjKind::Polyline: display = drawPointsObject(o, kind == ObjKind::Polygon, f, st, parent, setup); break;
    case ObjKind::Rectangle: display = drawRectangle(o, f, st, parent, setup); break;
  }
  // Zero-sized outlines scale like the rest of the map, not by a division by zero.
  if (setup.sourceWidth && *setup.sourceWidth <= 0) setup.sourceWidth = setup.levelWidth = 0;
  if (setup.sourceHeight && *setup.sourceHeight <= 0) setup.sourceHeight = setup.levelHeight = 0;
  // Tile images were created at the block size with the layer scale included, so scaling them here
  // would apply it twice.
  if (kind != ObjKind::Tile) {
    display->xScale = f.sfX * layerScaleX(layer);
    display->yScale = f.sfY * layerScaleY(layer);
  }

  MapSpritePtr sprite = addSprite(display, setup);
  if (!sprite) {
    // The display object is already in its parent group, so it is taken out again when
    // registration is refused.
    display->removeSelf();
    return nullptr;
  }
  state().view.tempObjects.push_back(display);
  // Placement within the layer group (isometric tile objects keep what addSprite gave them).
  if (!(f.iso && kind == ObjKind::Tile)) {
    // Sprite positions do not include the layer group's offset, so it is added here, after
    // addSprite has filled in sX and sY.
    const DisplayGroupData& gd = groupData(layer);
    display->x = sprite->sX + gd.sX;
    display->y = sprite->sY + gd.sY;
  }
  std::string error;
  auto body = objectBody(o, layer, &error);
  // Tests the text rather than the body, since a missing body is the normal case for objects
  // without physics.
  if (!error.empty()) {
    print("ERROR: " + error);
    failed = true;
    return nullptr;
  }
  if (body) platform::physics().addBody(display, body->def);
  if (s.enableLighting && o.properties && o.properties->has("lightSource")) addObjectLight(o, *sprite);
  // Comes last so that listeners receive the object placed, with its body and light already
  // attached.
  announceDraw(objPtr, display);
  return display;
}

}  // namespace

// Drops the failure flag: a null result stands for any reason the object was not drawn.
platform::DisplayObjectPtr drawMapObject(const MapObjectPtr& object, int layer) {
  bool failed = false;
  return drawOne(object, layer, failed);
}

namespace {

// A null object means that nothing was found; layer then stays 0, which is not a valid layer
// number.
struct Found {
  MapObjectPtr object;
  int layer = 0;
};

// Visits drawable objects in layer order, then in list order within a layer. The callback returns
// true to go on and false to end the whole walk, not just the current layer.
template <class Fn>
void forEachDrawable(Fn&& fn) {
  const State& s = state();
  if (!s.map) return;
  const int n = static_cast<int>(s.map->layers.size());
  for (int i = 1; i <= n; ++i) {
    auto l = s.map->layer(i);
    if (!l || !isObjectLayer(*l) || !l->objects) continue;
    // A copy: a draw listener may add or remove objects.
    const std::vector<MapObjectPtr> objs = *l->objects;
    for (const auto& o : objs)
      if (o && isDrawable(*o) && !fn(o, i)) return;
  }
}

// With duplicate names the lowest-numbered layer wins. A matching object that is not drawable is
// passed over, so a later drawable one of the same name can be found.
Found firstNamed(std::string_view name) {
  Found f;
  forEachDrawable([&](const MapObjectPtr& o, int layer) {
    if (o->name != name) return true;
    f = {o, layer};
    return false;
  });
  return f;
}

}  // namespace

platform::DisplayObjectPtr drawObject(std::string_view name) {
  Found f = firstNamed(name);
  return f.object ? drawMapObject(f.object, f.layer) : nullptr;
}

// Removes all sprites that carry the name but draws only the first matching object, so of several
// objects sharing a name just one comes back.
platform::DisplayObjectPtr redrawObject(std::string_view name) {
  for (const auto& sp : getSprites(SpriteFilter{.name = std::string(name)})) removeSprite(sp);
  return drawObject(name);
}

std::vector<platform::DisplayObjectPtr> drawObjects() {
  std::vector<platform::DisplayObjectPtr> out;
  forEachDrawable([&](const MapObjectPtr& o, int layer) {
    bool failed = false;
    // Objects that give no display object for other reasons, such as a tile with a bad gid, are
    // left out and the walk goes on. Those drawn before a failure are still returned.
    if (auto d = drawOne(o, layer, failed)) out.push_back(std::move(d));
    // An outline that cannot be cut into parts ends the call, as it ends drawObject.
    return !failed;
  });
  return out;
}

}  // namespace tessel
