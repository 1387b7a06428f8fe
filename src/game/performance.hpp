// A developer's meter at the top of the screen: frame rate, texture memory and the memory the
// program holds, updated every frame; a tap stops and restarts it.
#pragma once
#include <string>

#include "platform/event.hpp"

namespace performance {

// Makes the meter's text and starts updating it on every frame.
void newPerformanceMeter();
// One update of the meter (the frame handler the meter adds and removes).
bool labelUpdater(platform::Event& e);

// The meter's text for an interval since the last update and the two memory figures. An
// interval of 0 or less keeps `lastFps`.
std::string meterText(double intervalMs, long textureBytes, long programBytes, long& lastFps);

}  // namespace performance
