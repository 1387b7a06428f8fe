#include "game/dialog.hpp"

#include "game/font.hpp"
#include "game/startup.hpp"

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
  d->text_ = platform::newTextBox(nullptr, text, m.originX + 10, m.originY + 4, m.maximumX - 20, 46,
                                  font::getFont(), font::getDialogSize());
  return d;
}

void Dialog::setText(std::string_view text) {
  if (text_) text_->setText(std::string(text));
}

void Dialog::remove() {
  if (text_) text_->removeSelf();
  if (group_) group_->removeSelf();
  text_.reset();
  group_.reset();
}
