// The easing schedule: a distance and a frame count become one increment per frame.
#pragma once
#include <string_view>
#include <vector>

namespace tessel {

// Frames of a duration in ms: max(1, ceil(ms / frame time)). An absent or non-finite time is 1.
int framesFor(double ms, double frameTime);

// n increments (n >= 1) that sum to `distance`, shaped by the curve `kind` ("linear" when empty).
// An unknown curve name prints a warning and uses "linear".
std::vector<double> easingSteps(double distance, int frames, std::string_view kind);
// The same increments written into `steps`, which keeps its storage: a list refilled again and
// again allocates nothing once it has grown.
void fillEasingSteps(std::vector<double>& steps, double distance, int frames, std::string_view kind);

}  // namespace tessel

#include "tessel/state.hpp"

namespace tessel {

// A step list for a value that the frame update lowers by each element (fades, tints, zoom):
// made from current - target, ending exactly on target.
StepList towards(double current, double target, int frames, std::string_view kind);

// Takes the next element of a list made by towards(); the last one lands exactly on its target.
// Returns the new value; `list` is done afterwards when it ran out.
double takeStep(StepList& list, double current);

}  // namespace tessel
