// The font table: the face the game's texts use and the fixed text sizes.
#pragma once
#include <string>
#include <string_view>

namespace font {

// "Bavaria Regular" on the platform "Win", "BavariaRegular" everywhere else.
std::string getFont();
std::string getFontFor(std::string_view platformName);
int getButtonFontSize();
int getTitleSize();
int getDamageSize();
int getBattleSize();
int getMenuSize();
int getShopSize();
int getDialogSize();

}  // namespace font
