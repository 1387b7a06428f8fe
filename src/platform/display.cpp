/*
 * Keeps the tree of things on screen and the geometry that places them. The factories build an
 * object, put it in a group or on the stage and return it already in the tree. A group owns its
 * children through shared pointers, while a child knows its parent by a plain pointer, cleared
 * when it leaves or the group dies. Places are found by multiplying transforms up to the root,
 * extents by boxing moved corners. Removal marks the whole subtree, which silences its events,
 * pauses its sprites and gives up the input focus.
 */
#include "platform/display.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

#include "platform/console.hpp"
#include "platform/internal.hpp"

namespace platform {

const std::string& ObjectName::str() const {
  static const std::string none;
  return text_ ? *text_ : none;
}

void ObjectName::assign(std::string_view text) {
  if (text.empty()) {
    text_.reset();
  } else if (text_) {
    text_->assign(text);
  } else {
    text_ = std::make_unique<std::string>(text);
  }
}

std::string operator+(std::string_view a, const ObjectName& b) {
  std::string out(a);
  return out += b.str();
}
std::string operator+(const ObjectName& a, std::string_view b) { return a.str() + std::string(b); }
std::ostream& operator<<(std::ostream& out, const ObjectName& n) { return out << n.str(); }

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Group: return "group";
    case Kind::Image: return "image";
    case Kind::Rect: return "rect";
    case Kind::RoundedRect: return "roundedRect";
    case Kind::Circle: return "circle";
    case Kind::Line: return "line";
    case Kind::Polygon: return "polygon";
    case Kind::Text: return "text";
    case Kind::Sprite: return "sprite";
  }
  return "?";
}

// ---- Geometry ---------------------------------------------------------------------------------

void Bounds::add(double px, double py) {
  // The first point sets all four edges: a box begun at (5, 5) spans 5 to 5, where stretching it
  // from zeros would take in the origin.
  if (empty) {
    xMin = xMax = px;
    yMin = yMax = py;
    empty = false;
    return;
  }
  xMin = std::min(xMin, px);
  xMax = std::max(xMax, px);
  yMin = std::min(yMin, py);
  yMax = std::max(yMax, py);
}

void Bounds::add(const Bounds& o) {
  if (o.empty) return;
  add(o.xMin, o.yMin);
  add(o.xMax, o.yMax);
}

// A transform flattened to nothing, such as xScale 0, has no inverse and yields a default Affine.
// A caller that must tell the two apart tests the determinant first, as hits() in the input code
// does.
Affine Affine::inverse() const {
  double det = a * d - b * c;
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return {};
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

namespace {
// The result is the upright box around the four moved corners, so it can exceed the shape: a 10 by
// 10 square turned 45 degrees gives about 14.1 by 14.1.
Bounds transformBox(const Affine& m, const Bounds& b) {
  Bounds out;
  if (b.empty) return out;
  Point p[4] = {m.apply(b.xMin, b.yMin), m.apply(b.xMax, b.yMin), m.apply(b.xMax, b.yMax), m.apply(b.xMin, b.yMax)};
  for (const Point& q : p) out.add(q.x, q.y);
  return out;
}

// The module's state: the stage and the anchor new objects take. It lives to the end of the
// program, so objects held past the platform's end still find their stage.
struct State {
  GroupPtr stage;  // made at first use: a group's constructor reads this state
  Point defaultAnchor{0, 0};
};

State& state() {
  static auto* s = new State;
  return *s;
}

}  // namespace

void setDefaultAnchor(double ax, double ay) {
  state().defaultAnchor = {std::isfinite(ax) ? ax : 0, std::isfinite(ay) ? ay : 0};
}
Point defaultAnchor() { return state().defaultAnchor; }

// ---- DisplayObject ----------------------------------------------------------------------------

DisplayObject::DisplayObject(Kind k)
    : anchorX(state().defaultAnchor.x), anchorY(state().defaultAnchor.y), kind_(k) {}

DisplayObject::~DisplayObject() = default;

Affine DisplayObject::composedTransform() const {
  double rad = rotation * std::numbers::pi / 180.0;
  double cs = std::cos(rad), sn = std::sin(rad);
  if (rotation == 0) cs = 1, sn = 0;
  Affine m{cs * xScale, sn * xScale, -sn * yScale, cs * yScale, x, y};
  if (kind_ == Kind::Group) {
    const auto& g = static_cast<const Group&>(*this);
    const double px = std::isfinite(g.referenceX) ? g.referenceX : 0;
    const double py = std::isfinite(g.referenceY) ? g.referenceY : 0;
    // Shifts the group so that scaling and turning leave its reference point in place. With x 100,
    // referenceX 10, xScale 2 and no rotation, tx becomes 100 + 10 - 20 = 90, and local 10 lands
    // at 20 + 90 = 110, as it does at scale 1.
    m.tx += px - (m.a * px + m.c * py);
    m.ty += py - (m.b * px + m.d * py);
  }
  return m;
}

Affine DisplayObject::contentTransform() const {
  Affine m = localTransform();
  // Each ancestor multiplies from the left, so the object's own transform applies first and the
  // root's last.
  for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

Point DisplayObject::localToContent(double lx, double ly) const { return contentTransform().apply(lx, ly); }

Point DisplayObject::contentToLocal(double cx, double cy) const {
  return contentTransform().inverse().apply(cx, cy);
}

// The anchor is the fraction of the size on the low side of the origin: width 100 spans -50 to 50
// at anchorX 0.5 and 0 to 100 at anchorX 0.
Bounds DisplayObject::localBounds() const {
  Bounds b;
  double w = width(), h = height();
  b.add(-anchorX * w, -anchorY * h);
  b.add((1 - anchorX) * w, (1 - anchorY) * h);
  return b;
}

Bounds DisplayObject::contentBounds() const { return transformBox(contentTransform(), localBounds()); }

bool DisplayObject::isOnStage() const {
  const DisplayObject* p = this;
  while (p->parent_) p = p->parent_;
  return p == stage().get();
}

void DisplayObject::removeSelf() {
  if (this == stage().get()) {
    print("WARNING: the stage cannot be removed");
    return;
  }
  // A child of a removed group is marked removed but still has a parent, so it goes on to be
  // detached; only an object already outside every group stops here.
  if (removed_ && !parent_) return;
  auto keep = weak_from_this().lock();  // the parent may hold the last reference
  if (parent_) parent_->detach(this);
  markRemoved();
}

// Marks the whole subtree, parents first. removalCount_ rises only when the flag changes, so
// marking an already removed object again does not count as another removal.
void DisplayObject::markRemoved() {
  if (!removed_) {
    removed_ = true;
    ++removalCount_;
  }
  inputObjectGone(this);
  if (kind_ == Kind::Sprite) static_cast<Sprite*>(this)->pause();
  if (kind_ == Kind::Group)
    for (auto& c : static_cast<Group*>(this)->children_) c->markRemoved();
}

// Takes the removed state from the parent: a child put in a removed group counts as removed, and
// revives when that group is inserted into a live one. Sprites paused on the way out are not
// restarted here.
void DisplayObject::markInserted() {
  bool r = parent_ ? parent_->removed_ : true;
  if (r) {
    markRemoved();
    return;
  }
  removed_ = false;
  if (kind_ == Kind::Group)
    for (auto& c : static_cast<Group*>(this)->children_) c->markInserted();
}

void DisplayObject::toFront() {
  if (!parent_) return;
  auto self = shared_from_this();
  parent_->insert(self);
}

void DisplayObject::toBack() {
  if (!parent_) return;
  auto self = shared_from_this();
  parent_->insert(0, self);
}

// A removed object hears nothing. A target already set is kept, so a sender that reuses one event
// must set it anew for each object.
bool DisplayObject::dispatchEvent(Event& e) {
  if (removed_) return false;
  auto keep = weak_from_this().lock();  // a listener may drop the last reference
  if (!e.target) e.target = this;
  return dispatchToListeners(e);
}

// An object with no touch listener left would hold the focus and take touches unheard, so losing
// the last one gives the focus up.
void DisplayObject::listenerRemoved(std::string_view name) {
  if (name == "touch" && !hasEventListener("touch")) inputObjectGone(this);
}

// ---- Group ------------------------------------------------------------------------------------

Group::Group() : DisplayObject(Kind::Group) {}

// Children may outlive the group through other owners, and their plain parent pointer would then
// lead to freed memory.
Group::~Group() {
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(const DisplayObjectPtr& child) { insert(numChildren(), child); }

void Group::insert(int index, const DisplayObjectPtr& child) {
  if (!child) {
    print("WARNING: insert of a null display object ignored");
    return;
  }
  // Climbs from this group to the root. Inserting a child met on the way would close a loop that
  // the walks along parent_ could never leave.
  for (const DisplayObject* p = this; p; p = p->parent_)
    if (p == child.get()) {
      print("WARNING: a group cannot be inserted into itself or its own children");
      return;
    }
  if (child->parent_ == this && index >= numChildren() - 1 && !children_.empty() && children_.back() == child)
    return;  // already on top: depth re-sorts insert the same child every frame
  DisplayObjectPtr keep = child;
  // The child leaves its old group before the index is clamped, so the index counts the list
  // without it: from A B C D, insert(2, A) gives B C A D. detach does not mark it removed, so a
  // move between live groups keeps the focus and does not pause sprites.
  if (child->parent_) child->parent_->detach(child.get());
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, keep);
  keep->parent_ = this;
  keep->markInserted();
}

DisplayObjectPtr Group::child(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int Group::indexOf(const DisplayObject* c) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == c) return static_cast<int>(i);
  return -1;
}

void Group::remove(int index) {
  if (auto c = child(index)) c->removeSelf();
}

void Group::remove(const DisplayObjectPtr& c) {
  if (c && c->parent_ == this) c->removeSelf();
}

// Splits the children in one pass and keeps their order: of A B C D with B chosen, C moves to slot
// 1, D to slot 2 and the list is cut to 3. Some slots are empty meanwhile, so the predicate must
// leave this group's children alone.
void Group::removeChildren(const std::function<bool(const DisplayObject&)>& which) {
  std::vector<DisplayObjectPtr> gone;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (which(*children_[i])) gone.push_back(std::move(children_[i]));
    else if (kept++ != i) children_[kept - 1] = std::move(children_[i]);
  }
  children_.resize(kept);
  // Marked after all have left, as removeSelf marks after the detach.
  for (const auto& c : gone) {
    c->parent_ = nullptr;
    c->markRemoved();
  }
}

// Only unlinks; the caller then marks the removal or inserts the object elsewhere. The erase drops
// the group's reference before c is written to, so the caller must hold one of its own.
void Group::detach(DisplayObject* c) {
  int i = indexOf(c);
  if (i >= 0) children_.erase(children_.begin() + i);
  c->parent_ = nullptr;
}

// Joins the children's boxes in this group's coordinates, hidden children included. A group
// without children gives an empty box, which adds nothing to its parent's.
Bounds Group::localBounds() const {
  Bounds b;
  for (const auto& c : children_) b.add(transformBox(c->localTransform(), c->localBounds()));
  return b;
}

// ---- Stage ------------------------------------------------------------------------------------

const GroupPtr& stage() {
  State& s = state();
  if (!s.stage) s.stage = std::make_shared<Group>();
  return s.stage;
}

void resetStage() {
  const GroupPtr& s = stage();
  while (s->numChildren() > 0) s->child(s->numChildren() - 1)->removeSelf();
  s->removeAllEventListeners();
  s->x = s->y = 0;
  s->xScale = s->yScale = 1;
  s->rotation = 0;
  s->referenceX = s->referenceY = 0;
  s->alpha = 1;
  s->visible = true;
  resetInput();
}

// Visits a group before its children. The list is copied after fn has seen the group, so children
// fn adds to it then are visited, and one removed later in the walk still is, kept alive by the
// copy.
void forEachObject(const DisplayObject& root, const std::function<void(DisplayObject&)>& fn) {
  auto& self = const_cast<DisplayObject&>(root);
  fn(self);
  if (root.kind() == Kind::Group) {
    auto children = static_cast<const Group&>(root).children();  // fn may change the tree
    for (auto& c : children) forEachObject(*c, fn);
  }
}

// ---- Shapes -----------------------------------------------------------------------------------

Circle::Circle(double r) : DisplayObject(Kind::Circle) { setWidth(2 * r); }

// Points are kept relative to the first, and newLine places the object there: a line from (10, 20)
// to (30, 25) sits at (10, 20) with points (0, 0) and (20, 5).
Line::Line(double x1, double y1, double x2, double y2) : DisplayObject(Kind::Line), start_{x1, y1} {
  points_.push_back({0, 0});
  points_.push_back({x2 - x1, y2 - y1});
  strokeWidth = 1;
}

void Line::append(double px, double py) { points_.push_back({px - start_.x, py - start_.y}); }

Bounds Line::localBounds() const {
  Bounds b;
  for (const Point& p : points_) b.add(p.x, p.y);
  return b;
}

Polygon::Polygon(std::vector<Point> vertices, bool isClosed) : DisplayObject(Kind::Polygon), closed(isClosed) {
  setVertices(std::move(vertices));
}

// Drops vertices with a NaN or infinite coordinate, which would spoil the bounds and the
// triangles, and makes the next triangles() call compute afresh.
void Polygon::setVertices(std::vector<Point> vertices) {
  std::erase_if(vertices, [](const Point& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
  vertices_ = std::move(vertices);
  trianglesValid_ = false;
}

Bounds Polygon::localBounds() const {
  Bounds b;
  for (const Point& p : vertices_) b.add(p.x, p.y);
  return b;
}

namespace {
// Twice the signed area of the triangle o, a, b: 1 for (0, 0), (1, 0), (0, 1), -1 with a and b
// swapped, 0 when all three lie on one line.
double cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
bool inTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
  double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}
}  // namespace

// Returns vertex indices, three to a triangle, computed on first use and kept until setVertices.
// Fewer than three vertices give an empty list.
const std::vector<int>& Polygon::triangles() const {
  if (trianglesValid_) return triangles_;
  trianglesValid_ = true;
  triangles_.clear();
  const int n = static_cast<int>(vertices_.size());
  if (n < 3) return triangles_;
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const Point &p = vertices_[i], &q = vertices_[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  std::vector<int> idx(n);
  // Orders the outline so that its area counts as positive; a corner that bulges outward then has
  // a positive cross product, whichever way the vertices were given.
  for (int i = 0; i < n; ++i) idx[i] = area >= 0 ? i : n - 1 - i;
  // Ear clipping; a guard ends it on self-intersecting outlines.
  int guard = 2 * n;
  while (idx.size() > 2 && guard-- > 0) {
    bool clipped = false;
    const int m = static_cast<int>(idx.size());
    for (int i = 0; i < m; ++i) {
      int ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
      const Point &a = vertices_[ia], &b = vertices_[ib], &c = vertices_[ic];
      // Hollow and straight corners cannot be cut off. For the square (0, 0), (10, 0), (10, 10),
      // (0, 10) the first ear is 3, 0, 1, and the remaining three vertices give 3, 1, 2.
      if (cross(a, b, c) <= 0) continue;
      bool inside = false;
      for (int j : idx)
        if (j != ia && j != ib && j != ic && inTriangle(vertices_[j], a, b, c)) {
          inside = true;
          break;
        }
      if (inside) continue;
      triangles_.insert(triangles_.end(), {ia, ib, ic});
      idx.erase(idx.begin() + i);
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  return triangles_;
}

// ---- Factories --------------------------------------------------------------------------------

namespace {
// Puts a new object in its parent, or on the stage when the parent is null, and reads a NaN or
// infinite coordinate as 0.
template <class T>
std::shared_ptr<T> place(const GroupPtr& parent, std::shared_ptr<T> obj, double x, double y) {
  obj->x = std::isfinite(x) ? x : 0;
  obj->y = std::isfinite(y) ? y : 0;
  (parent ? parent : stage())->insert(obj);
  return obj;
}
}  // namespace

GroupPtr newGroup(const GroupPtr& parent) { return place(parent, std::make_shared<Group>(), 0, 0); }

RectPtr newRect(const GroupPtr& parent, double x, double y, double w, double h) {
  return place(parent, std::make_shared<Rect>(w, h), x, y);
}

RoundedRectPtr newRoundedRect(const GroupPtr& parent, double x, double y, double w, double h, double radius) {
  return place(parent, std::make_shared<RoundedRect>(w, h, radius > 0 ? radius : 0), x, y);
}

CirclePtr newCircle(const GroupPtr& parent, double x, double y, double radius) {
  return place(parent, std::make_shared<Circle>(radius), x, y);
}

LinePtr newLine(const GroupPtr& parent, double x1, double y1, double x2, double y2) {
  return place(parent, std::make_shared<Line>(x1, y1, x2, y2), x1, y1);
}

PolygonPtr newPolygon(const GroupPtr& parent, double x, double y, std::vector<Point> vertices, bool closed) {
  return place(parent, std::make_shared<Polygon>(std::move(vertices), closed), x, y);
}

TextPtr newText(const GroupPtr& parent, std::string_view text, double x, double y, std::string_view face, double size) {
  return place(parent, std::make_shared<Text>(std::string(text), std::string(face), size, 0, 0), x, y);
}

TextPtr newTextBox(const GroupPtr& parent, std::string_view text, double x, double y, double boxWidth, double boxHeight,
                   std::string_view face, double size) {
  return place(parent,
               std::make_shared<Text>(std::string(text), std::string(face), size, boxWidth > 0 ? boxWidth : 0,
                                      boxHeight > 0 ? boxHeight : 0),
               x, y);
}

SpritePtr newSprite(const GroupPtr& parent, const ImageSheetPtr& sheet, std::vector<Sequence> sequences) {
  return place(parent, std::make_shared<Sprite>(sheet, std::move(sequences)), 0, 0);
}

ImagePtr newImage(const GroupPtr& parent, std::string_view path, double x, double y) {
  auto tex = loadTexture(path);
  double w = tex ? tex->w : 0, h = tex ? tex->h : 0;
  return place(parent, std::make_shared<Image>(tex, FrameRect{0, 0, w, h}, w, h), x, y);
}

ImagePtr newImageRect(const GroupPtr& parent, std::string_view path, double w, double h) {
  auto tex = loadTexture(path);
  FrameRect src{0, 0, tex ? double(tex->w) : 0, tex ? double(tex->h) : 0};
  return place(parent, std::make_shared<Image>(tex, src, w, h), 0, 0);
}

// A missing sheet or a frame outside it is reported and gives an image without a texture at the
// size asked for, so the caller gets an object in every case.
ImagePtr newImageRect(const GroupPtr& parent, const ImageSheetPtr& sheet, int frame, double w, double h) {
  if (!sheet) {
    print("ERROR: image rect from a missing image sheet");
    return place(parent, std::make_shared<Image>(nullptr, FrameRect{}, w, h), 0, 0);
  }
  if (!sheet->validFrame(frame)) {
    print("ERROR: frame " + fmtNum(frame) + " is outside the image sheet \"" + sheet->path() + "\" (" +
          fmtNum(sheet->frameCount()) + " frames)");
    return place(parent, std::make_shared<Image>(nullptr, FrameRect{}, w, h), 0, 0);
  }
  return place(parent, std::make_shared<Image>(sheet->texture(), sheet->pixelFrame(frame), w, h), 0, 0);
}

Point imageSize(std::string_view path) {
  auto tex = loadTexture(path);
  return tex ? Point{double(tex->w), double(tex->h)} : Point{0, 0};
}

// ---- Image ------------------------------------------------------------------------------------

Image::Image(std::shared_ptr<Texture> tex, FrameRect src, double w, double h)
    : BoxObject(Kind::Image, w, h), texture_(std::move(tex)), src_(src) {}

// Unlike newImageRect, a bad frame leaves the present picture in place. A good one changes the
// texture and source area but not the width and height.
void Image::setFrame(const ImageSheetPtr& sheet, int frame) {
  if (!sheet || !sheet->validFrame(frame)) {
    print("ERROR: frame " + fmtNum(frame) + " is outside the image sheet");
    return;
  }
  texture_ = sheet->texture();
  src_ = sheet->pixelFrame(frame);
}

const std::string& Image::path() const {
  static const std::string none;
  return texture_ ? texture_->path : none;
}

}  // namespace platform
