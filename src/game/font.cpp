/*
 * Returns fixed text sizes and picks the spelling of one font name by platform, with getFont
 * passing the running platform's name to getFontFor.
 */
#include "game/font.hpp"

#include "platform/system.hpp"

namespace font {

std::string getFontFor(std::string_view platformName) {
  return platformName == "Win" ? "Bavaria Regular" : "BavariaRegular";
}
std::string getFont() { return getFontFor(platform::platformName()); }
int getButtonFontSize() { return 12; }
int getTitleSize() { return 24; }
int getDamageSize() { return 14; }
int getBattleSize() { return 8; }
int getMenuSize() { return 10; }
int getShopSize() { return 12; }
int getDialogSize() { return 14; }

}  // namespace font
