// Arbitrary outlines never reach Box2D in a form its assertions reject, and every part is valid.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/console.hpp"
#include "platform/physics.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (platform::setConsoleSink([](std::string_view) {}), true);
  (void)quiet;
  if (size < 1) return 0;
  // First byte picks the coordinate form: small integers make touching and straight outlines.
  bool small = data[0] & 1;
  std::vector<double> flat;
  for (size_t i = 1; small ? i < size : i + 4 <= size; i += small ? 1 : 4) {
    if (small) {
      flat.push_back(static_cast<int8_t>(data[i]) % 16 * 4.0);
    } else {
      float f;
      std::memcpy(&f, data + i, 4);
      flat.push_back(f);
    }
  }
  auto parts = platform::convexParts(flat, 30);
  for (const auto& p : parts) {
    if (p.size() < 3 || p.size() > 8) std::abort();
    for (size_t i = 0; i < p.size(); ++i) {
      auto [x0, y0] = p[i];
      auto [x1, y1] = p[(i + 1) % p.size()];
      auto [x2, y2] = p[(i + 2) % p.size()];
      if (!((x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1) > 0)) std::abort();
    }
  }
  static platform::PhysicsWorld world;
  auto target = std::make_shared<platform::PoseTarget>();
  platform::BodyDef def;
  def.type = platform::BodyType::Dynamic;
  def.parts.resize(1);
  def.parts[0].shape = flat;
  auto body = world.addBody(target, def);
  world.step(1.0 / 30);
  body->remove();
  return 0;
}
