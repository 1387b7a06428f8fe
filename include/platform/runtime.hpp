// The runtime: SDL, the window and renderer, the stage, the clock and the frame loop.
//
// Runtime events (listen on runtimeEvents()): "enterFrame" with time = ms since start, every
// frame; "applicationExit" once, when the window closes or a quit is requested.
#pragma once
#include <string>

#include "platform/event.hpp"
#include "platform/renderer.hpp"

namespace platform {

struct RuntimeOptions {
  bool headless = false;       // software renderer into memory, virtual clock
  int windowWidth = 960, windowHeight = 640;
  std::string resourceDir;     // images and Dir::Resource names resolve inside it; empty: "assets"
                               // beside the program
  std::string title = "Gale";
};

// False with a console line when SDL cannot start.
bool init(const RuntimeOptions& options);
void shutdown();
bool initialized();
bool headless();

// Runs frames at the frame rate until a quit; real clock.
void run();
// One frame: input, "enterFrame", delayed calls, tweens, the physics step, sprites, draw. In
// headless mode the virtual clock moves one frame (1000 / 30 ms) first.
void step();
void advanceFrames(int n);
// Asks the loop to end; "applicationExit" is dispatched once.
void requestQuit();
bool quitRequested();

EventTarget& runtimeEvents();

const std::string& resourceDir();
// A resource path resolved inside the resource directory; empty, with an "ERROR: " line, for
// absolute paths, ".." escapes and NUL bytes.
std::string resourcePath(std::string_view relative);

// Resizes the window (headless: the memory target) and recomputes the metrics.
void resizeWindow(int width, int height);

}  // namespace platform
