#include "game/dialog.hpp"
#include "game/dialog_inspect.hpp"

#include "game/font.hpp"
#include "game/metrics.hpp"
#include "platform/console.hpp"

namespace {
// A line longer than kMaxDialogBytes, cut at the last whole UTF-8 character within it, with a line.
std::string_view shown(std::string_view text) {
  if (text.size() <= kMaxDialogBytes) return text;
  std::size_t end = kMaxDialogBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  platform::print("WARNING(dialog): a line of " + std::to_string(text.size()) + " bytes is cut to " +
                  std::to_string(end));
  return text.substr(0, end);
}
}  // namespace

std::shared_ptr<Dialog> Dialog::create(std::string_view text) {
  const game::Metrics& m = game::metrics();
  auto d = std::make_shared<Dialog>();
  d->group_ = platform::newGroup(nullptr);
  d->group_->x = m.originX;
  d->group_->y = m.originY;
  platform::newImage(d->group_, "images/menu_background.png");
  // The band is as wide as the screen and 50 high, whatever the background's own size.
  const double w = d->group_->width(), h = d->group_->height();
  if (w > 0) d->group_->xScale = m.maximumX / w;
  if (h > 0) d->group_->yScale = 50 / h;
  // The text starts a little inside the band's top edge, so its first line is not cut off.
  d->text_ = platform::newTextBox(nullptr, shown(text), m.originX + 10, m.originY + 4, m.maximumX - 20, 46,
                                  font::getFont(), font::getDialogSize());
  return d;
}

void Dialog::setText(std::string_view text) {
  if (text_) text_->setText(std::string(shown(text)));
}

void Dialog::remove() {
  if (text_) text_->removeSelf();
  if (group_) group_->removeSelf();
  text_.reset();
  group_.reset();
}

const platform::GroupPtr& DialogInspect::group(const Dialog& dialog) { return dialog.group_; }
const platform::TextPtr& DialogInspect::text(const Dialog& dialog) { return dialog.text_; }
