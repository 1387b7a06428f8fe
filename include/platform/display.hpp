// The display tree: the stage, groups and the drawable kinds.
//
// Transform of every object into its parent:
//   parent = (x, y) + R(rotation) * diag(xScale, yScale) * local
// with rotation in degrees clockwise (y down). A group scales and rotates about its reference
// point p instead (a point of its own coordinates, (0, 0) by default):
//   parent = (x, y) + p + R * S * (local - p)
// so at scale 1 and no rotation the point changes nothing. An object's own box spans
// [-anchorX*w, (1-anchorX)*w] x [-anchorY*h, (1-anchorY)*h] in local coordinates, so (x, y) is
// where its anchor sits. Groups, lines and polygons ignore anchors: their local origin is (x, y).
//
// Ownership: objects are shared. insert() re-parents. removeSelf() detaches the object and marks
// it (and everything under it) removed: it gets no events, sprites stop, bound tweens and delayed
// calls end without firing. Inserting it again brings it back.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour.hpp"
#include "platform/event.hpp"
#include "platform/sheet.hpp"

namespace platform {

class Group;
struct Texture;

// What a display object is; fixed when it is made.
enum class Kind { Group, Image, Rect, RoundedRect, Circle, Line, Polygon, Text, Sprite };
// The kind's name in lower camel case ("roundedRect"); "?" for a value outside the enum.
const char* kindName(Kind k);

// A point or a size, in the units of the coordinates it belongs to (content units mostly).
struct Point {
  double x = 0, y = 0;
};

// An axis-aligned box, empty until a point is added; add() grows it to hold the point or box.
struct Bounds {
  // Edges in the units of the coordinates the box belongs to; meaningless while empty.
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool empty = true;
  // Extent along each axis; 0 while empty.
  double width() const { return empty ? 0 : xMax - xMin; }
  double height() const { return empty ? 0 : yMax - yMin; }
  // Grows the box to hold the point, or the other box (an empty one adds nothing).
  void add(double x, double y);
  void add(const Bounds& b);
  // Edges count as inside; nothing is inside an empty box.
  bool contains(double x, double y) const { return !empty && x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

// 2x3 affine matrix: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }  // the image of a point
  // This after r; inline, as the frame's walk composes one per drawn object.
  Affine operator*(const Affine& r) const {
    return {a * r.a + c * r.b, b * r.a + d * r.b, a * r.c + c * r.d, b * r.c + d * r.d,
            a * r.tx + c * r.ty + tx, b * r.tx + d * r.ty + ty};
  }
  Affine inverse() const;                   // identity when singular
};

// An object's name, used as a string is. Most objects have none, and an empty name is one null
// pointer: the objects of a long list stay small for the frame's walk.
class ObjectName {
 public:
  // Copies and moves as the string does; the empty name holds no memory.
  ObjectName() = default;
  ObjectName(std::string_view text) { assign(text); }  // text converts, as it does to a string
  ObjectName(const ObjectName& other) { assign(other.str()); }
  ObjectName(ObjectName&&) noexcept = default;
  ObjectName& operator=(const ObjectName& other) {
    if (this != &other) assign(other.str());
    return *this;
  }
  ObjectName& operator=(ObjectName&&) noexcept = default;
  ObjectName& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  // The text; one shared empty string when there is none.
  const std::string& str() const;
  operator const std::string&() const { return str(); }
  bool empty() const { return !text_; }  // no name set
  friend bool operator==(const ObjectName& a, const ObjectName& b) { return a.str() == b.str(); }
  friend bool operator==(const ObjectName& a, std::string_view b) { return std::string_view(a.str()) == b; }
  friend std::string operator+(std::string_view a, const ObjectName& b);
  friend std::string operator+(const ObjectName& a, std::string_view b);
  friend std::ostream& operator<<(std::ostream& out, const ObjectName& n);

 private:
  void assign(std::string_view text);
  std::unique_ptr<std::string> text_;
};

// Every object of the display tree: position, scale, rotation (degrees), anchor, alpha, colours
// and visibility, with its events. Sizes and positions are in its parent's units.
class DisplayObject : public EventTarget, public std::enable_shared_from_this<DisplayObject> {
 public:
  ~DisplayObject() override;  // when the last holder lets go; a parent holds its children
  Kind kind() const { return kind_; }  // fixed at creation

  // A frame's walk reads every object on screen: what it reads comes first, and the fields are in
  // an order that leaves no padding, so the objects of a long list lie close together.
  // Where the anchor sits, in the parent's units.
  double x = 0, y = 0;
  double anchorX = 0, anchorY = 0;  // taken from the default anchor at creation
  double xScale = 1, yScale = 1;  // factors along the local axes; negative mirrors
  double rotation = 0;              // degrees clockwise
  double alpha = 1;                 // multiplied down the tree, clamped to 0..1 when drawn
  Color fill = kWhite;              // shape fill; tint of images, sprites and texts
  Color stroke = kWhite;  // outline colour of shapes, drawn when strokeWidth is above 0
  bool visible = true;  // hidden: not drawn, touched only when hitTestable
  bool hitTestable = false;         // gets touches even when invisible

 private:
  bool removed_ = false;
  Kind kind_;

 public:
  double strokeWidth = 0;           // 0: no stroke
  ObjectName name;                  // free for callers (debugging, finding)

  // Local size before scaling. Negative sizes clamp to 0.
  virtual double width() const { return 0; }
  virtual double height() const { return 0; }
  virtual void setWidth(double) {}
  virtual void setHeight(double) {}

  Group* parent() const { return parent_; }  // nullptr for the stage and detached objects
  bool removed() const { return removed_; }  // since removeSelf, until inserted again
  // True when the parent chain reaches the stage.
  bool isOnStage() const;
  // Detaches the object and marks it and everything under it removed; the stage stays, with a line.
  void removeSelf();
  // On top of, or below, its siblings; nothing without a parent.
  void toFront();
  void toBack();

  // The transform into the parent, and into content coordinates.
  Affine localTransform() const {
    // Most objects are unrotated leaves: no cosine and sine for them, in every frame's walk.
    // Groups take the whole path for their reference point.
    if (rotation == 0 && kind_ != Kind::Group) return {xScale, 0, 0, yScale, x, y};
    return composedTransform();
  }
  Affine contentTransform() const;  // local to content units
  // localTransform's full path, rotation and reference point included.
  Affine composedTransform() const;
  // Local units to content units and back; through a transform that scales to nothing, the way
  // back gives the point unchanged.
  Point localToContent(double lx, double ly) const;
  Point contentToLocal(double cx, double cy) const;
  // The object's box (a group: its children's) in local coordinates, before its own transform.
  virtual Bounds localBounds() const;
  // The box as drawn, in content coordinates.
  Bounds contentBounds() const;

  bool dispatchEvent(Event& e) override;  // nothing for a removed object
  std::uint64_t removalCount() const { return removalCount_; }  // removals so far

 protected:
  explicit DisplayObject(Kind k);
  void listenerRemoved(std::string_view name) override;

 private:
  friend class Group;
  void markRemoved();
  void markInserted();
  Group* parent_ = nullptr;
  std::uint64_t removalCount_ = 0;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

// An object holding others, drawn in order (the last on top); its size is its children's bounds.
class Group : public DisplayObject {
 public:
  // An empty group at (0, 0), reference point (0, 0).
  Group();
  ~Group() override;  // children left are detached
  // Inserts on top, or at a 0-based index (clamped). The child leaves its old parent first.
  void insert(const DisplayObjectPtr& child);
  void insert(int index, const DisplayObjectPtr& child);
  int numChildren() const { return static_cast<int>(children_.size()); }  // direct children only
  DisplayObjectPtr child(int index) const;  // nullptr outside
  int indexOf(const DisplayObject* child) const;  // -1 when not a child
  void remove(int index);  // removeSelf of that child
  void remove(const DisplayObjectPtr& child);  // nothing when it is not this group's child
  // Removes the children `which` picks, each as its removeSelf does, in one pass over the
  // children: removing many children one by one costs a search and an erase each.
  void removeChildren(const std::function<bool(const DisplayObject&)>& which);
  const std::vector<DisplayObjectPtr>& children() const { return children_; }  // in drawing order, bottom first

  // The children's bounds in local units, their own transforms applied; 0 with no children.
  double width() const override { return localBounds().width(); }
  double height() const override { return localBounds().height(); }
  Bounds localBounds() const override;

  // The point the group scales and rotates about, in its own coordinates.
  double referenceX = 0, referenceY = 0;

  // When set, children are drawn and touched only inside this box of the group's own
  // coordinates (its screen-aligned bounding box when the group is rotated).
  std::optional<Bounds> clip;

 private:
  friend class DisplayObject;
  void detach(DisplayObject* child);
  std::vector<DisplayObjectPtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

// A sized box kind: images, rectangles.
class BoxObject : public DisplayObject {
 public:
  // Size in local units; negative sizes clamp to 0.
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setWidth(double w) override { w_ = w > 0 ? w : 0; }
  void setHeight(double h) override { h_ = h > 0 ? h : 0; }

 protected:
  BoxObject(Kind k, double w, double h) : DisplayObject(k) { setWidth(w); setHeight(h); }
  double w_ = 0, h_ = 0;
};

// A rectangle of a texture (its source rectangle, in texture pixels) stretched over the box; without
// a texture it draws nothing.
class Image : public BoxObject {
 public:
  // `src` in texture pixels, stretched over w x h; a null texture draws nothing.
  Image(std::shared_ptr<Texture> tex, FrameRect src, double w, double h);
  // Shows another frame of a sheet (pooled tiles); size stays.
  void setFrame(const ImageSheetPtr& sheet, int frame);
  const std::shared_ptr<Texture>& texture() const { return texture_; }  // null when the file or frame was missing
  const FrameRect& sourceRect() const { return src_; }  // pixels
  const std::string& path() const;  // file of the texture; empty without one

 private:
  std::shared_ptr<Texture> texture_;
  FrameRect src_;
};

// A filled, optionally stroked rectangle.
class Rect : public BoxObject {
 public:
  Rect(double w, double h) : BoxObject(Kind::Rect, w, h) {}  // size in local units
};

// A rectangle whose corners are quarter circles of `radius` (clamped to half the shorter side).
class RoundedRect : public BoxObject {
 public:
  // Local units; a radius not above 0 draws square corners.
  RoundedRect(double w, double h, double radius) : BoxObject(Kind::RoundedRect, w, h), radius(radius) {}
  double radius = 0;  // clamped to 0..half the shorter side when drawn
};

// A circle of `radius` about the centre of its box; a radius not above 0 draws nothing.
class Circle : public DisplayObject {
 public:
  explicit Circle(double r);  // a radius not above 0 draws nothing
  double radius = 0;
  // The box is the diameter; setting either side sets the radius to half of it, 0 when not above 0.
  double width() const override { return radius > 0 ? 2 * radius : 0; }
  double height() const override { return width(); }
  void setWidth(double w) override { radius = w > 0 ? w / 2 : 0; }
  void setHeight(double h) override { setWidth(h); }
};

// A polyline in local coordinates, drawn with the stroke colour and strokeWidth (default 1).
class Line : public DisplayObject {
 public:
  // A segment from (x1, y1) to (x2, y2); stroke width 1.
  Line(double x1, double y1, double x2, double y2);
  // Points are given in the coordinates of the creation call (its first point is the origin).
  void append(double px, double py);
  const std::vector<Point>& points() const { return points_; }  // from the first point, the local origin
  // The points' box in local units; it may start left of or above the origin.
  Bounds localBounds() const override;
  double width() const override { return localBounds().width(); }
  double height() const override { return localBounds().height(); }

 private:
  Point start_;
  std::vector<Point> points_;  // relative to start_
};

// A filled polygon (any simple outline) with an optional stroke; closed or open outline.
class Polygon : public DisplayObject {
 public:
  Polygon(std::vector<Point> vertices, bool closed);  // local units; non-finite vertices are dropped
  bool closed = true;  // false: an open outline, stroked and not filled
  void setVertices(std::vector<Point> vertices);  // vertices that are not numbers are dropped
  const std::vector<Point>& vertices() const { return vertices_; }  // local units, numbers only
  // Triangle indices of the fill (ear clipping), kept until the vertices change.
  const std::vector<int>& triangles() const;
  // The vertices' box in local units.
  Bounds localBounds() const override;
  double width() const override { return localBounds().width(); }
  double height() const override { return localBounds().height(); }

 private:
  std::vector<Point> vertices_;
  mutable std::vector<int> triangles_;
  mutable bool trianglesValid_ = false;
};

// Where a text line stands against its anchor.
enum class TextAlign { Left, Center, Right };

// Single-line text, or with a box width: word wrapped, "\n" honoured; with a box height the
// height is fixed and lines beyond it are cut. The fill colour is the text colour.
class Text : public DisplayObject {
 public:
  // A box width or height not above 0 means no limit that way; a bad size is 12.
  Text(std::string text, std::string face, double size, double boxWidth, double boxHeight);
  void setText(std::string text);  // re-renders only when the text changes
  const std::string& text() const { return text_; }  // UTF-8
  const std::string& face() const { return face_; }  // font file or name as given
  double fontSize() const { return size_; }  // content units
  void setFont(std::string face, double size);  // a size not above 0, or not a number, is 12
  TextAlign align = TextAlign::Left;  // each line against the box, or the anchor without one
  double boxWidth() const { return boxW_; }  // content units; 0 when unwrapped
  // Measured size in content units (the box size where one is set).
  double width() const override;
  double height() const override;

  // Internal: the rendered texture for a pixel scale.
  std::shared_ptr<Texture> texture(double scale) const;

 private:
  void measure() const;
  std::string text_, face_;
  double size_ = 12, boxW_ = 0, boxH_ = 0;
  mutable double measuredW_ = 0, measuredH_ = 0;
  mutable bool measured_ = false;
  mutable double measuredScale_ = 0;
  mutable std::shared_ptr<Texture> tex_;
  mutable double texScale_ = 0;
  mutable TextAlign texAlign_ = TextAlign::Left;
};

// A named run of sheet frames for a sprite.
struct Sequence {
  std::string name;
  std::vector<int> frames;   // sheet frame numbers
  double time = 0;           // ms per pass; 0: one frame per frame tick
  int loopCount = 0;         // 0: for ever
};
// frames start, start+1, ..., start+count-1; empty for a count not above 0.
std::vector<int> frameRange(int start, int count);

// Animated sprite. Starts paused on the first frame of its first sequence. Dispatches "sprite"
// with phase "ended" once when a finite sequence finishes; it then rests on its last frame.
class Sprite : public BoxObject {
 public:
  // Frames outside the sheet and empty sequences are left out with a line; a bad time or a negative
  // loop count is 0.
  Sprite(ImageSheetPtr sheet, std::vector<Sequence> sequences);
  ~Sprite() override;  // leaves the list of playing sprites
  // Runs the current sequence from where it rests (a finished one from its start); nothing for a
  // removed sprite or one without sequences.
  void play();
  void pause();  // stays on the frame shown
  bool isPlaying() const { return playing_; }  // paused, finished or removed: false
  // Unknown name: console line, nothing changes. Restarts at the first frame, paused.
  void setSequence(std::string_view name);
  // 1-based index within the current sequence (clamped with a console line).
  void setFrame(int index);
  const std::string& sequence() const;  // current sequence's name; empty without sequences
  int frame() const { return index_ + 1; }            // index within the sequence
  int sheetFrame() const;                             // sheet frame number shown, 0 if none
  int numFrames() const;  // frames in the current sequence; 0 without one
  const ImageSheetPtr& sheet() const { return sheet_; }  // null when it was missing

  // Internal: advances by dt ms; may dispatch "ended".
  void advance(double dt);

 private:
  void setShown();
  ImageSheetPtr sheet_;
  std::vector<Sequence> sequences_;
  int seq_ = -1;
  int index_ = 0;
  double elapsed_ = 0;
  bool playing_ = false;
  bool registered_ = false;
};

using ImagePtr = std::shared_ptr<Image>;
using RectPtr = std::shared_ptr<Rect>;
using RoundedRectPtr = std::shared_ptr<RoundedRect>;
using CirclePtr = std::shared_ptr<Circle>;
using LinePtr = std::shared_ptr<Line>;
using PolygonPtr = std::shared_ptr<Polygon>;
using TextPtr = std::shared_ptr<Text>;
using SpritePtr = std::shared_ptr<Sprite>;

// The root group. Objects made with a null parent go on top of it.
const GroupPtr& stage();
// Removes everything from the stage and clears the focus (a fresh start for tests).
void resetStage();

// Anchor given to objects made from now on (start-up default 0, 0).
void setDefaultAnchor(double ax, double ay);  // a value that is not a number is taken as 0
// The anchor new objects get (fractions of their box).
Point defaultAnchor();

// Factories. parent nullptr means the stage. x, y set the position of the anchor.
GroupPtr newGroup(const GroupPtr& parent = nullptr);
// An image file at its own pixel size, or stretched to w x h. A missing file prints a line and
// gives an image that draws nothing.
ImagePtr newImage(const GroupPtr& parent, std::string_view path, double x = 0, double y = 0);
ImagePtr newImageRect(const GroupPtr& parent, std::string_view path, double w, double h);
// A frame of a sheet stretched to w x h; a missing sheet or a frame outside it prints a line and
// gives an image that draws nothing.
ImagePtr newImageRect(const GroupPtr& parent, const ImageSheetPtr& sheet, int frame, double w, double h);
// Content units throughout. A position that is not a number is taken as 0, a size or radius not
// above 0 as 0 (the shape then draws nothing).
RectPtr newRect(const GroupPtr& parent, double x, double y, double w, double h);
RoundedRectPtr newRoundedRect(const GroupPtr& parent, double x, double y, double w, double h, double radius);
CirclePtr newCircle(const GroupPtr& parent, double x, double y, double radius);
// A line from (x1, y1), its position, to (x2, y2).
LinePtr newLine(const GroupPtr& parent, double x1, double y1, double x2, double y2);
// A polygon of vertices relative to (x, y); vertices that are not numbers are dropped, and fewer
// than three fill nothing.
PolygonPtr newPolygon(const GroupPtr& parent, double x, double y, std::vector<Point> vertices, bool closed = true);
// One line of text in a face at a size in content units (12 when the size is not above 0).
TextPtr newText(const GroupPtr& parent, std::string_view text, double x, double y, std::string_view face, double size);
// Text wrapped to a box of boxWidth, cut at boxHeight (0 for either: no limit that way).
TextPtr newTextBox(const GroupPtr& parent, std::string_view text, double x, double y, double boxWidth,
                   double boxHeight, std::string_view face, double size);
// A sprite of the sheet's frames; a missing sheet, frames outside it and empty sequences print a
// line and are left out.
SpritePtr newSprite(const GroupPtr& parent, const ImageSheetPtr& sheet, std::vector<Sequence> sequences);

// Pixels one image file may hold; a larger one is refused from its header, before decoding.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{4096} * 4096;
// Natural pixel size of an image file (0, 0 when it cannot be read).
Point imageSize(std::string_view path);

// Finding objects (tests, debugging). Depth first, drawing order.
void forEachObject(const DisplayObject& root, const std::function<void(DisplayObject&)>& fn);

}  // namespace platform
