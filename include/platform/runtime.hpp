// The runtime: SDL, the window and renderer, the stage, the clock and the frame loop.
//
// Runtime events (listen on runtimeEvents()): "enterFrame" with time = ms since start, every
// frame; "applicationExit" once, when the window closes or a quit is requested.
#pragma once
#include <string>

#include "platform/event.hpp"
#include "platform/renderer.hpp"

namespace platform {

// How init starts the platform; the window size in pixels (clamped to 1..16384).
struct RuntimeOptions {
  bool headless = false;       // software renderer into memory, virtual clock
  int windowWidth = 960, windowHeight = 640;
  std::string resourceDir;     // images and Dir::Resource names resolve inside it; empty: "assets"
                               // beside the program
  std::string title = "Gale";
};

// Starts SDL, the window or the headless target, and a fresh stage, clock, touch state and game
// world; a running platform is stopped first. What was set before (console sink, the Documents
// and Temporary directories, scenes, font resolver, default anchor, random seed) stays. False
// with a console line when SDL cannot start.
bool init(const RuntimeOptions& options);
// Stops the platform and brings every module back to its state at program start: no scenes,
// stage, timers, tweens, bodies, listeners, cached images or fonts, directories, font faces or
// console sink; the default anchor (0, 0), the random generator as seeded with 1. Ids handed out
// (timers, tweens, listeners, touches) go on counting. Also runs when the platform is not started.
void shutdown();
bool initialized();  // between a successful init and shutdown
bool headless();     // started without a window

// Runs frames at the frame rate until a quit; real clock.
void run();
// One frame: input, "enterFrame", delayed calls, tweens, the physics step, sprites, draw. In
// headless mode the virtual clock moves one frame (1000 / 30 ms) first.
void step();
void advanceFrames(int n);  // n steps; none for n below 1
// Asks the loop to end; "applicationExit" is dispatched once.
void requestQuit();
bool quitRequested();  // whether requestQuit ran (or the window closed) in this run

// The target of "enterFrame" and "applicationExit"; its listeners stay until the platform stops
// (shutdown, or init over a running platform).
EventTarget& runtimeEvents();

const std::string& resourceDir();  // of this run; empty before init and after shutdown
// A resource path resolved inside the resource directory; empty, with an "ERROR: " line, for
// absolute paths, ".." escapes and NUL bytes.
std::string resourcePath(std::string_view relative);

// Resizes the window (headless: the memory target) and recomputes the metrics; sizes in pixels,
// clamped to 1..16384. Before init only the metrics change.
void resizeWindow(int width, int height);

}  // namespace platform
