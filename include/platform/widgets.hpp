// Ready-made controls: image button, tab bar, scroll view, table view, stepper.
//
// Every control is a group of a fixed size. Its anchor starts at the top-left corner; setAnchor
// keeps x, y and moves the picture, so x, y then name the anchor point. Controls consume every
// phase of the touches they take and hold the focus until the touch ends. Label colours are
// Colors: make them with rgb255() or rgbF() for the scale the caller has.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour.hpp"
#include "platform/display.hpp"
#include "platform/event.hpp"

namespace platform {

// The base of the controls: a group of a fixed size in content units (a size below 0, or not a
// number, is 0) holding the control's picture in its body.
class Widget : public Group {
 public:
  // Fractions of the control's size; x, y stay where they are.
  void setAnchor(double ax, double ay);
  // The fixed size given at creation, in content units.
  double width() const override { return w_; }
  double height() const override { return h_; }
  const std::string& id() const { return id_; }  // the id given in the options

 protected:
  Widget(double w, double h, std::string id);
  // Point in content coordinates -> the control's own (0,0 at its top-left corner).
  Point toOwn(double cx, double cy) const;
  bool inside(double cx, double cy) const;
  const GroupPtr& body() const { return body_; }

 private:
  GroupPtr body_;
  double w_ = 0, h_ = 0;
  std::string id_;
};

// ---- Image button ---------------------------------------------------------------------------

// A button's images, label and callbacks; positions and sizes in content units, font size too.
struct ButtonOptions {
  std::string id;
  double left = 0, top = 0;           // top-left corner
  double width = 0, height = 0;       // 0: the normal image's own size
  std::string defaultFile, overFile;  // overFile empty: defaultFile
  std::string label, font;  // label text and its font face
  double fontSize = 12;
  Color labelColor = kBlack, labelOverColor = kBlack;
  // A press is a touch that begins on the button; a release one that ends on it after a press.
  std::function<bool(Event&)> onPress, onRelease;
};

// An image button: the over image while pressed, a label centred on it. A missing image file
// prints a line and shows nothing (with no size given, the button is then 0 by 0).
class Button : public Widget {
 public:
  explicit Button(const ButtonOptions& options);  // size 0: the normal image's own size
  void setLabel(std::string_view text);  // text of the centred label
  std::string label() const;  // the label's text
  bool isPressed() const { return pressed_; }  // from a touch's start on the button to its end
  // A disabled button takes no presses; disabling a pressed one shows it released.
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }  // true until setEnabled(false)

 private:
  bool onTouch(Event& e);
  void show(bool over);
  ImagePtr normal_, over_;
  TextPtr label_;
  Color labelColor_, labelOverColor_;
  std::function<bool(Event&)> onPress_, onRelease_;
  bool pressed_ = false;
  bool enabled_ = true;
};
using ButtonPtr = std::shared_ptr<Button>;
// parent nullptr: the stage.
ButtonPtr newButton(const ButtonOptions& options, const GroupPtr& parent = nullptr);

// ---- Tab bar --------------------------------------------------------------------------------

// One tab of a tab bar: its images, label and size in content units.
struct TabOptions {
  std::string id, label;
  std::string defaultFile, overFile;  // overFile empty: defaultFile
  double width = 32, height = 32;  // the image's size, centred in the tab's segment
  std::string font;
  double fontSize = 10;
  Color labelColor = kBlack, labelOverColor = kWhite;
  bool selected = false;
  // Called on every press, also of the tab already selected; field "index" (1-based), "id".
  std::function<bool(Event&)> onPress;
};

// A tab bar's box in content units, its background and selection frame images and its tabs.
struct TabBarOptions {
  std::string id;
  double left = 0, top = 0, width = 480, height = 52;  // the bar's box
  std::string backgroundFile;
  // The selection frame: left and right pieces of the frame width (0: none), the middle stretched
  // between them; a frame height of 0 is the bar's.
  std::string tabSelectedLeftFile, tabSelectedMiddleFile, tabSelectedRightFile;
  double tabSelectedFrameWidth = 0, tabSelectedFrameHeight = 0;
  std::vector<TabOptions> buttons;
};

// Tabs share the width in equal segments; each tab's image sits centred in its segment with its
// label under it. The selected tab shows its over image and label colour and the frame images.
class TabBar : public Widget {
 public:
  explicit TabBar(const TabBarOptions& options);  // the tab marked selected last is selected
  int numTabs() const { return static_cast<int>(tabs_.size()); }  // as many as the options gave
  int selectedIndex() const { return selected_; }  // 1-based, 0 when none
  // Selects a tab (1-based; outside: a console line, nothing changes); onPress runs only when asked.
  void setSelected(int index, bool invokePress = false);
  // The tab's group (its hit area, images and label), nullptr outside.
  GroupPtr tab(int index) const;

 private:
  struct Tab {
    TabOptions options;
    GroupPtr group;
    ImagePtr normal, over;
    TextPtr label;
  };
  bool onTabTouch(int index, Event& e);
  void showSelection();
  std::vector<Tab> tabs_;
  GroupPtr frame_;
  double segment_ = 0;
  int selected_ = 0;
};
using TabBarPtr = std::shared_ptr<TabBar>;
// parent nullptr: the stage. With no tabs the bar shows its background alone.
TabBarPtr newTabBar(const TabBarOptions& options, const GroupPtr& parent = nullptr);

// ---- Scrolling (shared by the scroll view and the table view) --------------------------------

// A scrolling view's box, paddings (content units), background and fling tuning.
struct ScrollOptions {
  std::string id;
  double left = 0, top = 0, width = 0, height = 0;
  // Blank kept at each edge at the scroll limits; the view starts at the left and top ones.
  double topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
  bool horizontalScrollDisabled = false, verticalScrollDisabled = false;  // a disabled direction keeps its offset
  bool hideBackground = false;  // no background colour; the box still takes touches
  Color backgroundColor = kWhite;
  bool isBounceEnabled = true;  // accepted; scrolling always stops at the limits
  double maxVelocity = 2;       // content units per ms for a fling
  double friction = 0.972;      // a fling's speed is multiplied by this every frame
  // Scroll events: phase "began", "moved", "ended"; at a limit also flag "limitReached" and
  // text "direction" ("left", "right", "up", "down": the way the finger moves).
  std::function<bool(Event&)> listener;
};

// Children live in the scrolled content group; the view clips them to its box.
class Scroller : public Widget {
 public:
  const GroupPtr& content() const { return content_; }  // its origin sits at the scroll offset
  // Content offset: where the content's origin sits in the view.
  Point scrollPosition() const { return {offsetX_, offsetY_}; }
  // Moves the content's origin to (x, y) in the view, clamped to the scroll limits; a disabled
  // direction keeps its offset. Stops a fling.
  void scrollTo(double x, double y);
  // A child's touch handler calls this on "moved" to hand the touch to the view, which then
  // scrolls; the child gets "cancelled".
  void takeFocus(const Event& e);
  bool isMoving() const { return dragging_ || flingToken_ != 0; }  // dragged or flinging

 protected:
  explicit Scroller(const ScrollOptions& options);
  ~Scroller() override;
  virtual Point contentExtent() const;  // right and bottom edge of the content
  virtual void scrolled() {}
  virtual bool touchBegan(Event&) { return false; }
  virtual void touchDragStarted() {}
  virtual void touchEnded(Event&) {}
  bool onTouch(Event& e);
  const ScrollOptions& options() const { return options_; }

 private:
  void clamp(double& x, double& y, bool& hitX, bool& hitY) const;
  void place(double x, double y, const char* phase, double dx, double dy);
  void startFling();
  void stopFling();
  void flingFrame(double time);
  ScrollOptions options_;
  GroupPtr content_;
  double offsetX_ = 0, offsetY_ = 0;
  bool dragging_ = false, pending_ = false;
  double startX_ = 0, startY_ = 0, startOffX_ = 0, startOffY_ = 0;
  double lastX_ = 0, lastY_ = 0, lastTime_ = 0, velX_ = 0, velY_ = 0, flingTime_ = 0;
  bool limitSent_ = false;
  std::uint64_t flingToken_ = 0;
};

// A scroller of free content: it scrolls as far as the content's bounds, or the scroll size.
class ScrollView : public Scroller {
 public:
  explicit ScrollView(const ScrollOptions& options);  // starts scrolled to the left and top paddings
  // Into the scrolled content.
  void insert(const DisplayObjectPtr& child) { content()->insert(child); }
  // Extra scroll area beyond the content's own bounds (0: the bounds decide).
  void setScrollSize(double width, double height);

 protected:
  Point contentExtent() const override;

 private:
  double scrollW_ = 0, scrollH_ = 0;
};
using ScrollViewPtr = std::shared_ptr<ScrollView>;
// parent nullptr: the stage.
ScrollViewPtr newScrollView(const ScrollOptions& options, const GroupPtr& parent = nullptr);

// ---- Table view -----------------------------------------------------------------------------

// One row of a table view: a group the row callbacks fill; sizes in content units.
class TableRow : public Group {
 public:
  int index() const { return index_; }  // 1-based
  // The table's width and the row's height (below 0: 0).
  double contentWidth() const { return width_; }
  double contentHeight() const { return height_; }
  bool isCategory() const { return category_; }  // a category row takes no touches
  const std::string& id() const { return id_; }  // as inserted; need not be unique

 private:
  friend class TableView;
  int index_ = 0;
  double width_ = 0, height_ = 0, top_ = 0;
  bool category_ = false, rendered_ = false, shown_ = false;
  std::string id_;
  RectPtr background_, line_;
  Color color_, overColor_;
};
using TableRowPtr = std::shared_ptr<TableRow>;

// What a row callback receives: the row, its 1-based index, the touch phase and the row's size.
struct RowEvent {
  TableRow& row;
  int index = 0;
  std::string phase;  // touches: "press", "release", "cancelled"
  double contentWidth = 0, contentHeight = 0;
};
using RowCallback = std::function<bool(RowEvent&)>;

// A table view's scroller options and row callbacks; it scrolls vertically only.
struct TableViewOptions : ScrollOptions {
  bool noLines = false;  // no separator line under each row
  RowCallback onRowRender;  // the row's first showing: fill the row group
  RowCallback onRowUpdate;  // a rendered row that comes on screen again
  RowCallback onRowTouch;  // touch phases "press", "release", "cancelled"
  TableViewOptions() { horizontalScrollDisabled = true; }  // vertical scrolling only
};

// One row to insert: its id, height in content units (below 0: 0) and colours.
struct RowOptions {
  std::string id;
  bool isCategory = false;  // a category row takes no touches
  double rowHeight = 40;  // content units
  Color rowColor = kWhite, rowOverColor = rgbF(0.118, 0.565, 1.0);  // background, and while pressed
  Color lineColor = rgbF(0.863, 0.863, 0.863);  // separator under the row, unless the view has noLines
};

// Rows lie one under the other. A row is rendered the first time it is on screen; rows that are
// on screen when inserted are rendered inside insertRow. Rows off screen are hidden.
class TableView : public Scroller {
 public:
  explicit TableView(const TableViewOptions& options);  // empty; rows get the view's width
  void insertRow(const RowOptions& row);  // at the bottom
  void deleteAllRows();  // removes every row and scrolls back to the top
  int numRows() const { return static_cast<int>(rows_.size()); }  // rows inserted and not deleted
  TableRowPtr row(int index) const;  // 1-based, nullptr outside

 protected:
  Point contentExtent() const override;
  void scrolled() override;
  bool touchBegan(Event& e) override;
  void touchDragStarted() override;
  void touchEnded(Event& e) override;

 private:
  void updateVisible();
  void setShown(TableRow& row, bool shown);
  bool call(const RowCallback& cb, TableRow& row, const char* phase);
  TableViewOptions tableOptions_;
  std::vector<TableRowPtr> rows_;
  double total_ = 0;
  int firstShown_ = 0, lastShown_ = -1;  // 0-based range of rows shown
  std::weak_ptr<TableRow> pressed_;
};
using TableViewPtr = std::shared_ptr<TableView>;
// parent nullptr: the stage.
TableViewPtr newTableView(const TableViewOptions& options, const GroupPtr& parent = nullptr);

// ---- Stepper --------------------------------------------------------------------------------

// A stepper's box in content units, its bounds, start value and callback.
struct StepperOptions {
  std::string id;
  double left = 0, top = 0;  // top-left corner
  double width = 100, height = 38;
  int initialValue = 0, minimumValue = 0, maximumValue = 100;  // the value stays within min..max
  // Phase "increment" or "decrement" and number "value", sent only when the value changes.
  std::function<bool(Event&)> onPress;
};

// A minus and a plus button around a whole number kept within the bounds; a maximum below the
// minimum prints a line and is taken as the minimum, a start value outside them is clamped.
class Stepper : public Widget {
 public:
  explicit Stepper(const StepperOptions& options);  // starts at the clamped start value
  int value() const { return value_; }  // within minimum..maximum
  void setValue(int v);  // clamped to the bounds; sends nothing
  // The bounds; a maximum given below the minimum is the minimum.
  int minimum() const { return min_; }
  int maximum() const { return max_; }

 private:
  bool onTouch(Event& e);
  void showLimits();
  int value_ = 0, min_ = 0, max_ = 0;
  std::function<bool(Event&)> onPress_;
  GroupPtr minus_, plus_;
};
using StepperPtr = std::shared_ptr<Stepper>;
// parent nullptr: the stage.
StepperPtr newStepper(const StepperOptions& options, const GroupPtr& parent = nullptr);

}  // namespace platform
