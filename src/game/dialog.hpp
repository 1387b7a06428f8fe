// The dialog box: a dark band across the top of the screen with one line of an NPC's talk.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.hpp"

// Bytes of one line the box lays out: far more than its band shows, and a line from map data may
// be of any length (wrapping costs time that grows faster than the text).
inline constexpr std::size_t kMaxDialogBytes = 1000;

class Dialog {
 public:
  // The band goes on top of everything shown now; the text lies directly on the stage above it.
  static std::shared_ptr<Dialog> create(std::string_view text);

  void setText(std::string_view text);
  // Removes the text and the band; later calls do nothing.
  void remove();

  bool isOpen() const { return group_ != nullptr; }

 private:
  friend struct DialogInspect;  // reads the band and the text

  platform::GroupPtr group_;
  platform::TextPtr text_;
};
using DialogPtr = std::shared_ptr<Dialog>;
