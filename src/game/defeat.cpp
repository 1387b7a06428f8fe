/*
 * Builds the defeat screen and turns a press of its button into a restart. The create step keeps
 * the button in a state shared across the module, and the destroy step empties it again. The
 * release handler changes the player record and the world data first and only then asks for the
 * fade to the world. Without a player record the map is still reset and the fade still requested.
 */
#include "game/defeat.hpp"
#include "game/defeat_inspect.hpp"

#include "game/font.hpp"
#include "game/player.hpp"
#include "game/metrics.hpp"
#include "game/ui.hpp"
#include "game/unit.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/renderer.hpp"

namespace defeat {
namespace {

constexpr const char* kSceneName = "defeat";
constexpr const char* kRestartMap = "kingdom";

struct State {
  platform::ButtonPtr exitButton;
};
// Never destroyed: it holds a display object at exit.
State& state() {
  static State& s = *new State();
  return s;
}

void create(platform::Scene& scene) {
  const game::Metrics& m = game::metrics();
  const platform::ScreenMetrics& sm = platform::screenMetrics();

  // Background and title are made without a parent and join the view below, background first, so
  // that it lies beneath the title and the button.
  auto background = platform::newImageRect(nullptr, "images/menu_background.png", m.maximumX, m.maximumY);
  background->x = m.originX;
  background->y = m.originY;

  auto title = platform::newText(nullptr, "DEFEAT!", sm.contentWidth / 3, 24, font::getFont(), font::getTitleSize());

  // A reference to the shared slot, so the assignment is what lets destroy and exitButton() reach
  // the button.
  platform::ButtonPtr& exit = state().exitButton;
  exit = ui::button(ui::kGreenButton, "Exit", 96, m.screenWidth - 192, m.screenHeight - 64, onExitBtnRelease);
  platform::print(platform::fmtNum(exit->x) + platform::fmtNum(exit->y));

  const platform::GroupPtr& view = scene.view();
  view->insert(background);
  view->insert(title);
  view->insert(exit);
}

void destroy() {
  platform::ButtonPtr& exit = state().exitButton;
  if (exit) exit->removeSelf();
  exit.reset();
}

}  // namespace

// The match is exact, case included: "Golem" gives "CogGolem", "golem" gives "", which the release
// handler takes as no stack to add.
std::string starterKind(const std::string& faction) {
  if (faction == "Human") return "Valkyrie";
  if (faction == "Imp") return "Archer";
  if (faction == "Golem") return "CogGolem";
  return "";
}

bool onExitBtnRelease(platform::Event&) {
  if (player()) {
    player()->dump();
    const std::string kind = starterKind(player()->getFaction());
    if (kind.empty())
      platform::print("defeat: no starting kind for the faction \"" + player()->getFaction() + "\"");
    else
      player()->addBattlePartyUnit(1, Unit::create(kind, player()->getLevel()));
    player()->dump();
  } else {
    platform::print("defeat: no player record");
  }
  worldData().prevMap.reset();
  worldData().nextMap = kRestartMap;
  // The world then places the hero at the map's start object.
  if (player()) player()->setLastLocation(std::nullopt, std::nullopt);
  ui::fadeTo("world");
  return true;
}

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("destroy", destroy);
}

void registerScene() { platform::registerScene(kSceneName, load); }

const platform::ButtonPtr& exitButton() { return state().exitButton; }

}  // namespace defeat
