/*
 * Builds the victory screen, whose one button leads to "battleScene". registerScene hands load to
 * the platform under the scene's name, load hooks the create event, and create then builds the
 * objects and places them in the scene's view.
 */
#include "victory.hpp"

#include "font.hpp"
#include "platform/renderer.hpp"
#include "platform/widgets.hpp"

namespace victory {
namespace {

constexpr const char* kSceneName = "victory";

void create(platform::Scene& scene) {
  const platform::ScreenMetrics& sm = platform::screenMetrics();
  const double w = sm.contentWidth, h = sm.contentHeight;

  auto background = platform::newImageRect(nullptr, "images/menu_background.png", w, h);
  background->anchorX = background->anchorY = 0;
  background->x = 0;
  background->y = 0;

  auto title = platform::newText(nullptr, "VICTORY!", w / 3, 24, font::getFont(), font::getTitleSize());
  title->anchorX = title->anchorY = 0;
  title->x = w / 3;
  title->y = 24;

  auto heart = platform::newImageRect(nullptr, "images/heart.png", 32, 32);
  heart->anchorX = heart->anchorY = 0.5;
  heart->x = w * 0.3;
  heart->y = 100;

  platform::ButtonOptions b;
  b.width = 96;
  b.height = 32;
  b.defaultFile = b.overFile = "images/green_button.png";
  b.label = "Exit";
  b.font = font::getFont();
  b.fontSize = font::getButtonFontSize();
  b.labelColor = platform::rgb255(255, 255, 255);
  b.labelOverColor = platform::rgb255(128, 128, 128);
  b.onRelease = onExitBtnRelease;
  auto button = platform::newButton(b);
  button->setAnchor(0.5, 0.5);
  // The centre lies 96 from the right and 32 from the bottom, which leaves margins of 48 and 16
  // around the 96 by 32 button.
  button->x = w - 96;
  button->y = h - 32;

  // The objects were made without a parent, so they join the scene only here. The background goes
  // in first, ahead of what has to show above it.
  const platform::GroupPtr& view = scene.view();
  view->insert(background);
  view->insert(title);
  view->insert(button);
  view->insert(heart);
}

}  // namespace

bool onExitBtnRelease(platform::Event&) {
  platform::SceneOptions o;
  o.effect = "fade";
  o.time = 500;
  platform::gotoScene("battleScene", o);
  return true;
}

void load(platform::Scene& scene) {
  // The listener keeps this address, so the Scene must stay in place for as long as its create
  // event can fire.
  platform::Scene* s = &scene;
  scene.addEventListener("create", [s](platform::Event&) {
    create(*s);
    return true;
  });
}

void registerScene() { platform::registerScene(kSceneName, load); }

}  // namespace victory
