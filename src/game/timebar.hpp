// The charge bar of a player stack: a full image under a charging image, up to 50 wide.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/display.hpp"

class Timebar : public platform::Group {
 public:
  static constexpr int maxBarWidth = 50;
  // A new bar on `parent` (the stage when null); both images start 0 wide.
  static std::shared_ptr<Timebar> create(const platform::GroupPtr& parent = nullptr);

  // percentIncrease: the charge as a fraction of a full charge.
  void update(double percentIncrease);
  // The same for a charge kept in whole tenths, without rounding error.
  void updateTenths(std::int64_t tenths);
  void setFull();
  void setCharging();

 private:
  friend struct TimebarInspect;  // reads the width and the two images

  void setBarWidth(int w);
  platform::ImagePtr full_, charging_;
  int width_ = 0;
};
