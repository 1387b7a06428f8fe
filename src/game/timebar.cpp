/*
 * Shows a charge by giving two stacked images the same width and bringing one of them to the
 * front. update() and updateTenths() turn the charge into a width through the unit rules, and
 * setBarWidth() applies it and picks the image.
 */
#include "game/timebar.hpp"
#include "game/timebar_inspect.hpp"

#include "game/unit_rules.hpp"

namespace {
constexpr const char* kFullImage = "images/pixel_timebar_full.png";
constexpr const char* kChargingImage = "images/pixel_timebar.png";
}  // namespace

std::shared_ptr<Timebar> Timebar::create(const platform::GroupPtr& parent) {
  auto bar = std::make_shared<Timebar>();
  (parent ? parent : platform::stage())->insert(bar);
  auto self = std::static_pointer_cast<platform::Group>(bar);
  // Each image keeps its own height; only the width follows the charge.
  bar->full_ = platform::newImageRect(self, kFullImage, 0, platform::imageSize(kFullImage).y);
  // The charging image is inserted last, so a new bar shows it on top.
  bar->charging_ = platform::newImageRect(self, kChargingImage, 0, platform::imageSize(kChargingImage).y);
  return bar;
}

void Timebar::setBarWidth(int w) {
  width_ = w < 0 ? 0 : w;  // a charge below 0 draws an empty bar, never a negative width
  full_->setWidth(width_);
  charging_->setWidth(width_);
  // At 50 or more the full image covers the charging one; at 49 the charging image is back in
  // front.
  if (width_ >= maxBarWidth) setFull();
  else setCharging();
}

void Timebar::update(double percentIncrease) { setBarWidth(unit::barWidthForFraction(percentIncrease)); }

void Timebar::updateTenths(std::int64_t tenths) { setBarWidth(unit::barWidthForTenths(tenths)); }

void Timebar::setFull() { full_->toFront(); }

void Timebar::setCharging() { charging_->toFront(); }

int TimebarInspect::barWidth(const Timebar& bar) { return bar.width_; }
const platform::ImagePtr& TimebarInspect::fullImage(const Timebar& bar) { return bar.full_; }
const platform::ImagePtr& TimebarInspect::chargingImage(const Timebar& bar) { return bar.charging_; }
