// The scene manager: named scenes, changes with an optional fade, and overlays.
//
// A scene module registers a load step under the scene's name; it runs once per run, at the
// first change to that scene, and adds the scene's listeners. Events dispatched on a Scene:
//   "create"       the view is new and empty; the change's params are fields of the event
//   "willEnter"    just after create (or, unpurged, when the kept view comes back)
//   "enter"        when the change (and its fade) is over
//   "exit"         at the middle of the change that leaves the scene
//   "destroy"      when the scene is purged; its view is removed right after
//   "overlayEnded" in the scene below an overlay that is hidden; field "sceneName"
// The middle of a change runs: a shown overlay is hidden; exit of the current scene; with
// purging on (or a change to the scene shown), its destroy and the removal of its view; the new
// scene's load step (first use), create and willEnter. Without an effect the whole change runs
// at the request. A fade of time t first puts a black cover on top of the stage that darkens
// over t/2 while the current scene goes on running (its frame listeners, delayed calls and
// tweens); the middle runs in the first frame that reaches t/2, after that frame's listeners;
// the cover then clears over the new scene in the other half, and enter comes last. While a
// change runs, other requests are ignored with a console line and no touch reaches anything.
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.hpp"
#include "platform/event.hpp"

namespace platform {

// A named scene: its view group and the listeners of its create, willEnter, enter, exit,
// destroy and overlayEnded events.
class Scene : public EventTarget {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}  // made by getScene; the view comes at create
  const std::string& name() const { return name_; }  // the name it was registered under
  // The scene's group; nullptr before create and after destroy.
  const GroupPtr& view() const { return view_; }
  // A listener for one of the scene's own events, given the event, the scene or nothing;
  // nothing reads a scene listener's result.
  void on(std::string_view event, std::function<void(Event&)> fn) {
    addEventListener(event, [fn = std::move(fn)](Event& e) {
      fn(e);
      return true;
    });
  }
  // The same for a listener that takes the scene, or nothing.
  void on(std::string_view event, std::function<void(Scene&)> fn) {
    on(event, [this, fn = std::move(fn)](Event&) { fn(*this); });
  }
  void on(std::string_view event, std::function<void()> fn) {
    on(event, [fn = std::move(fn)](Event&) { fn(); });
  }

 private:
  friend struct SceneAccess;
  std::string name_;
  GroupPtr view_;
  bool loaded_ = false;
};

using ScenePtr = std::shared_ptr<Scene>;
using SceneLoad = std::function<void(Scene&)>;
// Parameters handed to an overlay or scene; they become fields of its events:
//   params.number("slot", 3).flag("reserveSlot", true).object("unit", stack);
struct SceneParams {
  std::vector<std::pair<std::string, EventValue>> fields;  // in the order first set; a key set again keeps its place
  // Each sets one field (a key set again takes the new value) and gives the params back for chaining.
  SceneParams& number(std::string key, double v) {
    return put(std::move(key), EventValue(std::in_place_index<0>, v));
  }
  SceneParams& flag(std::string key, bool v) {
    return put(std::move(key), EventValue(std::in_place_index<1>, v));
  }
  SceneParams& text(std::string key, std::string v) {
    return put(std::move(key), EventValue(std::in_place_index<2>, std::move(v)));
  }
  SceneParams& object(std::string key, std::shared_ptr<DisplayObject> v) {
    return put(std::move(key), EventValue(std::in_place_index<3>, std::move(v)));
  }
  SceneParams& any(std::string key, std::any v) {
    return put(std::move(key), EventValue(std::in_place_index<4>, std::move(v)));
  }

 private:
  SceneParams& put(std::string key, EventValue v) {
    for (auto& [k, old] : fields)
      if (k == key) return old = std::move(v), *this;
    fields.emplace_back(std::move(key), std::move(v));
    return *this;
  }
};

// How gotoScene changes scene: at once, or with a fade of `time` ms (not above 0: at once).
struct SceneOptions {
  std::string effect;  // "" for none, or "fade"
  double time = 500;   // ms, the whole fade
  SceneParams params;  // copied into the fields of create, willEnter and enter
};

// How showOverlay shows an overlay: modal or not, with a fade of `time` ms (not above 0: at once).
struct OverlayOptions {
  bool isModal = false;  // true: a full-screen blocker keeps touches from the scene below
  std::string effect;  // "" or "fade": the overlay's view fades in
  double time = 500;  // ms, the whole fade
  SceneParams params;  // copied into the fields of the overlay's create, willEnter and enter
};

// Registers (or replaces, before its first use) the load step of a scene; a scene already loaded
// keeps its step, with a line.
void registerScene(std::string name, SceneLoad load);
bool sceneRegistered(std::string_view name);  // whether registerScene named it
// The scene object of a registered name (made on first request), or nullptr.
ScenePtr getScene(std::string_view name);

// Purge the scene being left on every change (off at start).
void setPurgeOnSceneChange(bool purge);
bool purgeOnSceneChange();  // whether a change purges the scene left

// False, with a console line, when the request is ignored (unregistered name, change running).
bool gotoScene(std::string_view name, const SceneOptions& options = {});
// Shows an overlay over the current scene. A modal one first puts a full-screen touch blocker on
// top of the stage; the overlay's view goes above it. A shown overlay is hidden first. False, with
// a line, for an unregistered name, no current scene or a change under way.
bool showOverlay(std::string_view name, const OverlayOptions& options = {});
// Runs the overlay's exit, then overlayEnded in the scene below, then the overlay's destroy
// (its view removed), then removes the blocker. Nothing without an overlay.
void hideOverlay();

// "" when none.
std::string currentSceneName();
std::string previousSceneName();  // the scene left by the last change; "" before one
std::string overlayName();        // the overlay shown; "" when none
bool sceneTransitionRunning();    // a change or an overlay fade is under way
// The modal blocker while one is up (tests look at it).
DisplayObjectPtr overlayBlocker();

// Forgets every scene, registration and transition without sending events (tests).
void resetScenes();

}  // namespace platform
