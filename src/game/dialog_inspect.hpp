// What a dialog box holds, for tests: its band and its text (nullptr once removed).
#pragma once

#include "game/dialog.hpp"
#include "platform/display.hpp"

struct DialogInspect {
  static const platform::GroupPtr& group(const Dialog& dialog);
  static const platform::TextPtr& text(const Dialog& dialog);
};
