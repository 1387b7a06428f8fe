// Touch input: one touch at a time, in content coordinates.
//
// A touch goes to the objects under it, top-most first, until a "touch" listener returns true.
// With the focus set, the rest of that touch goes to the focused object alone. The focus clears
// when its touch ends or is cancelled, when the object is removed, or when it stops listening
// to "touch". A release near the start also sends "tap" to the objects under it.
#pragma once
#include "platform/display.hpp"

namespace platform {

// The phases of one touch, in the order a touch goes through them.
enum class TouchPhase { Began, Moved, Ended, Cancelled };
// "began", "moved", "ended", "cancelled"; "?" for a value outside the enum.
const char* phaseName(TouchPhase p);

// nullptr clears; a removed object prints a line and clears the focus.
void setFocus(const DisplayObjectPtr& obj);
DisplayObjectPtr focus();  // the focused object, or nullptr (also once it is removed)
bool isFocused(const DisplayObject* obj);  // false for nullptr

// While blocked, touches reach nothing; blocking cancels the touch under way.
void setInputBlocked(bool blocked);
bool inputBlocked();  // whether touches are blocked now

// Feeds one touch event (the runtime calls this for SDL mouse and finger events; tests call it
// directly), in content units. A began while another touch is down, a phase with no touch under
// way and a point that is not a number are ignored.
void sendTouch(TouchPhase phase, double x, double y);
bool touchActive();  // a touch is under way (began, not yet ended or cancelled)
// Ends the touch under way with "cancelled" at its last point (the window lost the focus).
void cancelTouch();

// Objects whose box holds the content point, top-most first (visible or hit-testable ones); none
// for a point that is not a number.
std::vector<DisplayObjectPtr> hitTest(double x, double y);

// An invisible, hit-testable rectangle over the whole window that takes every touch and tap
// (modal overlays put one on top of the stage before they build their own view).
RectPtr newTouchBlocker(const GroupPtr& parent = nullptr);

// Largest distance in content units between began and ended for a tap.
inline constexpr double kTapSlop = 10;

}  // namespace platform
