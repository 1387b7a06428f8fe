#include "game/startup.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "game/battle_scene.hpp"
#include "game/defeat.hpp"
#include "game/font.hpp"
#include "game/menu.hpp"
#include "game/menu_scene.hpp"
#include "game/metrics.hpp"
#include "game/new_player_scene.hpp"
#include "game/split_unit_scene.hpp"
#include "game/startup_inspect.hpp"
#include "game/unit_info_scene.hpp"
#include "game/unit_shop_scene.hpp"
#include "game/victory.hpp"
#include "game/world.hpp"
#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/random.hpp"
#include "platform/renderer.hpp"
#include "platform/scenes.hpp"
#include "platform/system.hpp"

namespace game {

namespace {

struct SceneEntry {
  std::string_view name;
  platform::SceneLoad load;  // empty until the scene's module exists
};

// The names here are the strings that gotoScene takes, such as "menu" at the end of startUp, so
// renaming an entry means changing its callers too.
const std::vector<SceneEntry>& registry() {
  static const std::vector<SceneEntry> entries = {
      {"menu", menu::load},
      {"new_player_scene", new_player_scene::load},
      {"world", world::load},
      {"battleScene", battleScene::load},
      {"defeat", defeat::load},
      {"menuScene", menuScene::load},
      {"splitUnitScene", splitUnitScene::load},
      {"unitInfoScene", unitInfoScene::load},
      {"unitShopScene", unitShopScene::load},
      {"victory", victory::load},
  };
  return entries;
}

// The unsigned char parameter matters: std::tolower is undefined for negative values other than
// EOF, and a char past 127 may be negative.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

const std::vector<std::string_view>& sceneNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const auto& e : registry()) n.push_back(e.name);
    return n;
  }();
  return names;
}

// An entry with an empty load function is passed over, though sceneNames still lists it.
void registerScenes() {
  for (const auto& e : registry())
    if (e.load) platform::registerScene(std::string(e.name), e.load);
}

void startUp() {
  // The run's random numbers.
  platform::seedRandomFromClock();

  // Display defaults: top-left anchors; the platform filters textures nearest-neighbour and
  // shows no status bar on the desktop. The runtime maps the game's faces at its start.
  platform::setDefaultAnchor(0, 0);

  // Screen metrics and their line.
  platform::print(metricsLine(measureMetrics()));

  // Font diagnostic.
  const std::vector<std::string> fonts = platform::installedFontNames();
  platform::print("\rFont count = " + platform::fmtNum(static_cast<double>(fonts.size())));
  for (const auto& name : fonts)
    if (lower(name).find("ba") != std::string::npos) platform::print("fontname = " + name);

  // Purge on every change, then the title.
  platform::setPurgeOnSceneChange(true);
  registerScenes();
  platform::gotoScene("menu");
}

}  // namespace game
