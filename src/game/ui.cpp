/*
 * Builds the shared widgets and starts the faded scene changes. button() and notice() place what
 * they make by its centre, while blueBackground() and overlayPanel() size theirs from the screen
 * metrics. The functions keep no state: what they make is returned or goes into the caller's
 * group.
 */
#include "game/ui.hpp"

#include <utility>

#include "game/font.hpp"
#include "game/metrics.hpp"
#include "platform/renderer.hpp"
#include "platform/scenes.hpp"

namespace ui {

bool fadeTo(std::string_view scene) {
  platform::SceneOptions o;
  o.effect = "fade";
  o.time = 500;
  return platform::gotoScene(scene, o);
}

// The listener owns its copy of the name, so it may outlive the caller's string. It returns true
// even when fadeTo() reports a refusal.
platform::Listener fadeOnRelease(std::string scene) {
  return [scene = std::move(scene)](platform::Event&) {
    fadeTo(scene);
    return true;
  };
}

platform::ButtonOptions buttonOptions(const char* image, std::string label, double width,
                                      platform::Listener onRelease) {
  platform::ButtonOptions b;
  b.width = width;
  b.height = 32;
  // Both states use one image, so only the label's colour shows a press.
  b.defaultFile = b.overFile = image;
  b.label = std::move(label);
  b.font = font::getFont();
  b.fontSize = font::getButtonFontSize();
  b.labelColor = platform::rgb255(255, 255, 255);
  b.labelOverColor = platform::rgb255(128, 128, 128);
  b.onRelease = std::move(onRelease);
  return b;
}

platform::ButtonPtr button(const char* image, std::string label, double width, double cx, double cy,
                           platform::Listener onRelease, const platform::GroupPtr& parent) {
  auto b = platform::newButton(buttonOptions(image, std::move(label), width, std::move(onRelease)), parent);
  b->setAnchor(0.5, 0.5);
  b->x = cx;
  b->y = cy;
  return b;
}

platform::GroupPtr notice(const platform::GroupPtr& parent, std::string text, double cx, double cy) {
  auto box = platform::newGroup(parent);
  // Half of 260 by 32 is taken off the centre: with cx = 240 the panel runs from 110 to 370.
  auto panel = platform::newRoundedRect(box, cx - 130, cy - 16, 260, 32, 8);
  panel->fill = platform::rgbF(0, 0, 0, 0.75);
  panel->stroke = platform::rgb255(200, 60, 40);
  panel->strokeWidth = 1;
  auto label = platform::newText(box, std::move(text), cx, cy, font::getFont(), font::getButtonFontSize());
  label->anchorX = label->anchorY = 0.5;
  label->fill = platform::kWhite;
  return box;
}

platform::RectPtr blueBackground() {
  const game::Metrics& m = game::metrics();
  auto r = platform::newRect(nullptr, m.originX, m.originY, m.maximumX, m.maximumY);
  r->fill = platform::rgbF(0, 114 / 255.0, 188 / 255.0);
  return r;
}

PanelSize overlayPanel(const platform::GroupPtr& group, double offset) {
  const game::Metrics& m = game::metrics();
  const platform::ScreenMetrics& sm = platform::screenMetrics();
  // The cover goes into the group first, so the panel lies above it.
  auto cover = platform::newRect(group, m.originX, m.originY, m.maximumX, m.maximumY);
  cover->fill = platform::kBlack;
  cover->alpha = 0.5;

  // With content of 480 by 320 and an offset of 40 the panel is 400 by 240; its top is at 20,
  // which leaves 60 free below.
  const PanelSize size{sm.contentWidth - 2 * offset, sm.contentHeight - 2 * offset};
  auto panel = platform::newRoundedRect(group, offset, offset * 0.5, size.width, size.height, 16);
  panel->fill = platform::kBlack;
  panel->strokeWidth = 2;
  return size;
}

}  // namespace ui
