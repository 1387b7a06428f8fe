/*
 * Lets the player pick one of three factions and starts the game with it. create builds the view
 * with the button and the star rating out of sight; a tab press records the faction, changes the
 * text, brings both into place and deals out the stars. starterSelection reads that recorded name,
 * sets the start map and the new player record, and only then fades to "world". All steps share
 * the one View, which create and destroy reset, so a choice does not carry over to another visit.
 */
#include "game/new_player_scene.hpp"
#include "game/new_player_scene_inspect.hpp"

#include <cmath>

#include "game/font.hpp"
#include "game/player.hpp"
#include "game/metrics.hpp"
#include "game/ui.hpp"
#include "game/unit.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"
#include "platform/scenes.hpp"

namespace new_player_scene {
namespace {

constexpr const char* kSceneName = "new_player_scene";
constexpr const char* kStartMap = "humanKingdom";
constexpr std::int64_t kStartingSoldiers = 20;
constexpr double kHelpTop = 72;  // under the rating row (texts at 40, stars at 50 to 66)

// early must be at least 1 and early + late must make the six stars of the view, as in 4 + 2, 3 +
// 3 and 1 + 5.
struct Faction {
  const char* tabLabel;
  const char* tabImage;
  const char* faction;
  const char* description;
  const char* startingKind;
  int early, late;  // stars
};

const std::array<Faction, 3> kFactions = {{
    {"Humans", "images/fighter.png", "Human",
     "Humans are strong early on but are weaker late in the game", "Valkyrie", 4, 2},
    {"Imps", "images/archer.png", "Imp", "Imps are evenly balanced in the early and late game",
     "Archer", 3, 3},
    {"Golems", "images/mage.png", "Golem",
     "Golems are weak early on, but they gain immense strength later on", "CogGolem", 1, 5},
}};

// The module's state is its view; never destroyed: it may hold display objects at exit.
View& state() {
  static View& v = *new View();
  return v;
}

// contentWidth is read from the platform at each call, the other values from the set kept by
// game::metrics().
struct Metrics {
  double originX, originY, screenWidth, screenHeight, maximumX, maximumY, contentWidth;
};

Metrics metrics() {
  const game::Metrics& g = game::metrics();
  return {g.originX,  g.originY,  g.screenWidth, g.screenHeight,
          g.maximumX, g.maximumY, platform::screenMetrics().contentWidth};
}

// Matches the `faction` key, such as "Human", and not the tab label "Humans"; an unknown name
// gives nullptr.
const Faction* factionNamed(const std::string& name) {
  for (const auto& f : kFactions)
    if (name == f.faction) return &f;
  return nullptr;
}

// Stars left of lateStarX give the early rating, the others the late one.
void placeStars(const Faction& f) {
  // With early = 4, stars 1 to 3 go to s + 20, 40 and 60 beside star 0, and stars 4 and 5 to l and
  // l + 20: four early, two late. With early = 1 all five moved stars form the late row.
  View& v = state();
  const double s = v.starX, l = v.lateStarX;
  for (int i = 1; i < 6; ++i) {
    const int early = f.early;
    // Star 1 stays first; stars 2 .. early continue the early row, the rest start the late row.
    const double x = i < early ? s + 20.0 * i : l + 20.0 * (i - early);
    if (v.stars[static_cast<std::size_t>(i)]) v.stars[static_cast<std::size_t>(i)]->x = x;
  }
}

bool onTabPress(const Faction& f) {
  View& v = state();
  const Metrics m = metrics();
  v.selection = f.faction;
  if (v.helpText) v.helpText->setText(std::string(f.faction) + "\n\n" + f.description);
  if (v.button) {
    v.button->x = m.screenWidth - 64;
    v.button->y = m.screenHeight * 0.67 - 16;
  }
  // The children keep their own coordinates in the group, so moving it from -1000 to 0 brings
  // texts and stars into place together.
  if (v.rating) {
    v.rating->x = 0;
    v.rating->y = 0;
  }
  placeStars(f);
  return true;
}

void create(platform::Scene& scene) {
  View& v = state();
  const Metrics m = metrics();
  const platform::GroupPtr& sceneView = scene.view();
  v = View{};

  auto background = ui::blueBackground();

  // The box keeps a margin of 48 on both sides, so wrapped lines stay on the screen, and starts
  // below the rating row, so the description never runs through the stars.
  v.helpText = platform::newTextBox(
      nullptr,
      "Select your starting faction\nYour starting faction determines what nation you fight for, "
      "and what units are available to recruit.",
      48, kHelpTop, m.contentWidth - 96, m.screenHeight / 2, font::getFont(), 18);
  v.helpText->fill = platform::kWhite;

  v.button = ui::button(ui::kGreenButton, "Select Faction", 128, -1000, -1000, starterSelection);

  // The rating lives on the stage, out of sight until a tab is pressed.
  v.rating = platform::newGroup(nullptr);
  auto early = platform::newText(v.rating, "Early Game:", 40, 40, font::getFont(), 14);
  auto late = platform::newText(v.rating, "Late Game:", 280, 40, font::getFont(), 14);
  for (auto& t : {early, late}) t->fill = platform::kWhite;
  // The rows start 8 past the measured labels, so they follow the font. Both starts are kept
  // because placeStars needs them at each tab press.
  v.starX = early->x + early->width() + 8;
  v.lateStarX = late->x + late->width() + 8;
  for (int i = 0; i < 6; ++i) {
    auto star = platform::newImageRect(v.rating, "images/star_icon.png", 16, 16);
    star->x = i < 3 ? v.starX + 20.0 * i : v.lateStarX + 20.0 * (i - 3);
    star->y = 50;
    v.stars[static_cast<std::size_t>(i)] = star;
  }
  v.rating->x = -1000;
  v.rating->y = -1000;

  platform::TabBarOptions t;
  t.left = m.originX;
  t.top = m.screenHeight - 2 * TAB_BUTTON_HEIGHT;
  t.width = m.contentWidth;
  t.height = 2 * TAB_BUTTON_HEIGHT;
  t.backgroundFile = "images/invisible.png";
  t.tabSelectedLeftFile = t.tabSelectedMiddleFile = t.tabSelectedRightFile = "images/invisible.png";
  t.tabSelectedFrameWidth = 3 * TAB_BUTTON_WIDTH;
  t.tabSelectedFrameHeight = 3 * TAB_BUTTON_HEIGHT;
  for (const Faction& f : kFactions) {
    platform::TabOptions tab;
    tab.id = f.faction;
    tab.label = f.tabLabel;
    tab.defaultFile = tab.overFile = f.tabImage;
    tab.width = TAB_BUTTON_WIDTH;
    tab.height = TAB_BUTTON_HEIGHT;
    tab.font = font::getFont();
    tab.fontSize = 12;
    tab.labelColor = platform::kBlack;
    tab.labelOverColor = platform::kWhite;
    tab.selected = std::string(f.faction) == "Imp";  // drawn selected; nothing is chosen yet
    // Points into kFactions, which lives as long as the program, so the handler may keep it after
    // create returns.
    const Faction* fp = &f;
    tab.onPress = [fp](platform::Event&) { return onTabPress(*fp); };
    t.buttons.push_back(std::move(tab));
  }
  v.tabBar = platform::newTabBar(t);

  sceneView->insert(background);
  sceneView->insert(v.tabBar);
  sceneView->insert(v.helpText);
  sceneView->insert(v.button);
}

void destroy() {
  View& v = state();
  if (v.button) v.button->removeSelf();
  // The rating is on the stage and not in the scene's view, so it has to be removed here by hand.
  if (v.rating) v.rating->removeSelf();
  v = View{};
}

}  // namespace

const View& view() { return state(); }

bool starterSelection(platform::Event&) {
  View& v = state();
  const Faction* f = v.selection ? factionNamed(*v.selection) : nullptr;
  if (!f) {
    platform::print("new_player_scene: no faction selected");
    return true;
  }
  // The maps and the player record are set before the fade, so they are in place when "world"
  // opens. The start map is the same for each faction; only the faction name and the kind of the
  // 20 starting soldiers differ.
  worldData().prevMap.reset();
  worldData().nextMap = kStartMap;
  UnitPtr starter = Unit::create(f->startingKind, kStartingSoldiers);
  player() = Player::create(f->faction, std::move(starter));
  ui::fadeTo("world");
  return true;
}

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("destroy", destroy);
}

void registerScene() { platform::registerScene(kSceneName, load); }

}  // namespace new_player_scene
