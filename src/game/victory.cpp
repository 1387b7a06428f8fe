/*
 * Shows a full-screen picture with a title, a heart and an Exit button, and fades to "battleScene"
 * when the button is released. registerScene ties load to the scene name, load hooks create, and
 * create hands onExitBtnRelease to the button.
 */
#include "game/victory.hpp"

#include "game/font.hpp"
#include "game/ui.hpp"
#include "platform/renderer.hpp"
#include "platform/widgets.hpp"

namespace victory {
namespace {

constexpr const char* kSceneName = "victory";

void create(platform::Scene& scene) {
  const platform::ScreenMetrics& sm = platform::screenMetrics();
  const double w = sm.contentWidth, h = sm.contentHeight;

  auto background = platform::newImageRect(nullptr, "images/menu_background.png", w, h);

  auto title = platform::newText(nullptr, "VICTORY!", w / 3, 24, font::getFont(), font::getTitleSize());

  auto heart = platform::newImageRect(nullptr, "images/heart.png", 32, 32);
  heart->anchorX = heart->anchorY = 0.5;
  heart->x = w * 0.3;
  heart->y = 100;

  auto button = ui::button(ui::kGreenButton, "Exit", 96, w - 96, h - 32, onExitBtnRelease);

  const platform::GroupPtr& view = scene.view();
  // The background covers the whole screen, so it goes in before the objects that must show over
  // it.
  view->insert(background);
  view->insert(title);
  view->insert(button);
  view->insert(heart);
}

}  // namespace

bool onExitBtnRelease(platform::Event&) {
  ui::fadeTo("battleScene");
  return true;
}

void load(platform::Scene& scene) {
  scene.on("create", create);
}

void registerScene() { platform::registerScene(kSceneName, load); }

}  // namespace victory
