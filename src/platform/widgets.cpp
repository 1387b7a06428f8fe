/*
 * Builds each control as a Widget: a fixed-size group whose pictures all hang under an inner body
 * group. Constructors lay the pictures out once and add a "touch" listener; after that, handlers
 * change state, update the look and then call the user's callback. A touch takes the focus when it
 * begins and gives it back when it ends or is cancelled. Scroller turns drags into a clamped
 * offset of its content group and continues them as a fling on "enterFrame". TableView hooks into
 * that offset to show, render and hide rows. Handlers hold a shared pointer to their control,
 * because a callback may remove it.
 */
#include "platform/widgets.hpp"

#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "platform/input.hpp"
#include "platform/runtime.hpp"
#include "platform/time.hpp"

namespace platform {

namespace {

// A drag shorter than this stays a press.
constexpr double kDragSlop = 10;

// Hands back the pointer type it was given, so each factory returns its concrete control and not a
// plain display object.
template <class T>
std::shared_ptr<T> place(std::shared_ptr<T> w, const GroupPtr& parent) {
  (parent ? parent : stage())->insert(w);
  return w;
}

// An invisible box that still takes touches.
RectPtr hitArea(const GroupPtr& parent, double x, double y, double w, double h) {
  RectPtr r = newRect(parent, x, y, w, h);
  r->anchorX = r->anchorY = 0;
  // The position is set again after the anchor, so that x, y name the top-left corner of the box.
  r->x = x;
  r->y = y;
  r->fill = kClear;
  r->hitTestable = true;
  return r;
}

ImagePtr imageBox(const GroupPtr& parent, const std::string& file, double x, double y, double w, double h) {
  ImagePtr img = newImageRect(parent, file, w, h);
  // Without an image the caller gets nullptr, keeps it and tests it before each use, so the
  // control goes on working without that picture.
  if (!img) return nullptr;
  img->anchorX = img->anchorY = 0;
  img->x = x;
  img->y = y;
  return img;
}

TextPtr centredText(const GroupPtr& parent, const std::string& text, double x, double y,
                    const std::string& font, double size, Color color) {
  TextPtr t = newText(parent, text, x, y, font, size);
  t->anchorX = t->anchorY = 0.5;
  t->x = x;
  t->y = y;
  t->fill = color;
  return t;
}

}  // namespace

// ---- Widget ---------------------------------------------------------------------------------

Widget::Widget(double w, double h, std::string id)
    : body_(std::make_shared<Group>()), w_(std::max(0.0, w)), h_(std::max(0.0, h)), id_(std::move(id)) {
  anchorX = anchorY = 0;
  // Everything a control draws goes under body_, so setAnchor can shift the whole picture by
  // moving one group.
  Group::insert(body_);
}

// Moves body_ back by the anchored part of the size. A 100 x 40 control with anchor 0.5, 0.5 puts
// body_ at -50, -20, so its centre lies on x, y.
void Widget::setAnchor(double ax, double ay) {
  anchorX = ax;
  anchorY = ay;
  body_->x = -ax * w_;
  body_->y = -ay * h_;
}

// contentToLocal measures from the control's x, y, which is the anchor point; taking off the body
// offset moves the origin to the corner. With a width of 100 and anchor 0.5, a local x of -50
// becomes -50 + 50 = 0.
Point Widget::toOwn(double cx, double cy) const {
  Point p = contentToLocal(cx, cy);
  return {p.x - body_->x, p.y - body_->y};
}

// All four edges count as inside.
bool Widget::inside(double cx, double cy) const {
  Point p = toOwn(cx, cy);
  return p.x >= 0 && p.x <= w_ && p.y >= 0 && p.y <= h_;
}

// ---- Button ---------------------------------------------------------------------------------

Button::Button(const ButtonOptions& o)
    : Widget(o.width > 0 ? o.width : imageSize(o.defaultFile).x,
             o.height > 0 ? o.height : imageSize(o.defaultFile).y, o.id),
      labelColor_(o.labelColor),
      labelOverColor_(o.labelOverColor),
      onPress_(o.onPress),
      onRelease_(o.onRelease) {
  x = o.left;
  y = o.top;
  // The hit area covers the full size whatever images exist, so a button with only a label still
  // takes touches.
  hitArea(body(), 0, 0, width(), height());
  if (!o.defaultFile.empty()) normal_ = imageBox(body(), o.defaultFile, 0, 0, width(), height());
  const std::string& overFile = o.overFile.empty() ? o.defaultFile : o.overFile;
  if (!overFile.empty()) {
    over_ = imageBox(body(), overFile, 0, 0, width(), height());
    if (over_) over_->visible = false;
  }
  label_ = centredText(body(), o.label, width() / 2, height() / 2, o.font, o.fontSize, labelColor_);
  // The listener belongs to the button itself, so a plain this is enough; a shared pointer held
  // here would make the button own itself and never be freed.
  addEventListener("touch", [this](Event& e) { return onTouch(e); });
}

void Button::setLabel(std::string_view text) { label_->setText(std::string(text)); }
std::string Button::label() const { return label_->text(); }

void Button::setEnabled(bool enabled) {
  enabled_ = enabled;
  // Disabling in mid-press drops the press and its look at once. The rest of that touch then
  // cannot reach onRelease_, even if the button is enabled again before the finger lifts.
  if (!enabled && pressed_) {
    pressed_ = false;
    show(false);
  }
}

void Button::show(bool over) {
  // The normal image gives way only when there is an over image to replace it; otherwise it stays
  // and just the label colour changes.
  if (normal_) normal_->visible = !over || !over_;
  if (over_) over_->visible = over;
  label_->fill = over ? labelOverColor_ : labelColor_;
}

bool Button::onTouch(Event& e) {
  if (!enabled_) return false;
  // The release call may remove the button and drop the last other owner.
  auto self = shared_from_this();
  if (e.phase == "began") {
    pressed_ = true;
    setFocus(self);
    show(true);
    if (onPress_) onPress_(e);
    return true;
  }
  if (!pressed_) return true;
  // Sliding off the button shows the normal look but keeps the press, so sliding back in shows the
  // over look again. Only the position at the end decides about a release.
  const bool in = inside(e.x, e.y);
  if (e.phase == "moved") {
    show(in);
    return true;
  }
  // State, look and focus are put back before onRelease_ runs, so the callback finds an idle
  // button and whatever it sets is not overwritten afterwards. A cancelled touch takes the same
  // path without the callback.
  pressed_ = false;
  show(false);
  // The focus is cleared only if it is still this button's; another object may have taken it in
  // the meantime.
  if (isFocused(this)) setFocus(nullptr);
  if (e.phase == "ended" && in && onRelease_) onRelease_(e);
  return true;
}

ButtonPtr newButton(const ButtonOptions& options, const GroupPtr& parent) {
  return place(std::make_shared<Button>(options), parent);
}

// ---- Tab bar --------------------------------------------------------------------------------

TabBar::TabBar(const TabBarOptions& o) : Widget(o.width, o.height, o.id) {
  x = o.left;
  y = o.top;
  if (!o.backgroundFile.empty()) imageBox(body(), o.backgroundFile, 0, 0, width(), height());
  frame_ = newGroup(body());
  const int n = static_cast<int>(o.buttons.size());
  // Four tabs in a width of 480 get 120 each. An empty bar gets 0, which avoids the division by
  // zero.
  segment_ = n > 0 ? width() / n : 0;
  const double fw = o.tabSelectedFrameWidth > 0 ? o.tabSelectedFrameWidth : 0;
  const double fh = o.tabSelectedFrameHeight > 0 ? o.tabSelectedFrameHeight : height();
  // The selected frame: left and right pieces with the middle stretched between them.
  const double midW = std::max(0.0, segment_ - 2 * fw);
  const double fy = (height() - fh) / 2;
  // With a segment of 120 and a frame width of 10, the pieces sit at 0, 10 and 110 and the middle
  // is 100 wide. Without a frame width the middle piece alone fills the segment.
  if (!o.tabSelectedLeftFile.empty() && fw > 0) imageBox(frame_, o.tabSelectedLeftFile, 0, fy, fw, fh);
  if (!o.tabSelectedMiddleFile.empty() && midW > 0)
    imageBox(frame_, o.tabSelectedMiddleFile, fw, fy, midW, fh);
  if (!o.tabSelectedRightFile.empty() && fw > 0)
    imageBox(frame_, o.tabSelectedRightFile, fw + midW, fy, fw, fh);
  frame_->visible = false;

  for (int i = 0; i < n; ++i) {
    const TabOptions& t = o.buttons[static_cast<std::size_t>(i)];
    Tab tab;
    tab.options = t;
    tab.group = newGroup(body());
    tab.group->x = i * segment_;
    hitArea(tab.group, 0, 0, segment_, height());
    const double labelH = t.label.empty() ? 0 : measureText(t.label, t.font, t.fontSize).y;
    const double gap = t.label.empty() ? 0 : 2;
    // Centres image, gap and label as one stack. In a bar 52 high, a 32 high image with a 12 high
    // label starts at (52 - 32 - 2 - 12) / 2 = 3 and the label's centre is at 43. A stack taller
    // than the bar starts at 0.
    const double top = std::max(0.0, (height() - t.height - gap - labelH) / 2);
    const double left = (segment_ - t.width) / 2;
    if (!t.defaultFile.empty()) tab.normal = imageBox(tab.group, t.defaultFile, left, top, t.width, t.height);
    const std::string& overFile = t.overFile.empty() ? t.defaultFile : t.overFile;
    if (!overFile.empty()) {
      tab.over = imageBox(tab.group, overFile, left, top, t.width, t.height);
      if (tab.over) tab.over->visible = false;
    }
    tab.label = centredText(tab.group, t.label, segment_ / 2, top + t.height + gap + labelH / 2, t.font,
                            t.fontSize, t.labelColor);
    // i is captured by value, so each tab keeps its own number; i + 1 turns it into the 1-based
    // index used outside.
    tab.group->addEventListener("touch", [this, i](Event& e) { return onTabTouch(i + 1, e); });
    tabs_.push_back(std::move(tab));
    // If several tabs are marked selected, the last one wins; with none, selected_ stays 0 and the
    // frame stays hidden.
    if (t.selected) selected_ = i + 1;
  }
  showSelection();
}

GroupPtr TabBar::tab(int index) const {
  if (index < 1 || index > numTabs()) return nullptr;
  return tabs_[static_cast<std::size_t>(index - 1)].group;
}

void TabBar::showSelection() {
  for (int i = 0; i < numTabs(); ++i) {
    Tab& t = tabs_[static_cast<std::size_t>(i)];
    const bool sel = i + 1 == selected_;
    if (t.normal) t.normal->visible = !sel || !t.over;
    if (t.over) t.over->visible = sel;
    t.label->fill = sel ? t.options.labelOverColor : t.options.labelColor;
  }
  frame_->visible = selected_ > 0;
  // One set of frame images serves all tabs and slides to the selected one: tab 3 with segments of
  // 120 puts it at 240.
  frame_->x = selected_ > 0 ? (selected_ - 1) * segment_ : 0;
}

void TabBar::setSelected(int index, bool invokePress) {
  if (index < 1 || index > numTabs()) {
    print("WARNING(setSelected): no tab " + fmtNum(index));
    return;
  }
  // Selection and look change before onPress runs, so the callback already reads the new
  // selectedIndex(). An index out of range changes nothing.
  selected_ = index;
  showSelection();
  if (invokePress) {
    const TabOptions& t = tabs_[static_cast<std::size_t>(index - 1)].options;
    if (t.onPress) {
      Event e("tabPress");
      e.phase = "press";
      e.setNumber("index", index);
      e.setText("id", t.id);
      e.target = tabs_[static_cast<std::size_t>(index - 1)].group.get();
      auto keep = t.onPress;  // the call may remove the bar
      keep(e);
    }
  }
}

bool TabBar::onTabTouch(int index, Event& e) {
  auto self = shared_from_this();
  if (e.phase == "began") {
    // The tab's group takes the focus, not the bar. The tab is selected when the touch begins, and
    // sliding to another tab does not change the selection.
    setFocus(tabs_[static_cast<std::size_t>(index - 1)].group);
    setSelected(index, true);
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    if (index <= numTabs() && isFocused(tabs_[static_cast<std::size_t>(index - 1)].group.get()))
      setFocus(nullptr);
  }
  return true;
}

TabBarPtr newTabBar(const TabBarOptions& options, const GroupPtr& parent) {
  return place(std::make_shared<TabBar>(options), parent);
}

// ---- Scroller -------------------------------------------------------------------------------

Scroller::Scroller(const ScrollOptions& o) : Widget(o.width, o.height, o.id), options_(o) {
  x = o.left;
  y = o.top;
  RectPtr bg = hitArea(body(), 0, 0, width(), height());
  if (!o.hideBackground) bg->fill = o.backgroundColor;
  content_ = newGroup(body());
  // The content starts at the left and top padding, which are also the largest offsets clamp()
  // allows.
  offsetX_ = o.leftPadding;
  offsetY_ = o.topPadding;
  content_->x = offsetX_;
  content_->y = offsetY_;
  // The clip sits on body(), not on content_, so the visible box stays put while the content moves
  // beneath it.
  body()->clip = Bounds{0, 0, width(), height(), false};
  addEventListener("touch", [this](Event& e) { return onTouch(e); });
}

// The fling's listener is registered with the runtime and not with this object, so it has to be
// taken out by hand.
Scroller::~Scroller() { stopFling(); }

Point Scroller::contentExtent() const {
  Bounds b = content_->localBounds();
  return b.empty ? Point{0, 0} : Point{b.xMax, b.yMax};
}

// Limits each offset between the padding and the point where the content's far edge meets the
// other padding. A view 300 high with paddings 10 and 20 and content to 500 allows from 300 - 20 -
// 500 = -220 to 10. Content that fits gives both limits the same value and cannot move. A disabled
// axis keeps its offset and never reports a hit; standing exactly on a limit is no hit either.
void Scroller::clamp(double& nx, double& ny, bool& hitX, bool& hitY) const {
  const Point ext = contentExtent();
  const double maxX = options_.leftPadding;
  const double minX = std::min(maxX, width() - options_.rightPadding - ext.x);
  const double maxY = options_.topPadding;
  const double minY = std::min(maxY, height() - options_.bottomPadding - ext.y);
  hitX = hitY = false;
  if (options_.horizontalScrollDisabled) {
    nx = offsetX_;
  } else if (nx > maxX || nx < minX) {
    nx = std::clamp(nx, minX, maxX);
    hitX = true;
  }
  if (options_.verticalScrollDisabled) {
    ny = offsetY_;
  } else if (ny > maxY || ny < minY) {
    ny = std::clamp(ny, minY, maxY);
    hitY = true;
  }
}

void Scroller::place(double nx, double ny, const char* phase, double dx, double dy) {
  bool hitX = false, hitY = false;
  clamp(nx, ny, hitX, hitY);
  const bool changed = nx != offsetX_ || ny != offsetY_;
  // The offset is stored before scrolled() runs, because the table reads scrollPosition() there to
  // work out its rows.
  offsetX_ = nx;
  offsetY_ = ny;
  content_->x = nx;
  content_->y = ny;
  if (changed) scrolled();
  // dx and dy tell only the direction of the movement. scrollTo passes zeros, so a jump to a limit
  // sends no event.
  const bool limit = (hitX && dx != 0) || (hitY && dy != 0);
  if (!limit) {
    limitSent_ = false;
    return;
  }
  if (limitSent_ || !options_.listener) return;
  // Pushing on against a limit sends one event, not one for every move; any later placement that
  // does not push against a limit arms it again.
  limitSent_ = true;
  Event e("scroll");
  e.phase = phase;
  e.setFlag("limitReached", true);
  if (hitX && dx != 0)
    e.setText("direction", dx < 0 ? "left" : "right");
  else
    e.setText("direction", dy < 0 ? "up" : "down");
  e.target = this;
  // The listener is a member of this object, so the object must outlive the call even if the
  // listener drops its last owner.
  auto keep = shared_from_this();
  options_.listener(e);
}

void Scroller::scrollTo(double nx, double ny) {
  // Without this a running fling would carry the content away from the requested position in the
  // next frame.
  stopFling();
  place(nx, ny, "moved", 0, 0);
}

void Scroller::takeFocus(const Event& e) {
  auto self = shared_from_this();
  if (auto f = focus(); f && f.get() != this) {
    Event c("touch");
    c.phase = "cancelled";
    c.x = e.x;
    c.y = e.y;
    c.xStart = e.xStart;
    c.yStart = e.yStart;
    c.id = e.id;
    c.target = f.get();
    // The old holder is told first, while it still has the focus. Its handler may clear the focus,
    // and setFocus below then has the last word.
    f->dispatchEvent(c);
  }
  setFocus(self);
  stopFling();
  dragging_ = true;
  pending_ = false;
  // The drag counts from where the touch began, not from the handover. With a start at 100, a next
  // move to 120 shifts the content by 20, including the part the child had received.
  startX_ = e.xStart;
  startY_ = e.yStart;
  startOffX_ = offsetX_;
  startOffY_ = offsetY_;
  lastX_ = e.x;
  lastY_ = e.y;
  lastTime_ = e.time;
  velX_ = velY_ = 0;
  touchDragStarted();
}

bool Scroller::onTouch(Event& e) {
  auto self = shared_from_this();
  if (e.phase == "began") {
    // A touch catches content that is still flinging.
    stopFling();
    setFocus(self);
    pending_ = true;
    dragging_ = false;
    limitSent_ = false;
    startX_ = lastX_ = e.x;
    startY_ = lastY_ = e.y;
    startOffX_ = offsetX_;
    startOffY_ = offsetY_;
    lastTime_ = e.time;
    velX_ = velY_ = 0;
    touchBegan(e);
    if (options_.listener) {
      Event s("scroll");
      s.phase = "began";
      s.target = this;
      options_.listener(s);
    }
    return true;
  }
  if (!pending_ && !dragging_) return true;
  // Movement along a disabled axis counts as zero, so a sideways slide on a vertical list does not
  // turn a press into a drag.
  const double dx = options_.horizontalScrollDisabled ? 0 : e.x - startX_;
  const double dy = options_.verticalScrollDisabled ? 0 : e.y - startY_;
  if (e.phase == "moved") {
    // A move of (6, 8) is exactly 10 and still a press; (8, 8) is about 11.3 and starts the drag.
    if (pending_ && std::hypot(dx, dy) > kDragSlop) {
      pending_ = false;
      dragging_ = true;
      touchDragStarted();
    }
    if (dragging_) {
      const double dt = e.time - lastTime_;
      // Speed comes from the latest two positions. Two events with the same time would divide by
      // zero, so the previous speed is kept.
      if (dt > 0) {
        velX_ = (e.x - lastX_) / dt;
        velY_ = (e.y - lastY_) / dt;
      }
      lastX_ = e.x;
      lastY_ = e.y;
      lastTime_ = e.time;
      // The offset is worked out from the start of the drag and not added up step by step. A
      // finger that went 50 past a limit must therefore come back 50 before the content moves.
      place(startOffX_ + dx, startOffY_ + dy, "moved", e.x - startX_, e.y - startY_);
    }
    return true;
  }
  // ended or cancelled
  const bool wasDragging = dragging_;
  // Cleared before the callbacks, which then see a finished touch. touchEnded runs only for a
  // touch that never became a drag, and the "ended" event comes before any fling starts.
  pending_ = dragging_ = false;
  if (isFocused(this)) setFocus(nullptr);
  if (!wasDragging) touchEnded(e);
  if (options_.listener) {
    Event s("scroll");
    s.phase = "ended";
    s.target = this;
    options_.listener(s);
  }
  if (wasDragging && e.phase == "ended") startFling();
  return true;
}

void Scroller::startFling() {
  const double cap = std::max(0.0, options_.maxVelocity);
  if (options_.horizontalScrollDisabled) velX_ = 0;
  if (options_.verticalScrollDisabled) velY_ = 0;
  velX_ = std::clamp(velX_, -cap, cap);
  velY_ = std::clamp(velY_, -cap, cap);
  if (std::fabs(velX_) < 0.01 && std::fabs(velY_) < 0.01) return;
  // The first fling frame measures its time step from here.
  flingTime_ = frameTime();
  // The runtime holds this listener, so a strong pointer would keep a dropped view alive for as
  // long as the fling runs.
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  flingToken_ = runtimeEvents().addEventListener("enterFrame", [weak](Event& e) {
    if (auto self = weak.lock()) static_cast<Scroller&>(*self).flingFrame(e.time);
    return false;
  });
}

void Scroller::stopFling() {
  if (flingToken_) runtimeEvents().removeEventListener(flingToken_);
  flingToken_ = 0;
}

void Scroller::flingFrame(double time) {
  if (removed()) {
    stopFling();
    return;
  }
  // Distance follows the elapsed time while friction applies once per frame. At speed 1, a frame
  // of 33 ms moves 33 units. With the default friction, a speed of 2 falls below 0.01 after 187
  // frames.
  const double dt = time - flingTime_;
  flingTime_ = time;
  if (dt <= 0) return;
  const double ox = offsetX_, oy = offsetY_;
  place(offsetX_ + velX_ * dt, offsetY_ + velY_ * dt, "moved", velX_, velY_);
  velX_ *= options_.friction;
  velY_ *= options_.friction;
  // Once neither axis moves any more, the limits hold the content and the rest of the fling would
  // do nothing.
  const bool stuck = offsetX_ == ox && offsetY_ == oy;
  if (stuck || (std::fabs(velX_) < 0.01 && std::fabs(velY_) < 0.01)) stopFling();
}

// ---- Scroll view ----------------------------------------------------------------------------

ScrollView::ScrollView(const ScrollOptions& options) : Scroller(options) {}

void ScrollView::setScrollSize(double w, double h) {
  scrollW_ = std::max(0.0, w);
  scrollH_ = std::max(0.0, h);
}

// The larger value wins on each axis: bounds to 400 with a set size of 1000 scroll to 1000, and a
// set size of 300 changes nothing.
Point ScrollView::contentExtent() const {
  Point p = Scroller::contentExtent();
  return {std::max(p.x, scrollW_), std::max(p.y, scrollH_)};
}

ScrollViewPtr newScrollView(const ScrollOptions& options, const GroupPtr& parent) {
  return place(std::make_shared<ScrollView>(options), parent);
}

// ---- Table view -----------------------------------------------------------------------------

TableView::TableView(const TableViewOptions& options) : Scroller(options), tableOptions_(options) {}

// Row heights alone decide the scroll range, so whatever a render callback draws inside a row does
// not alter it.
Point TableView::contentExtent() const { return {width(), total_}; }

TableRowPtr TableView::row(int index) const {
  if (index < 1 || index > numRows()) return nullptr;
  return rows_[static_cast<std::size_t>(index - 1)];
}

bool TableView::call(const RowCallback& cb, TableRow& r, const char* phase) {
  if (!cb) return false;
  RowEvent ev{r, r.index_, phase, r.width_, r.height_};
  // The callback may remove the table or all its rows. These two pointers keep the table, with the
  // callback stored in it, and the row behind the event's reference alive until it returns.
  auto keep = shared_from_this();
  auto keepRow = std::static_pointer_cast<TableRow>(r.shared_from_this());
  return cb(ev);
}

void TableView::insertRow(const RowOptions& o) {
  auto r = std::make_shared<TableRow>();
  r->index_ = numRows() + 1;
  r->width_ = width();
  r->height_ = std::max(0.0, o.rowHeight);
  // Each row starts where the last one ended: three rows of 40 lie at 0, 40 and 80. This keeps
  // rows_ sorted without gaps, which both binary searches rely on.
  r->top_ = total_;
  r->category_ = o.isCategory;
  r->id_ = o.id;
  r->color_ = o.rowColor;
  r->overColor_ = o.rowOverColor;
  r->x = 0;
  r->y = r->top_;
  r->visible = false;
  r->background_ = hitArea(r, 0, 0, r->width_, r->height_);
  r->background_->fill = o.rowColor;
  if (!tableOptions_.noLines) {
    r->line_ = newRect(r, 0, r->height_ - 1, r->width_, 1);
    r->line_->anchorX = r->line_->anchorY = 0;
    r->line_->x = 0;
    r->line_->y = r->height_ - 1;
    r->line_->fill = o.lineColor;
  }
  content()->insert(r);
  // The row is stored and counted before updateVisible, since a render callback may call insertRow
  // again and needs the new index and total.
  rows_.push_back(r);
  total_ += r->height_;
  updateVisible();
}

void TableView::deleteAllRows() {
  for (auto& r : rows_) r->removeSelf();
  rows_.clear();
  // All row state is reset before scrollTo, which can run updateVisible. A range of 0 to -1 means
  // that no row is shown.
  total_ = 0;
  firstShown_ = 0;
  lastShown_ = -1;
  pressed_.reset();
  scrollTo(options().leftPadding, options().topPadding);
}

void TableView::scrolled() { updateVisible(); }

void TableView::setShown(TableRow& r, bool shown) {
  // updateVisible passes every visible row each time; this lets only real changes through to the
  // callbacks.
  if (r.shown_ == shown) return;
  r.shown_ = shown;
  r.visible = shown;
  if (!shown) return;
  if (!r.rendered_) {
    // Set before the call, so a nested updateVisible from inside the callback cannot render the
    // row twice.
    r.rendered_ = true;
    call(tableOptions_.onRowRender, r, "render");
  } else {
    call(tableOptions_.onRowUpdate, r, "update");
  }
}

void TableView::updateVisible() {
  // The offset is negative once scrolled down: -60 puts the view's top at 60. With a view 100 high
  // and rows of 40, the rows at 40, 80 and 120 are shown; the one at 160 only touches the bottom
  // edge.
  const double top = -scrollPosition().y;
  const double bottom = top + height();
  // Rows are sorted by their top edge: find the first one that reaches below the view's top.
  auto it = std::partition_point(rows_.begin(), rows_.end(),
                                 [top](const TableRowPtr& r) { return r->top_ + r->height_ <= top; });
  int first = static_cast<int>(it - rows_.begin());
  int last = first - 1;
  while (last + 1 < numRows() && rows_[static_cast<std::size_t>(last + 1)]->top_ < bottom) ++last;
  // Rows that left the view, then rows that entered it (callbacks may insert more rows).
  std::vector<TableRowPtr> hide, show;
  for (int i = firstShown_; i <= lastShown_ && i < numRows(); ++i)
    if (i < first || i > last) hide.push_back(rows_[static_cast<std::size_t>(i)]);
  for (int i = first; i <= last; ++i) show.push_back(rows_[static_cast<std::size_t>(i)]);
  // The new range is stored before any callback, so a nested call from insertRow compares against
  // it and not against the old one.
  firstShown_ = first;
  lastShown_ = last;
  for (auto& r : hide) setShown(*r, false);
  for (auto& r : show) setShown(*r, true);
}

bool TableView::touchBegan(Event& e) {
  // Turns the touch into content coordinates: 30 below the view's top with an offset of -60 is 90,
  // which hits the row from 80 to 120.
  const double cy = toOwn(e.x, e.y).y - scrollPosition().y;
  auto it = std::partition_point(rows_.begin(), rows_.end(),
                                 [cy](const TableRowPtr& r) { return r->top_ + r->height_ <= cy; });
  // A touch in the top padding gives a negative cy, and the first row then lies below it. Category
  // rows do not react to touches.
  if (it == rows_.end() || (*it)->top_ > cy || (*it)->category_) return false;
  TableRowPtr r = *it;
  pressed_ = r;
  r->background_->fill = r->overColor_;
  call(tableOptions_.onRowTouch, *r, "press");
  return true;
}

void TableView::touchDragStarted() {
  if (auto r = pressed_.lock()) {
    // Forgetting the row here ends its press with "cancelled"; no "release" can follow for this
    // touch.
    pressed_.reset();
    r->background_->fill = r->color_;
    call(tableOptions_.onRowTouch, *r, "cancelled");
  }
}

void TableView::touchEnded(Event& e) {
  if (auto r = pressed_.lock()) {
    // pressed_ is weak, so a row deleted during the press normally gets no further callback. It is
    // cleared first, so each press ends just once.
    pressed_.reset();
    r->background_->fill = r->color_;
    call(tableOptions_.onRowTouch, *r, e.phase == "ended" ? "release" : "cancelled");
  }
}

TableViewPtr newTableView(const TableViewOptions& options, const GroupPtr& parent) {
  return place(std::make_shared<TableView>(options), parent);
}

// ---- Stepper --------------------------------------------------------------------------------

Stepper::Stepper(const StepperOptions& o) : Widget(o.width, o.height, o.id), onPress_(o.onPress) {
  x = o.left;
  y = o.top;
  min_ = o.minimumValue;
  max_ = o.maximumValue;
  if (max_ < min_) {
    print("WARNING(newStepper): maximum " + fmtNum(max_) + " below minimum " + fmtNum(min_) +
          "; using the minimum.");
    // std::clamp needs its lower bound not to exceed the upper one, so the bounds are put right
    // before its first use below.
    max_ = min_;
  }
  value_ = std::clamp(o.initialValue, min_, max_);
  const double w = width(), h = height();
  RoundedRectPtr bg = newRoundedRect(body(), 0, 0, w, h, std::min(8.0, h / 4));
  bg->anchorX = bg->anchorY = 0;
  bg->x = bg->y = 0;
  bg->fill = rgb255(246, 240, 226);
  bg->stroke = rgb255(90, 74, 52);
  bg->strokeWidth = 2;
  RectPtr divider = newRect(body(), w / 2 - 1, 4, 2, std::max(0.0, h - 8));
  divider->anchorX = divider->anchorY = 0;
  divider->x = w / 2 - 1;
  divider->y = 4;
  divider->fill = rgb255(90, 74, 52);
  // arm is half a bar's length. The default 100 x 38 gives min(25, 38) * 0.5 = 12.5, so bars 25
  // long and about 3.2 thick, centred at 25 and 75.
  const double arm = std::min(w / 4, h) * 0.5, thick = std::max(2.0, h / 12);
  auto bar = [&](const GroupPtr& g, double cx, double cy, double bw, double bh) {
    RectPtr r = newRect(g, cx, cy, bw, bh);
    r->anchorX = r->anchorY = 0.5;
    r->x = cx;
    r->y = cy;
    r->fill = rgb255(60, 48, 34);
  };
  minus_ = newGroup(body());
  bar(minus_, w / 4, h / 2, arm * 2, thick);
  plus_ = newGroup(body());
  bar(plus_, 3 * w / 4, h / 2, arm * 2, thick);
  bar(plus_, 3 * w / 4, h / 2, thick, arm * 2);
  showLimits();
  addEventListener("touch", [this](Event& e) { return onTouch(e); });
}

void Stepper::showLimits() {
  // A sign is dimmed when its direction is used up; with equal bounds both are. This is only the
  // look, as onTouch clamps for itself.
  minus_->alpha = value_ > min_ ? 1 : 0.3;
  plus_->alpha = value_ < max_ ? 1 : 0.3;
}

void Stepper::setValue(int v) {
  value_ = std::clamp(v, min_, max_);
  showLimits();
}

bool Stepper::onTouch(Event& e) {
  auto self = shared_from_this();
  if (e.phase == "began") {
    setFocus(self);
    // The right half, with the exact middle, counts up and the left half down. Each touch makes
    // one step when it begins; holding or moving adds none.
    const bool up = toOwn(e.x, e.y).x >= width() / 2;
    const int next = std::clamp(value_ + (up ? 1 : -1), min_, max_);
    if (next == value_) return true;  // at a limit: nothing to tell
    // Value and look are final before onPress_ runs, so a setValue call inside the callback is
    // kept.
    value_ = next;
    showLimits();
    if (onPress_) {
      Event s("stepper");
      s.phase = up ? "increment" : "decrement";
      s.setNumber("value", value_);
      s.target = this;
      onPress_(s);
    }
    return true;
  }
  if ((e.phase == "ended" || e.phase == "cancelled") && isFocused(this)) setFocus(nullptr);
  return true;
}

StepperPtr newStepper(const StepperOptions& options, const GroupPtr& parent) {
  return place(std::make_shared<Stepper>(options), parent);
}

}  // namespace platform
