#include <SDL_image.h>

#include <unordered_map>
#include <unordered_set>

#include "platform/console.hpp"
#include "platform/internal.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/system.hpp"

namespace platform {
namespace {
SDL_Renderer* g_renderer = nullptr;
std::uint64_t g_generation = 1;
std::unordered_set<Texture*>& live() {
  static auto* s = new std::unordered_set<Texture*>;  // never destroyed: textures held by
  return *s;                                          // other statics may go after it
}
std::unordered_map<std::string, std::shared_ptr<Texture>>& cache() {
  static auto* c = new std::unordered_map<std::string, std::shared_ptr<Texture>>;
  return *c;
}
void release(Texture& t) {
  if (t.sdl) {
    if (t.generation == g_generation && g_renderer) SDL_DestroyTexture(t.sdl);
    addTextureMemory(-static_cast<long>(t.sdlW) * t.sdlH * 4);
    t.sdl = nullptr;
  }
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
  SDL_Surface* s = IMG_Load(full.c_str());
  if (!s) {
    print("ERROR: cannot load image \"" + std::string(path) + "\": " + IMG_GetError());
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
  if (!g_renderer) return nullptr;
  if (t.sdl && t.generation == g_generation) return t.sdl;
  release(t);
  if (!t.surface) return nullptr;
  // SDL's software triangles read a frame's far texel edge one texel short; the renderer hands them
  // the edge one texel further on, which for frames at the image's right or bottom edge lies in a
  // transparent texel added there (never shown).
  SDL_RendererInfo info{};
  const bool pad = SDL_GetRendererInfo(g_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  SDL_Surface* up = t.surface;
  if (pad) {
    up = SDL_CreateRGBSurfaceWithFormat(0, t.w + 1, t.h + 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!up) return nullptr;
    SDL_FillRect(up, nullptr, 0);
    SDL_SetSurfaceBlendMode(t.surface, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(t.surface, nullptr, up, nullptr);
  }
  t.sdl = SDL_CreateTextureFromSurface(g_renderer, up);
  if (pad) SDL_FreeSurface(up);
  if (!t.sdl) return nullptr;
  t.sdlW = t.w + (pad ? 1 : 0);
  t.sdlH = t.h + (pad ? 1 : 0);
  t.generation = g_generation;
  SDL_SetTextureBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.sdl, SDL_ScaleModeNearest);
  addTextureMemory(static_cast<long>(t.sdlW) * t.sdlH * 4);
  return t.sdl;
}

SDL_Renderer* currentRenderer() { return g_renderer; }
std::uint64_t rendererGeneration() { return g_generation; }

void dropTextures() {
  for (Texture* t : live()) release(*t);
}

void setRenderer(SDL_Renderer* r) {
  dropTextures();
  g_renderer = r;
  ++g_generation;
}


void clearImageCache() { cache().clear(); }

}  // namespace platform
