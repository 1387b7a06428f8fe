#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/internal.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/system.hpp"

namespace platform {
namespace {
// The renderer textures upload to, every texture in memory and the images loaded by path.
struct State {
  SDL_Renderer* renderer = nullptr;
  // Bumped with each renderer and never reset: an SDL texture of an old renderer never passes
  // for one of the current renderer.
  std::uint64_t generation = 1;
  std::unordered_set<Texture*> live;
  std::unordered_map<std::string, std::shared_ptr<Texture>> cache;
};
State& st() {
  static auto* s = new State;  // never destroyed: textures held by other statics may go after it
  return *s;
}
std::unordered_set<Texture*>& live() { return st().live; }
std::unordered_map<std::string, std::shared_ptr<Texture>>& cache() { return st().cache; }
void release(Texture& t) {
  if (t.sdl) {
    if (t.generation == st().generation && st().renderer) SDL_DestroyTexture(t.sdl);
    addTextureMemory(-static_cast<long>(t.sdlW) * t.sdlH * 4);
    t.sdl = nullptr;
  }
}
struct PixelSize {
  std::uint64_t w = 0, h = 0;
};

std::uint32_t be16(const unsigned char* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le16(const unsigned char* p) { return std::uint32_t(p[1]) << 8 | p[0]; }
std::uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }

// JPEG: the size sits in the first start-of-frame segment, after any number of other segments.
std::optional<PixelSize> jpegSize(std::ifstream& in) {
  unsigned char b[9];
  in.seekg(2);
  for (int segments = 0; segments < 4096 && in.read(reinterpret_cast<char*>(b), 4); ++segments) {
    if (b[0] != 0xFF) return std::nullopt;
    const unsigned marker = b[1];
    const std::uint32_t len = be16(b + 2);
    if (len < 2) return std::nullopt;
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (!in.read(reinterpret_cast<char*>(b), 5)) return std::nullopt;
      return PixelSize{be16(b + 3), be16(b + 1)};
    }
    in.seekg(len - 2, std::ios::cur);
  }
  return std::nullopt;
}

// The pixel size written in an image file's header (PNG, JPEG, GIF, BMP), read before anything
// is decoded; none for other formats or a header too short to tell.
std::optional<PixelSize> headerSize(const std::string& full) {
  std::ifstream in(full, std::ios::binary);
  std::array<unsigned char, 26> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return std::nullopt;
  static constexpr unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::equal(png, png + 8, h.begin()) && std::equal(h.begin() + 12, h.begin() + 16, "IHDR"))
    return PixelSize{be32(&h[16]), be32(&h[20])};
  if (h[0] == 'G' && h[1] == 'I' && h[2] == 'F') return PixelSize{le16(&h[6]), le16(&h[8])};
  if (h[0] == 'B' && h[1] == 'M') {
    const auto height = static_cast<std::int32_t>(le32(&h[22]));  // negative for top-down rows
    return PixelSize{le32(&h[18]), static_cast<std::uint64_t>(height < 0 ? -std::int64_t{height} : height)};
  }
  if (h[0] == 0xFF && h[1] == 0xD8) {
    in.clear();
    return jpegSize(in);
  }
  return std::nullopt;
}

bool tooManyPixels(std::string_view path, std::uint64_t w, std::uint64_t h) {
  if (w * h <= static_cast<std::uint64_t>(kMaxImagePixels)) return false;
  print("ERROR: image \"" + std::string(path) + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
        " pixels, more than " + std::to_string(kMaxImagePixels) + "; not loaded");
  return true;
}
}  // namespace

Texture::~Texture() {
  release(*this);
  live().erase(this);
  if (surface) SDL_FreeSurface(surface);
}

std::shared_ptr<Texture> makeTexture(SDL_Surface* s, std::string path) {
  if (!s) return nullptr;
  SDL_Surface* conv = s;
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return nullptr;
  }
  auto t = std::make_shared<Texture>();
  t->surface = conv;
  t->w = conv->w;
  t->h = conv->h;
  t->path = std::move(path);
  live().insert(t.get());
  return t;
}

std::shared_ptr<Texture> loadTexture(std::string_view path) {
  std::string full = resourcePath(path);
  if (full.empty()) return nullptr;
  auto& c = cache();
  if (auto it = c.find(full); it != c.end()) return it->second;
  // Both sides are below 2^32, so their product fits in 64 bits.
  if (auto size = headerSize(full); size && tooManyPixels(path, size->w, size->h)) return nullptr;
  SDL_Surface* s = IMG_Load(full.c_str());
  if (!s) {
    print("ERROR: cannot load image \"" + std::string(path) + "\": " + IMG_GetError());
    return nullptr;
  }
  // A format whose header is not read here is held to the same limit once decoded.
  if (tooManyPixels(path, static_cast<std::uint64_t>(s->w), static_cast<std::uint64_t>(s->h))) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  auto t = makeTexture(s, std::string(path));
  if (!t) {
    print("ERROR: cannot convert image \"" + std::string(path) + "\"");
    return nullptr;
  }
  c.emplace(full, t);
  return t;
}

SDL_Texture* sdlTexture(Texture& t) {
  if (!st().renderer) return nullptr;
  if (t.sdl && t.generation == st().generation) return t.sdl;
  release(t);
  if (!t.surface) return nullptr;
  // SDL's software triangles read a frame's far texel edge one texel short; the renderer hands them
  // the edge one texel further on, which for frames at the image's right or bottom edge lies in a
  // transparent texel added there (never shown).
  SDL_RendererInfo info{};
  const bool pad = SDL_GetRendererInfo(st().renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  SDL_Surface* up = t.surface;
  if (pad) {
    up = SDL_CreateRGBSurfaceWithFormat(0, t.w + 1, t.h + 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!up) return nullptr;
    SDL_FillRect(up, nullptr, 0);
    SDL_SetSurfaceBlendMode(t.surface, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(t.surface, nullptr, up, nullptr);
  }
  t.sdl = SDL_CreateTextureFromSurface(st().renderer, up);
  if (pad) SDL_FreeSurface(up);
  if (!t.sdl) return nullptr;
  t.sdlW = t.w + (pad ? 1 : 0);
  t.sdlH = t.h + (pad ? 1 : 0);
  t.generation = st().generation;
  SDL_SetTextureBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.sdl, SDL_ScaleModeNearest);
  addTextureMemory(static_cast<long>(t.sdlW) * t.sdlH * 4);
  return t.sdl;
}

SDL_Renderer* currentRenderer() { return st().renderer; }
std::uint64_t rendererGeneration() { return st().generation; }

void dropTextures() {
  for (Texture* t : live()) release(*t);
}

void setRenderer(SDL_Renderer* r) {
  dropTextures();
  st().renderer = r;
  ++st().generation;
}


void clearImageCache() { cache().clear(); }

void resetTextures() {
  setRenderer(nullptr);
  clearImageCache();
}

}  // namespace platform
