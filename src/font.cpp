/*
 * Picks the face name for the running platform, hands out constant text sizes, and fills the
 * platform's font registry from a list in the resources. registerFaces first routes face lookups
 * through that registry, then reads the list line by line. A bad line costs only its own face: it
 * is reported and skipped.
 */
#include "font.hpp"

#include <filesystem>
#include <sstream>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "platform/system.hpp"

namespace font {

// The comparison is exact and case-sensitive.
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

namespace {

// Accepts a regular file whose extension has one of these four spellings; ".Ttf" is refused. The
// error code keeps a path that cannot be examined from throwing, and it counts as no font.
bool fontFile(const std::filesystem::path& p) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  const std::string ext = p.extension().string();
  return ext == ".ttf" || ext == ".otf" || ext == ".TTF" || ext == ".OTF";
}

}  // namespace

int registerFaces() {
  // Set before the list is read, so the resolver is in place even when the list is missing.
  platform::setFontResolver([](std::string_view face) { return platform::fontFileFor(face); });
  auto text = platform::readText("fonts/faces.txt", platform::Dir::Resource);
  if (!text) {
    platform::print("WARNING(registerFaces): no fonts/faces.txt; texts use the system font.");
    return 0;
  }
  int count = 0;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    // A list saved with Windows line ends leaves a '\r' on each line, which would otherwise become
    // part of the file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    // A tab in first place would mean an empty face name. Only the first tab divides the line;
    // later ones stay in the file name.
    if (tab == std::string::npos || tab == 0) {
      platform::print("WARNING(registerFaces): a line without \"face<TAB>file\" skipped: " + line);
      continue;
    }
    const std::string face = line.substr(0, tab);
    const std::string file = line.substr(tab + 1);
    // A bundled font lies inside the resources; an installed one is named by its full path.
    std::optional<std::filesystem::path> path;
    if (std::filesystem::path(file).is_absolute())
      path = std::filesystem::path(file);
    else
      path = platform::pathFor(file, platform::Dir::Resource);
    if (!path || !fontFile(*path)) {
      platform::print("WARNING(registerFaces): font file for \"" + face + "\" not found: " + file);
      continue;
    }
    platform::registerFont(face, *path);
    // Counts accepted lines, so a face listed twice counts twice.
    ++count;
  }
  return count;
}

}  // namespace font
