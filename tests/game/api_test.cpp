// The boss service stub.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "game/api.hpp"

namespace {

// The callback counts its calls, so the final zero shows that save did not run it. A null callback
// and a negative argument must be accepted too.
TEST(BossStub, EveryOperationDoesNothing) {
  int called = 0;
  std::function<void()> callback = [&called] { ++called; };
  static_assert(std::is_void_v<decltype(api::getBoss(1))>);
  api::getBoss(1);
  api::getBoss(std::string("x"));
  api::getBosses({});
  api::save({}, callback);
  api::save(3.5, nullptr);
  api::getBossHealth(-1);
  api::takeDamage(100, 7);
  EXPECT_EQ(called, 0);
}

}  // namespace
