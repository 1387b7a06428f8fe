// Widgets and moves the game's scenes share: the half-second fade between scenes, buttons in the
// game's style, the blue full-screen background and the dimmed panel of the army overlays.
#pragma once
#include <string>
#include <string_view>

#include "platform/display.hpp"
#include "platform/event.hpp"
#include "platform/widgets.hpp"

namespace ui {

inline constexpr const char* kGreenButton = "images/green_button.png";
inline constexpr const char* kBlueButton = "images/blue_button.png";

// Changes to a scene, fading over 500 ms; false when the change is refused.
bool fadeTo(std::string_view scene);
// A touch listener that does that and counts as handled.
platform::Listener fadeOnRelease(std::string scene);

// Options of a 32-high button on image: white label in the button font, grey while pressed.
platform::ButtonOptions buttonOptions(const char* image, std::string label, double width,
                                      platform::Listener onRelease);
// Such a button centred on (cx, cy), inside parent (none: the stage).
platform::ButtonPtr button(const char* image, std::string label, double width, double cx, double cy,
                           platform::Listener onRelease, const platform::GroupPtr& parent = nullptr);

// A notice that something the screen needs is missing: one line of white text on a dark,
// red-edged panel centred on (cx, cy), in a group of its own inside parent.
platform::GroupPtr notice(const platform::GroupPtr& parent, std::string text, double cx, double cy);

// A blue rectangle over the whole screen, on the stage until a view takes it.
platform::RectPtr blueBackground();

// The black panel of an overlay, offset in from the content edges, over a half-dark cover of the
// whole screen; both go into group. The panel's size.
struct PanelSize {
  double width, height;
};
PanelSize overlayPanel(const platform::GroupPtr& group, double offset);

}  // namespace ui
