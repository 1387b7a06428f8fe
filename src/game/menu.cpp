#include "game/menu.hpp"
#include "game/menu_inspect.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/font.hpp"
#include "game/metrics.hpp"
#include "game/ui.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/widgets.hpp"

namespace menu {

namespace {

constexpr const char* kCatalogue = "gale.db";

// What the title found of the catalogue; each fault has its own notice.
enum class Catalogue { Ready, Missing, Damaged, Unwritable };

const char* noticeFor(Catalogue c) {
  switch (c) {
    case Catalogue::Missing:
      return "The unit catalogue is missing.";
    case Catalogue::Damaged:
      return "The unit catalogue is damaged.";
    case Catalogue::Unwritable:
      return "The documents folder cannot be written.";
    case Catalogue::Ready:
      break;
  }
  return "";
}

struct State {
  platform::ButtonPtr playBtn;
  platform::GroupPtr errorBox;  // shown in place of the button when the catalogue is not ready
  // Ready: the catalogue was copied, opened and holds both tables.
  Catalogue catalogue = Catalogue::Missing;
};
// Never destroyed: it may hold display objects at exit.
State& state() {
  static State& s = *new State();
  return s;
}

bool hasTables(platform::Database& db) {
  int found = 0;
  bool ok =
      db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN (?1, ?2)",
               {"units_unit", "units_unitanimation"}, [&](const platform::DbRow&) { return ++found, true; });
  return ok && found == 2;
}

// SQLite's own check of every page; a garbled page would otherwise only show as failing queries,
// a battle won at once for want of enemies. The first problem found names what is wrong.
bool pagesIntact(platform::Database& db, std::string& problem) {
  bool ok = true;
  const bool ran = db.query("PRAGMA quick_check(1)", {}, [&](const platform::DbRow& r) {
    problem = r.values().empty() ? std::string() : r.values().front().text();
    ok = problem == "ok";
    std::replace(problem.begin(), problem.end(), '\n', ' ');  // one console line
    return false;
  });
  if (!ran && problem.empty()) problem = "the check could not run";
  return ran && ok;
}

// Copy (replacing a copy an earlier run left), open read-only, check the tables. Any failure
// leaves worldData.db empty, so no run can start without the catalogue.
Catalogue openCatalogue() {
  const auto source = platform::pathFor(kCatalogue, platform::Dir::Resource);
  std::error_code ec;
  if (!source || !std::filesystem::is_regular_file(*source, ec)) {
    platform::print("ERROR: the unit catalogue is missing: " +
                    (source ? source->string() : std::string(kCatalogue)));
    return Catalogue::Missing;
  }
  if (!std::ifstream(*source, std::ios::binary)) {
    platform::print("ERROR: the unit catalogue could not be read: " + source->string());
    return Catalogue::Damaged;
  }
  if (!platform::copyFile(kCatalogue, platform::Dir::Resource, kCatalogue, platform::Dir::Documents)) {
    platform::print("ERROR: the documents directory cannot be written: " +
                    platform::directory(platform::Dir::Documents).string());
    return Catalogue::Unwritable;
  }
  auto path = platform::pathFor(kCatalogue, platform::Dir::Documents);
  if (!path) {
    platform::print("ERROR: the unit catalogue has no path in the documents directory");
    return Catalogue::Unwritable;
  }
  auto db = platform::Database::open(*path);
  if (!db) {
    platform::print("ERROR: the unit catalogue could not be opened: " + path->string());
    return Catalogue::Damaged;
  }
  if (std::string problem; !pagesIntact(*db, problem)) {
    platform::print("ERROR: the unit catalogue is damaged (" + problem + "): " + path->string());
    db->close();
    return Catalogue::Damaged;
  }
  if (!hasTables(*db)) {
    platform::print("ERROR: the unit catalogue lacks the tables units_unit and units_unitanimation: " +
                    path->string());
    db->close();
    return Catalogue::Damaged;
  }
  worldData().db = std::move(db);
  return Catalogue::Ready;
}

void onCreate(platform::Scene& scene) {
  const game::Metrics& m = game::metrics();
  const platform::GroupPtr& view = scene.view();
  const double w = platform::kContentWidth, h = platform::kContentHeight;

  auto background = platform::newImageRect(view, "images/Map2.sm.png", m.maximumX, m.maximumY);
  background->x = m.originX;
  background->y = m.originY;

  auto logo = platform::newImageRect(view, "images/logo.png", 256, 64);
  logo->x = w * 0.5 - 128;
  logo->y = 100;

  const double bx = w * 0.5 - 48, by = h - 125;
  State& s = state();
  if (s.catalogue != Catalogue::Ready) {
    s.errorBox = ui::notice(view, noticeFor(s.catalogue), bx + 48, by + 16);
    return;
  }
  platform::ButtonOptions o = ui::buttonOptions(ui::kBlueButton, "Play Now", 96, onPlayBtnRelease);
  o.left = bx;
  o.top = by;
  s.playBtn = platform::newButton(o, view);
}

void onDestroy() {
  State& s = state();
  if (s.playBtn) s.playBtn->removeSelf();
  s.playBtn.reset();
  if (s.errorBox) s.errorBox->removeSelf();
  s.errorBox.reset();
}

}  // namespace

void load(platform::Scene& scene) {
  state().catalogue = openCatalogue();
  platform::runtimeEvents().addEventListener("applicationExit", onSystemEvent, "menu.onSystemEvent");
  scene.on("create", onCreate);
  scene.on("destroy", onDestroy);
}

bool onPlayBtnRelease(platform::Event&) {
  ui::fadeTo("new_player_scene");
  return true;
}

bool onSystemEvent(platform::Event& e) {
  if (e.name != "applicationExit") return false;
  auto& db = worldData().db;
  if (db && db->isOpen()) db->close();
  return false;
}

bool catalogueReady() { return state().catalogue == Catalogue::Ready; }

}  // namespace menu
