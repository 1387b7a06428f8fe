// What a charge bar holds, for tests: its width and its two images.
#pragma once

#include "game/timebar.hpp"
#include "platform/display.hpp"

struct TimebarInspect {
  static int barWidth(const Timebar& bar);
  static const platform::ImagePtr& fullImage(const Timebar& bar);
  static const platform::ImagePtr& chargingImage(const Timebar& bar);
};
