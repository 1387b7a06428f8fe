#include "font.hpp"

namespace font {
std::string getFont() { return "BavariaRegular"; }
int getButtonFontSize() { return 12; }
int getTitleSize() { return 24; }
int getDamageSize() { return 14; }
int getBattleSize() { return 8; }
int getMenuSize() { return 10; }
int getShopSize() { return 12; }
int getDialogSize() { return 14; }
}  // namespace font
