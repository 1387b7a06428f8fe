// Device information and the font registry.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "Linux", "Win" (SDL's "Windows"), "Mac OS X", "Android" ...
std::string platformName();
// Maps an SDL platform text to ours (any other text stays as it is); split out so the mapping can
// be checked anywhere.
std::string platformNameFrom(std::string_view sdlName);

// Installed font family names (fontconfig) and the faces of the registry, sorted, no repeats.
std::vector<std::string> installedFontNames();

// Makes a face name stand for a font file (a bundled font). Later registrations replace.
void registerFont(std::string face, std::filesystem::path file);
void clearFontRegistry();  // forgets every registered face
// Registers the faces of a list of "face<TAB>file" lines (blank lines and "#" lines skipped).
// A relative file lies beside the list and may not climb out of its folder; an absolute file
// must lie in a system font folder. Bad lines print a line and are skipped. Gives the number of
// faces registered.
int loadFontFaces(const std::filesystem::path& list);
// The list the runtime reads at start-up (in place of any earlier registrations), inside the
// resource directory.
inline constexpr const char* kFontFacesList = "fonts/faces.txt";
// The file for a face: the registry first, then an installed family of that name, then the
// system font. Never empty while any font is installed.
std::string fontFileFor(std::string_view face);
// The system font: fontconfig's "sans-serif", else DejaVu Sans.
std::string systemFontFile();

// Texture memory in use, in bytes; the renderer reports each texture it makes and frees.
void addTextureMemory(long delta);
long textureMemory();  // bytes of the textures alive now

// Bytes of heap the program's own data holds (the resident size where the heap cannot tell).
long programMemory();

}  // namespace platform
