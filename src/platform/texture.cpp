#include <SDL_image.h>

#include <unordered_map>
#include <unordered_set>

#include "platform/console.hpp"
#include "platform/internal.hpp"
#include "platform/renderer.hpp"
#include "platform/system.hpp"
#include "platform/runtime.hpp"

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
    addTextureMemory(-static_cast<long>(t.w) * t.h * 4);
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
  t.sdl = SDL_CreateTextureFromSurface(g_renderer, t.surface);
  if (!t.sdl) return nullptr;
  t.generation = g_generation;
  SDL_SetTextureBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.sdl, SDL_ScaleModeNearest);
  addTextureMemory(static_cast<long>(t.w) * t.h * 4);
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
