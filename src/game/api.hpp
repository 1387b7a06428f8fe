// The boss service, planned and not yet built: every operation takes its arguments and does
// nothing.
#pragma once
#include <any>
#include <functional>

namespace api {

void getBoss(const std::any& bossId);
void getBosses(const std::any& area);
void save(const std::any& player, const std::function<void()>& callback);
void getBossHealth(const std::any& bossId);
void takeDamage(const std::any& dmg, const std::any& bossId);

}  // namespace api
