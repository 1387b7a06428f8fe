// Frame clock, delayed calls and tweens.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/display.hpp"
#include "platform/easing.hpp"

namespace platform {

inline constexpr double kFrameRate = 30;
double frameRate();              // the configured frame rate (30)
double now();                    // ms since start (the virtual clock in tests)
double frameTime();              // ms since start at the current frame
std::uint64_t frameCount();      // frames run so far

using TimerId = std::uint64_t;   // 0 is never a valid id
// Calls fn in the first frame whose time reaches now + ms, `iterations` times (0: for ever).
// With a bound object, the call ends without firing once the object is removed. No fn gives 0; a
// delay below 0 or not a number prints a line and is 0; iterations below 0 are 1.
TimerId timer(double ms, std::function<void()> fn, const DisplayObjectPtr& bound = nullptr, int iterations = 1);
void cancelTimer(TimerId id);  // an unknown or finished id does nothing
// Whether the call has yet to fire (false for an unknown id, or once its bound object is removed).
bool timerPending(TimerId id);

inline constexpr double kDefaultTweenTime = 500;

// The properties a tween moves, each optional: position in parent units, alpha 0..1, scales as
// factors, rotation in degrees, size in the object's units.
struct TweenProps {
  std::optional<double> x{}, y{}, alpha{}, xScale{}, yScale{}, rotation{}, width{}, height{};
};
// A tween's length and delay in ms (not a number or below 0: 0), easing and completion call.
struct TweenOptions {
  double time = kDefaultTweenTime;
  double delay = 0;
  EasingFn easing = nullptr;  // nullptr: linear
  std::function<void(DisplayObject&)> onComplete{};  // called with the object at the end; not for a cancelled tween
};
using TweenId = std::uint64_t;
// Moves the given properties from their values when the tween starts to the targets. A removed
// object ends its tweens without the completion call. No object prints a line and gives 0; a
// target that is not a number prints a line and is left out.
TweenId transitionTo(const DisplayObjectPtr& obj, const TweenProps& props, TweenOptions options = {});
void cancelTween(TweenId id);  // an unknown or finished id does nothing
void cancelTweens(const DisplayObject* obj);  // every tween of the object
// Whether the tween still runs (false for an unknown id, or once its object is removed).
bool tweenActive(TweenId id);

}  // namespace platform
