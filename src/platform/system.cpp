/*
 * Answers questions about the machine: font files, platform name and memory use. A face is looked
 * up in the registry first, then through fontconfig with the answer cached, and last replaced by
 * the system font. The registry, the match cache, the family list and the texture byte count live
 * in function-local statics, created on first use and kept for the run.
 */
#include "platform/system.hpp"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <system_error>

namespace platform {
namespace {

// The transparent comparator lets find take a string_view without building a string.
std::map<std::string, std::filesystem::path, std::less<>>& registry() {
  static std::map<std::string, std::filesystem::path, std::less<>> r;
  return r;
}

// Fontconfig lookups are slow; a face asks fontconfig once per run.
std::map<std::string, std::string, std::less<>>& matchCache() {
  static std::map<std::string, std::string, std::less<>> m;
  return m;
}

long& textureBytes() {
  static long bytes = 0;
  return bytes;
}

FcConfig* fontConfig() {
  // Initialised once; after a failure the pointer stays null, and callers then report no match or
  // no families.
  static FcConfig* config = FcInit() ? FcConfigGetCurrent() : nullptr;
  return config;
}

bool exists(const std::string& file) {
  std::error_code ec;
  // The error_code overload turns a file system error into false where the other one would throw.
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

// The file fontconfig picks for a family, or "" when the family is not installed (when
// `exact` is set) or nothing matches. The family goes in as a value, never parsed as a pattern.
std::string fcMatch(const std::string& family, bool exact) {
  FcConfig* config = fontConfig();
  if (!config) return "";
  FcPattern* pat = FcPatternCreate();
  if (!pat) return "";
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return "";
  std::string file;
  // FcFontMatch returns the nearest font even when the family is absent, so an exact request must
  // find its name in the result. A font can carry several family names, hence the loop; case is
  // ignored.
  bool named = !exact;
  FcChar8* value = nullptr;
  for (int i = 0; !named && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    named = strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0;
  if (named && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
    file = reinterpret_cast<const char*>(value);
  FcPatternDestroy(match);
  return exists(file) ? file : "";
}

const std::vector<std::string>& fontconfigFamilies() {
  static const std::vector<std::string> families = [] {
    std::vector<std::string> out;
    FcConfig* config = fontConfig();
    if (!config) return out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = pat && os ? FcFontList(config, pat, os) : nullptr;
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* value = nullptr;
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &value) == FcResultMatch; ++k)
          out.emplace_back(reinterpret_cast<const char*>(value));
      }
      FcFontSetDestroy(set);
    }
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    return out;
  }();
  return families;
}

}  // namespace

std::string platformNameFrom(std::string_view sdlName) {
  if (sdlName == "Windows") return "Win";
  return std::string(sdlName);
}

std::string platformName() { return platformNameFrom(SDL_GetPlatform()); }

std::vector<std::string> installedFontNames() {
  std::vector<std::string> names = fontconfigFamilies();
  for (const auto& [face, file] : registry()) names.push_back(face);
  // unique removes only neighbouring repeats, so the sort must come first. It works on a copy,
  // leaving the cached family list as it was.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void registerFont(std::string face, std::filesystem::path file) {
  registry()[std::move(face)] = std::move(file);
}

void clearFontRegistry() { registry().clear(); }

std::string systemFontFile() {
  static const std::string file = [] {
    // Any nearest match will do here, so the family name is not checked.
    std::string f = fcMatch("sans-serif", false);
    if (f.empty()) f = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return f;
  }();
  return file;
}

std::string fontFileFor(std::string_view face) {
  if (auto it = registry().find(face); it != registry().end()) {
    std::string file = it->second.string();
    // A registered file that is no longer there falls through to fontconfig.
    if (exists(file)) return file;
  }
  auto& cache = matchCache();
  auto it = cache.find(face);
  // A miss is cached too, as an empty string, so an uninstalled face costs one lookup. The system
  // font is put in on return and not stored under the face.
  if (it == cache.end()) it = cache.emplace(std::string(face), fcMatch(std::string(face), true)).first;
  return it->second.empty() ? systemFontFile() : it->second;
}

// Releases pass a negative delta. The amount has to equal the one added at creation, or the total
// drifts.
void addTextureMemory(long delta) { textureBytes() += delta; }

long textureMemory() { return textureBytes(); }

long programMemory() {
  struct mallinfo2 mi = mallinfo2();
  // Bytes in use inside the heap arenas plus those in blocks mapped separately; freed memory that
  // malloc still keeps is not counted.
  long heap = static_cast<long>(mi.uordblks + mi.hblkhd);
  if (heap > 0) return heap;
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    // The second number in statm is the resident size in pages: 2500 pages of 4096 bytes give
    // 10240000.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace platform
