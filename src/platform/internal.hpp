// Shared internals of the platform's own sources; not for other modules.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One image in memory, uploaded to the current renderer on demand.
struct Texture {
  std::string path;
  SDL_Surface* surface = nullptr;  // owned; kept so a new renderer can upload it again
  SDL_Texture* sdl = nullptr;
  std::uint64_t generation = 0;    // renderer generation of `sdl`
  int w = 0, h = 0;
  int sdlW = 0, sdlH = 0;          // size of `sdl`: one texel more each way for the software renderer
  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture();
};

// Takes ownership of the surface (converted to ARGB8888).
std::shared_ptr<Texture> makeTexture(SDL_Surface* surface, std::string path);
// Cached by resolved path; nullptr with a console line when it cannot be loaded.
std::shared_ptr<Texture> loadTexture(std::string_view path);
// The SDL texture for the current renderer, uploaded when needed; nullptr without one.
SDL_Texture* sdlTexture(Texture& t);

SDL_Renderer* currentRenderer();
std::uint64_t rendererGeneration();
void setRenderer(SDL_Renderer* r);  // bumps the generation; nullptr drops textures
void dropTextures();

// The frame's draw of the stage into the current renderer.
void drawStage();
void setMetrics(int pixelWidth, int pixelHeight);
SDL_Surface* targetSurface();  // headless target, else nullptr
// The headless target: `s` is the frame, a view into the renderer's surface, which extends
// `margin` pixels past it on every side.
void setTargetSurface(SDL_Surface* s, int margin = 0);
int targetMargin();
// Pixels the headless drawing surface extends past the frame on every side: SDL's software
// renderer scales a copy that crosses its surface's edge through a temporary surface made and
// freed for that copy, so quads partly off the frame land inside the margin instead.
inline constexpr int kHeadlessMargin = 128;
void releaseFonts();
void dropFrameCopy();  // the read-back frame of a window

class DisplayObject;
class EventTarget;
// Declared in runtime.hpp: the runtime's frame events, for worlds that step on their own.
EventTarget& runtimeEvents();
// Declared in scenes.hpp, for shutdown().
void resetScenes();
// The display tells the input that an object is removed or stops listening to "touch".
void inputObjectGone(const DisplayObject* obj);
// Forgets the focus, the block and the touch under way (runtime start, stage reset, shutdown).
void resetInput();
// The runtime's resource directory, where Dir::Resource falls back to; empty when none runs.
void setRuntimeResourceDir(const std::filesystem::path& dir);

// Each module back to its start state, for shutdown(). Ids and counts of live objects go on.
void resetRenderer();  // metrics of a 480 x 320 window, no target, black, an empty batch
void resetTextures();  // no renderer and an empty image cache
void resetFonts();     // fonts closed, no font resolver
void resetFiles();     // no directory set
void resetPhysics();   // physics(): no bodies, stopped, default gravity and iterations

// The clock, run by the runtime each frame.
void runTimers(double frameMs);  // fires the calls due at this frame time, in due order
void runTweens(double frameMs);  // moves every tween to this frame time
void runSprites(double dtMs);    // advances every playing sprite by dtMs
void resetTime();                // clears timers, tweens, the clock
// Sets the frame clock: the frame time in ms and the count of frames run.
void setFrameClock(double frameMs, std::uint64_t frames);
void setClockSource(std::function<double()> source);  // nullptr: the frame clock

}  // namespace platform
