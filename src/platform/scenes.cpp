/*
 * Runs changes between named scenes and the overlays above them, sending the scenes their events
 * on the way. One shared Manager holds the registered scenes, the current one, the overlay and the
 * change under way. gotoScene and showOverlay either do their work inside the call or start a
 * frame listener, whose onFrame carries the fade on; a completed change ends in finish, which
 * clears it and sends enter. Handlers can call back into this code, so the order of state changes
 * and events matters.
 */
#include "platform/scenes.hpp"

#include <algorithm>

#include "platform/console.hpp"
#include "platform/input.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/time.hpp"

namespace platform {

// Stands outside the unnamed namespace because Scene's friend declaration means
// platform::SceneAccess; a struct of that name inside it would be another type.
struct SceneAccess {
  static GroupPtr& view(Scene& s) { return s.view_; }
  static bool& loaded(Scene& s) { return s.loaded_; }
};

namespace {

struct Registration {
  std::string name;
  SceneLoad load;
  ScenePtr scene;
};

// Instant marks a change whose handlers run inside the request itself, so requests they make are
// refused just as during a fade.
enum class Phase { None, Instant, FadeOut, FadeIn, OverlayFade };

struct Transition {
  Phase phase = Phase::None;
  double start = 0;
  double half = 0;
  RectPtr cover;
  std::string to;   // the scene a change switches to at its midpoint
  ScenePtr target;  // receives enter at the end
  SceneParams params;
};

struct Manager {
  std::vector<Registration> registry;
  ScenePtr current;
  std::string previous;
  ScenePtr overlay;
  RectPtr blocker;
  GroupPtr layer;  // holds the views of the scenes, at the bottom of the stage
  bool purge = false;
  Transition transition;
  ListenerToken frameToken = 0;
};

Manager& mgr() {
  static Manager m;
  return m;
}

// Floating frame times land a hair below exact multiples.
constexpr double kTimeSlack = 1e-6;

Registration* findRegistration(std::string_view name) {
  for (auto& r : mgr().registry)
    if (r.name == name) return &r;
  return nullptr;
}

const GroupPtr& sceneLayer() {
  Manager& m = mgr();
  // The layer is made again when it was removed or the stage it was on has been replaced. Index 0
  // puts it below overlays and other objects on the stage.
  if (!m.layer || m.layer->removed() || m.layer->parent() != stage().get()) {
    m.layer = std::make_shared<Group>();
    m.layer->name = "scenes";
    stage()->insert(0, m.layer);
  }
  return m.layer;
}

void send(Scene& scene, std::string_view name, const SceneParams* params = nullptr) {
  Event e{std::string(name)};
  if (params) e.fields = params->fields;
  scene.dispatchEvent(e);
}

// Gives the scene a fresh view inside `parent` and sends create.
void create(Scene& scene, const GroupPtr& parent, const SceneParams& params) {
  auto view = std::make_shared<Group>();
  view->name = scene.name();
  parent->insert(view);
  SceneAccess::view(scene) = view;
  send(scene, "create", &params);
}

// The handler still finds the view. It is moved out of the scene afterwards, so view() is already
// null when the group leaves its parent.
void destroy(Scene& scene) {
  send(scene, "destroy");
  GroupPtr view = std::move(SceneAccess::view(scene));
  if (view) view->removeSelf();
}

// The load step, once per run.
void load(Registration& reg) {
  if (!reg.scene) reg.scene = std::make_shared<Scene>(reg.name);
  if (SceneAccess::loaded(*reg.scene)) return;
  // Set before the call, so a load step that leads back here does not run twice. destroy leaves
  // the flag alone: a purged scene gets a new view but keeps its listeners.
  SceneAccess::loaded(*reg.scene) = true;
  if (reg.load) reg.load(*reg.scene);
}

void removeFadeObjects() {
  Transition& t = mgr().transition;
  if (t.cover) t.cover->removeSelf();
  t.cover.reset();
}

void stopFrameListener() {
  Manager& m = mgr();
  if (m.frameToken) runtimeEvents().removeEventListener(m.frameToken);
  m.frameToken = 0;
}

// Ends the running change and sends enter to its scene.
void finish() {
  Transition& t = mgr().transition;
  removeFadeObjects();
  stopFrameListener();
  // Target and params are moved out and the change is cleared before enter is sent, so an enter
  // handler may itself start the next change.
  ScenePtr target = std::move(t.target);
  SceneParams params = std::move(t.params);
  t = Transition{};
  setInputBlocked(false);
  if (target) send(*target, "enter", &params);
}

bool switchScenes();

// With a 500 ms fade, half is 250: the cover's alpha is 0.5 at 125 ms, 1 at the switch and 1 -
// (375 - 250) / 250 = 0.5 at 375 ms. If the first frame comes as late as 600 ms, it switches and
// finishes in one call.
void onFrame(double time) {
  Manager& m = mgr();
  Transition& t = m.transition;
  double elapsed = time - t.start + kTimeSlack;
  switch (t.phase) {
    case Phase::FadeOut:
      if (elapsed < t.half) {
        if (t.cover) t.cover->alpha = elapsed / t.half;
        break;
      }
      t.phase = Phase::FadeIn;
      if (!switchScenes()) return;
      [[fallthrough]];
    case Phase::FadeIn:
      if (elapsed < 2 * t.half) {
        if (t.cover) t.cover->alpha = 1 - (elapsed - t.half) / t.half;
        break;
      }
      finish();
      return;
    case Phase::OverlayFade:
      if (elapsed < 2 * t.half) {
        // An overlay has no midpoint and fades over the full time: with half = 250, its alpha at
        // 125 ms is 125 / 500 = 0.25.
        if (m.overlay && m.overlay->view()) m.overlay->view()->alpha = elapsed / (2 * t.half);
        break;
      }
      if (m.overlay && m.overlay->view()) m.overlay->view()->alpha = 1;
      finish();
      return;
    default:
      return;
  }
  // Objects made on the stage meanwhile stay under the fade.
  if (t.cover) t.cover->toFront();
}

void startFrameListener() {
  // Keyed, so a listener still registered is kept and one dropped by a shutdown comes back.
  Manager& m = mgr();
  m.frameToken = runtimeEvents().addEventListener(
      "enterFrame",
      [](Event& e) {
        onFrame(e.time);
        return false;
      },
      "scenes");
}

RectPtr fullScreenRect(Color fill) {
  // Covers the bands outside the content too: in a 480 x 480 window originY is -80, so the
  // rectangle runs from y = -80 to 400.
  const ScreenMetrics& sm = screenMetrics();
  auto r = std::make_shared<Rect>(sm.viewableWidth, sm.viewableHeight);
  r->anchorX = r->anchorY = 0;
  r->x = sm.originX;
  r->y = sm.originY;
  r->fill = fill;
  return r;
}

bool wantsFade(const std::string& effect, double time, const char* who) {
  if (effect.empty()) return false;
  if (effect != "fade") {
    print(std::string("WARNING(") + who + "): unknown effect \"" + effect + "\"; changing at once.");
    return false;
  }
  // A time of zero or less means no fade, which also keeps onFrame from dividing by a zero half.
  return time > 0;
}

void hideOverlayNow() {
  Manager& m = mgr();
  // Taken out of the manager before its events go out, so a handler that hides the overlay again
  // finds none and returns.
  ScenePtr ov = std::move(m.overlay);
  if (!ov) return;
  // An overlay still fading in ends its fade without enter.
  if (m.transition.phase == Phase::OverlayFade && m.transition.target == ov) {
    m.transition.target.reset();
    // With the target gone, finish sends no enter but still drops the frame listener and unblocks
    // input.
    finish();
  }
  send(*ov, "exit");
  if (m.current) {
    Event e{"overlayEnded"};
    e.setText("sceneName", ov->name());
    m.current->dispatchEvent(e);
  }
  destroy(*ov);
  if (m.blocker) m.blocker->removeSelf();
  m.blocker.reset();
}

// The middle of a change: the overlay goes, the current scene's exit (and, purging or changing
// to itself, its destroy), then the new scene's load step, create and willEnter. False when a
// handler ended the change meanwhile.
bool switchScenes() {
  Manager& m = mgr();
  Transition& t = m.transition;
  Registration* reg = findRegistration(t.to);
  if (!reg) return false;  // forgotten by a reset
  // Handlers may clear or replace the change held in t, so the name is copied to compare against
  // afterwards.
  const std::string to = t.to;
  auto stillRunning = [&] { return t.phase != Phase::None && t.to == to; };

  if (m.overlay) hideOverlayNow();
  ScenePtr old = m.current;
  ScenePtr next = getScene(to);
  if (old) {
    send(*old, "exit");
    // A change to the scene already shown destroys it even with purging off, so it starts again
    // from an empty view.
    if (m.purge || old == next) {
      destroy(*old);
    } else if (const GroupPtr& v = old->view()) {
      v->removeSelf();  // kept for the next visit
    }
    m.previous = old->name();
  }
  if (!stillRunning()) return false;
  m.current = next;
  load(*reg);
  // A view kept from an earlier visit is put back, and the scene gets willEnter without create.
  if (next->view() && next != old) {
    sceneLayer()->insert(next->view());
  } else {
    create(*next, sceneLayer(), t.params);
  }
  if (!stillRunning() || m.current != next) return false;
  send(*next, "willEnter", &t.params);
  if (!stillRunning() || m.current != next) return false;
  t.target = next;
  return true;
}

}  // namespace

void registerScene(std::string name, SceneLoad load) {
  if (Registration* r = findRegistration(name)) {
    // A load step that has run cannot be undone, so a later one is refused. Until then the new
    // step replaces the old, and a scene object already made stays in use.
    if (r->scene && SceneAccess::loaded(*r->scene)) {
      print("WARNING(registerScene): scene \"" + name + "\" is already loaded; registration kept.");
      return;
    }
    r->load = std::move(load);
    return;
  }
  mgr().registry.push_back({std::move(name), std::move(load), nullptr});
}

bool sceneRegistered(std::string_view name) { return findRegistration(name) != nullptr; }

ScenePtr getScene(std::string_view name) {
  Registration* r = findRegistration(name);
  if (!r) return nullptr;
  // Makes the object without running its load step, so listeners can be added before the scene is
  // first shown.
  if (!r->scene) r->scene = std::make_shared<Scene>(r->name);
  return r->scene;
}

void setPurgeOnSceneChange(bool purge) { mgr().purge = purge; }
bool purgeOnSceneChange() { return mgr().purge; }

bool gotoScene(std::string_view name, const SceneOptions& options) {
  Manager& m = mgr();
  if (m.transition.phase != Phase::None) {
    print("WARNING(gotoScene): a scene change is running; \"" + std::string(name) + "\" ignored.");
    return false;
  }
  if (!findRegistration(name)) {
    print("ERROR: gotoScene: no scene named \"" + std::string(name) + "\"; staying.");
    return false;
  }
  const bool fade = wantsFade(options.effect, options.time, "gotoScene");

  Transition& t = m.transition;
  t.phase = Phase::Instant;
  t.to = std::string(name);
  t.params = options.params;
  setInputBlocked(true);
  if (!fade) {
    if (switchScenes()) finish();
    return true;
  }
  // The scene being left goes on running under the cover until the midpoint.
  t.phase = Phase::FadeOut;
  t.start = now();
  t.half = options.time / 2;
  t.cover = fullScreenRect(kBlack);
  t.cover->alpha = 0;
  t.cover->name = "sceneFade";
  stage()->insert(t.cover);
  startFrameListener();
  return true;
}

bool showOverlay(std::string_view name, const OverlayOptions& options) {
  Manager& m = mgr();
  if (m.transition.phase != Phase::None) {
    print("WARNING(showOverlay): a scene change is running; \"" + std::string(name) + "\" ignored.");
    return false;
  }
  Registration* reg = findRegistration(name);
  if (!reg) {
    print("ERROR: showOverlay: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  if (!m.current) {
    print("ERROR: showOverlay: no scene is shown; \"" + std::string(name) + "\" ignored.");
    return false;
  }
  if (m.current->name() == name) {
    print("ERROR: showOverlay: \"" + std::string(name) + "\" is the current scene.");
    return false;
  }
  if (m.overlay) hideOverlayNow();
  const bool fade = wantsFade(options.effect, options.time, "showOverlay");

  m.transition.phase = Phase::Instant;
  if (options.isModal) {
    // A clear rectangle made to take part in hit testing. It is inserted before the overlay's
    // view, so it lies under the overlay but above the rest of the stage.
    m.blocker = fullScreenRect(kClear);
    m.blocker->name = "overlayBlocker";
    m.blocker->hitTestable = true;
    m.blocker->addEventListener("touch", [](Event&) { return true; });
    m.blocker->addEventListener("tap", [](Event&) { return true; });
    stage()->insert(m.blocker);
  }
  ScenePtr ov = getScene(name);
  m.overlay = ov;
  load(*reg);
  if (ov->view()) destroy(*ov);  // left from an earlier change with purging off
  create(*ov, stage(), options.params);
  if (m.overlay != ov) return true;
  send(*ov, "willEnter", &options.params);

  m.transition.target = ov;
  m.transition.params = options.params;
  if (!fade || !ov->view()) {
    finish();
    return true;
  }
  setInputBlocked(true);
  ov->view()->alpha = 0;
  m.transition.phase = Phase::OverlayFade;
  m.transition.start = now();
  m.transition.half = options.time / 2;
  startFrameListener();
  return true;
}

void hideOverlay() { hideOverlayNow(); }

std::string currentSceneName() { return mgr().current ? mgr().current->name() : std::string(); }
std::string previousSceneName() { return mgr().previous; }
std::string overlayName() { return mgr().overlay ? mgr().overlay->name() : std::string(); }
bool sceneTransitionRunning() { return mgr().transition.phase != Phase::None; }
DisplayObjectPtr overlayBlocker() { return mgr().blocker; }

void resetScenes() {
  Manager& m = mgr();
  stopFrameListener();
  removeFadeObjects();
  if (m.blocker) m.blocker->removeSelf();
  for (auto& r : m.registry)
    if (r.scene && r.scene->view()) SceneAccess::view(*r.scene)->removeSelf();
  if (m.layer) m.layer->removeSelf();
  // Done only if a change was running, so a block set by other code stays.
  if (m.transition.phase != Phase::None) setInputBlocked(false);
  // Drops the registrations, the current scene and the purge setting at once. Cover, blocker,
  // views and listener are removed above, while the manager can still reach them.
  m = Manager{};
}

}  // namespace platform
