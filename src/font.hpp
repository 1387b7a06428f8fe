// The game's font table: one face and fixed text sizes.
#pragma once
#include <string>

namespace font {
std::string getFont();
int getButtonFontSize();
int getTitleSize();
int getDamageSize();
int getBattleSize();
int getMenuSize();
int getShopSize();
int getDialogSize();
}  // namespace font
