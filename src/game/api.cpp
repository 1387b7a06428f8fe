/*
 * Gives the boss operations empty bodies; save never calls its callback.
 */
#include "game/api.hpp"

namespace api {

void getBoss(const std::any&) {}
void getBosses(const std::any&) {}
void save(const std::any&, const std::function<void()>&) {}
void getBossHealth(const std::any&) {}
void takeDamage(const std::any&, const std::any&) {}

}  // namespace api
