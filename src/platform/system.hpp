// Device information and the font registry.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "Linux", "Win" (SDL's "Windows"), "Mac OS X", "Android" ...
std::string platformName();
// Maps an SDL platform text to ours; split out so the mapping can be checked anywhere.
std::string platformNameFrom(std::string_view sdlName);

// Installed font family names (fontconfig) and the faces of the registry, sorted, no repeats.
std::vector<std::string> installedFontNames();

// Makes a face name stand for a font file (a bundled font). Later registrations replace.
void registerFont(std::string face, std::filesystem::path file);
void clearFontRegistry();
// The file for a face: the registry first, then an installed family of that name, then the
// system font. Never empty while any font is installed.
std::string fontFileFor(std::string_view face);
// The system font: fontconfig's "sans-serif", else DejaVu Sans.
std::string systemFontFile();

// Texture memory in use, in bytes; the renderer reports each texture it makes and frees.
void addTextureMemory(long delta);
long textureMemory();

// Bytes of heap the program's own data holds (the resident size where the heap cannot tell).
long programMemory();

}  // namespace platform
