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

// Registers the faces listed in the resource file "fonts/faces.txt" (one "face<TAB>file" a line)
// and makes text drawing find fonts through the registry. Returns the faces registered.
int registerFaces();

}  // namespace font
