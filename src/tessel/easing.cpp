/*
 * Turns a change of value over time into a list of per-frame steps and plays that list back. A
 * duration becomes a frame count, the easing curve is sampled once per frame, and the differences
 * between samples are scaled to the wanted distance. towards() stores current minus target, so
 * takeStep() subtracts; the two must keep the same sign convention.
 */
#include <cmath>
#include <string>

#include "platform/console.hpp"
#include "platform/easing.hpp"
#include "tessel/easing_steps.hpp"

namespace tessel {

int framesFor(double ms, double frameTime) {
  if (!std::isfinite(ms) || !(frameTime > 0)) return 1;
  // A hair below a whole count must not add a frame through rounding of 1000 / 30.
  const double n = std::ceil(ms / frameTime - 1e-9);
  if (n < 1) return 1;
  // Capped before the cast, as converting a double too large for int is undefined.
  if (n > 1e7) return 10000000;
  return static_cast<int>(n);
}

void fillEasingSteps(std::vector<double>& steps, double distance, int frames, std::string_view kind) {
  const int n = frames < 1 ? 1 : frames;
  platform::EasingFn f = platform::easingByName(kind);
  if (!f) {
    platform::print("WARNING(easingHelper): Unknown easing \"" + std::string(kind) +
                    "\". Using linear.");
    f = platform::easing::linear;
  }
  // The samples of the curve go in first; each becomes its difference to the next in place.
  steps.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) steps[static_cast<std::size_t>(i)] = f(i, n, 0, 1000);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    // Reads the next sample before it is overwritten, so the loop must run upwards. Linear over 4
    // frames: samples 0, 250, 500, 750 become four steps of 250, and a distance of 10 scales them
    // to 2.5.
    const double next = i + 1 < n ? steps[static_cast<std::size_t>(i) + 1] : 1000.0;
    steps[static_cast<std::size_t>(i)] = next - steps[static_cast<std::size_t>(i)];
    sum += steps[static_cast<std::size_t>(i)];
  }
  // With no sum to scale by, the whole distance goes into the last step; a non-finite distance
  // leaves all steps zero.
  if (sum == 0 || !std::isfinite(distance)) {
    for (auto& s : steps) s = 0;
    if (std::isfinite(distance)) steps.back() = distance;
    return;
  }
  const double k = distance / sum;
  for (auto& s : steps) s *= k;
}

std::vector<double> easingSteps(double distance, int frames, std::string_view kind) {
  std::vector<double> steps;
  fillEasingSteps(steps, distance, frames, kind);
  return steps;
}

}  // namespace tessel

namespace tessel {

StepList towards(double current, double target, int frames, std::string_view kind) {
  StepList l;
  l.steps = easingSteps(current - target, frames, kind);
  l.target = target;
  return l;
}

double takeStep(StepList& list, double current) {
  // A finished or empty list is never indexed; it yields its target, or the value unchanged if it
  // has none.
  if (list.done()) return list.target.value_or(current);
  current -= list.steps[list.next++];
  if (list.done() && list.target) current = *list.target;
  return current;
}

}  // namespace tessel
