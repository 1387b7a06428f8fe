// The three file roots (resources, documents, temporary files) and confined path lookup.
// Names that come from data are relative to a root and never leave it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The three roots a path may name; every path is confined to its root.
enum class Dir { Resource, Documents, Temporary };

// "Resource" or "" -> Resource, "Documents", "Temporary"; any other word -> nullopt.
std::optional<Dir> dirFromName(std::string_view word);

// Resource root: the runtime's resource directory, by default the "assets" folder beside the
// executable. Documents root: the user's data
// folder for the game (created on first use). Temporary root: the system's temporary folder.
std::filesystem::path directory(Dir dir);
// Replaces a root (tests point them at temporary folders); an empty path restores the default.
void setDirectory(Dir dir, const std::filesystem::path& root);

// Normalises a relative name ("a/./b/../c" -> "a/c"). Refuses, with an "ERROR: " line, empty names,
// NUL and other control bytes, backslashes, absolute paths, drive letters and ".." that climbs out.
std::optional<std::string> confineName(std::string_view name);

// The full path of a name inside a root, or nullopt when the name is refused. The file need not
// exist. In the writable roots a symbolic link that leads outside the root is refused as well.
std::optional<std::filesystem::path> pathFor(std::string_view name, Dir dir = Dir::Resource);

// A name relative to the folder of another name in the same root ("maps/a.tsx" + "../img/t.png"
// -> "img/t.png"), still confined to the root; nullopt, with a line, when either is refused.
std::optional<std::string> nameBeside(std::string_view fromName, std::string_view name);
// nameBeside's name as pathFor gives it; nullopt when either refuses it.
std::optional<std::filesystem::path> pathBeside(std::string_view fromName, std::string_view name,
                                                Dir dir = Dir::Resource);

// Spare capacity a read text keeps past its end, enough for a JSON parser's padding.
inline constexpr std::size_t kTextPadding = 64;
// Reads a whole file. On failure gives nullopt and, when asked, the system's reason.
std::optional<std::string> readText(const std::filesystem::path& path, std::string* reason = nullptr);
// Reads a named file from a root; a refused name reads as not found.
std::optional<std::string> readText(std::string_view name, Dir dir, std::string* reason = nullptr);

// Copies a file between roots, replacing the target. The target appears whole or not at all.
// Prints an "ERROR: " line and returns false on failure.
bool copyFile(std::string_view fromName, Dir fromDir, std::string_view toName, Dir toDir);

}  // namespace platform
