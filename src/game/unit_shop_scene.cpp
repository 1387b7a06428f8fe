/*
 * Lists the kinds the player has unlocked and sells them for hearts. create gathers the names and
 * inserts one blank row for each; renderRow fills a row when it first shows and records its stack,
 * and touchRow looks that stack up to learn what to buy. The names and stacks share the row's
 * position as their index, so their order must not change while the shop is open. One view holds
 * all of this until destroy empties it.
 */
#include "game/unit_shop_scene.hpp"
#include "game/unit_shop_scene_inspect.hpp"

#include "game/font.hpp"
#include "game/player.hpp"
#include "game/metrics.hpp"
#include "game/ui.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"

namespace unitShopScene {
namespace {

// The module's state is its view; never destroyed: it may hold display objects at exit.
View& state() {
  static View& v = *new View();
  return v;
}

// The text starts at 0, 0; callers place it afterwards, since some positions depend on its
// measured width.
platform::TextPtr text(const platform::GroupPtr& parent, const std::string& s, double size, platform::Color c) {
  auto t = platform::newText(parent, s, 0, 0, font::getFont(), size);
  t->fill = c;
  return t;
}

// Row objects are centred on their points explicitly: rows are drawn when they first show.
bool renderRow(platform::RowEvent& r) {
  View& v = state();
  // Rows count from 1 and the vectors from 0. An index of 0 would wrap to a huge number, which the
  // bounds check below turns away.
  const std::size_t i = static_cast<std::size_t>(r.index - 1);
  if (i >= v.buyableUnits.size()) return true;
  platform::print(std::to_string(r.index) + ": is now onscreen");
  const double h = r.contentHeight;
  auto row = std::static_pointer_cast<platform::Group>(r.row.shared_from_this());
  UnitPtr u = Unit::create(v.buyableUnits[i], 1);
  // Grown to fit the row at hand, so rows may be drawn in any order; the gaps hold null, which
  // touchRow checks for. Drawing a row again replaces its stack.
  if (v.rowUnits.size() <= i) v.rowUnits.resize(i + 1);
  v.rowUnits[i] = u;
  // The shop shows three quarters of the 64 unit size, so 48. Half of that, 24, is taken off below
  // to centre the picture, as setPos is given its corner.
  const double picture = Unit::minSpriteWidth * 0.75;
  u->setPos(ROW_HEIGHT - picture / 2, h * 0.5 - picture / 2);
  u->shopDisplay(row);
  const double ux = ROW_HEIGHT;

  auto name = text(row, u->getName(), font::getShopSize(), platform::kBlack);
  name->anchorX = name->anchorY = 0.5;
  name->x = ux + 75;
  name->y = h * 0.5;

  auto heart = platform::newImage(row, "images/heart.png", ux + 150, h * 0.5);
  heart->anchorX = heart->anchorY = 0.5;

  auto price = text(row, "1", font::getShopSize(), platform::kWhite);
  price->anchorX = price->anchorY = 0.5;
  price->x = heart->x;
  price->y = h * 0.5;
  return true;
}

bool rowOnScreen(platform::RowEvent& r) {
  platform::print(std::to_string(r.index) + ": is now onscreen");
  return true;
}

bool touchRow(platform::RowEvent& r) {
  View& v = state();
  // One touch can report several phases; acting on the press alone makes it count once.
  if (r.phase != "press") return true;
  const std::size_t i = static_cast<std::size_t>(r.index - 1);
  // A row not yet drawn has no stack to name its kind, and without a player nobody can pay; either
  // way the press does nothing.
  if (i >= v.rowUnits.size() || !v.rowUnits[i] || !player()) return true;
  const std::string kind = v.rowUnits[i]->getName();
  platform::print("Touched row:" + kind);
  if (player()->getHearts() > 0) {
    player()->buyUnit(kind, 1, 1);
    // The hearts are read again after the purchase, so the counter shows what is left.
    if (v.counter) v.counter->setText("x " + std::to_string(player()->getHearts()));
    return true;
  }
  if (!v.helpText) return true;
  v.helpText->setText("Not enough hearts!");
  // Each refusal resets the text 800 ms after itself, whatever came before.
  std::erase_if(v.helpResets, [](platform::TimerId id) { return !platform::timerPending(id); });
  // The id is kept so that destroy can cancel the timer; finished ones are dropped first, so the
  // list does not grow with every refusal. Refusals at 0 and 500 ms reset the text at 800 and 1300
  // ms.
  v.helpResets.push_back(platform::timer(
      800,
      [] {
        // The view is looked up when the timer fires, not captured, so the text it changes is the
        // one shown at that moment.
        const View& later = state();
        if (later.helpText) later.helpText->setText(kHelpWording);
      },
      v.helpText));
  return true;
}

void create(platform::Scene& scene) {
  View& v = state();
  const game::Metrics& m = game::metrics();
  const double W = platform::screenMetrics().contentWidth, H = platform::screenMetrics().contentHeight;
  v = View{};
  // Filled before the table exists, because renderRow ignores any row whose index has no name
  // here.
  if (player()) v.buyableUnits = player()->getUnlockedUnits();
  else platform::print("unitShopScene: no player record");

  auto background = ui::blueBackground();

  v.title = text(nullptr, "Unit Recruitment Shop", font::getShopSize(), platform::kWhite);
  v.title->x = H * 0.5 - v.title->width() / 2;
  v.title->y = 0;
  // Measured once the title has its text and font; the help text and the list both start just
  // below it.
  const double titleH = v.title->height();

  v.helpText = platform::newTextBox(nullptr, kHelpWording, 330, titleH, 130, 200, font::getFont(), font::getShopSize());
  v.helpText->fill = platform::kWhite;

  platform::TableViewOptions to;
  to.left = m.originX;
  to.top = titleH;
  to.width = 320;
  to.height = m.maximumY;
  to.maxVelocity = 1;
  to.friction = 0.972;
  to.noLines = false;
  to.isBounceEnabled = false;
  to.onRowRender = renderRow;
  to.onRowUpdate = rowOnScreen;
  to.onRowTouch = touchRow;
  v.list = platform::newTableView(to);
  // The rows carry no name of their own: row 1 stands for the first kind, and so on.
  for (std::size_t i = 0; i < v.buyableUnits.size(); ++i) {
    platform::RowOptions ro;
    ro.isCategory = false;
    ro.rowHeight = ROW_HEIGHT;
    ro.rowColor = platform::kWhite;
    ro.rowOverColor = platform::rgbF(0, 175 / 255.0, 250 / 255.0);
    ro.lineColor = platform::rgbF(150 / 255.0, 150 / 255.0, 150 / 255.0, 50 / 255.0);
    v.list->insertRow(ro);
  }

  v.exitButton = ui::button(ui::kGreenButton, "Exit", 96, W - 96, H - 64,
                                 ui::fadeOnRelease("world"));

  v.heart = platform::newImage(nullptr, "images/heart.png", v.list->width() + 40, v.helpText->height());

  v.counter = text(nullptr, " x " + std::to_string(player() ? player()->getHearts() : 0), font::getMenuSize(),
                   platform::kWhite);
  v.counter->x = v.heart->x + 30;
  v.counter->y = v.heart->y + 5;

  const platform::GroupPtr& sceneView = scene.view();
  // The order of insertion is the order of drawing, so the background goes first and lies behind
  // the rest.
  for (const platform::DisplayObjectPtr& o : std::initializer_list<platform::DisplayObjectPtr>{
           background, v.title, v.helpText, v.list, v.exitButton, v.heart, v.counter})
    sceneView->insert(o);
}

void destroy() {
  View& v = state();
  // Timers are cancelled before the view is emptied, since their ids are lost with it. Emptying it
  // also lets go of the row stacks.
  for (platform::TimerId id : v.helpResets) platform::cancelTimer(id);
  if (v.list) v.list->removeSelf();
  if (v.exitButton) v.exitButton->removeSelf();
  if (v.helpText) v.helpText->removeSelf();
  v = View{};
}

}  // namespace

const View& view() { return state(); }

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("destroy", destroy);
}

}  // namespace unitShopScene
