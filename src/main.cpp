/*
 * The platform must be up before the game starts; a failed init returns 1 without a shutdown.
 */
#include "game/startup.hpp"
#include "platform/runtime.hpp"

int main() {
  platform::RuntimeOptions options;
  options.windowWidth = 960;
  options.windowHeight = 640;
  if (!platform::init(options)) return 1;
  game::startUp();
  platform::run();
  platform::shutdown();
  return 0;
}
