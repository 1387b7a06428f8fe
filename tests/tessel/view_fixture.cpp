/*
 * Builds small maps whose tile at each loc can be computed, places the view on them and checks the
 * drawn window against that computation. SetUp starts the platform only when it is not running,
 * then clears the engine state and stage, so tests share one platform but no map. A test calls
 * makeMap first and gotoLoc next; the window checks read values that need both. The expected tiles
 * come from gidAt, the same function that fills the layers, so no separate table of expected cells
 * is kept.
 */
#include "view_fixture.hpp"

#include "tessel/internal.hpp"
#include "tessel/seams.hpp"
#include "tessel/tessel.hpp"

#include <cmath>

#include <SDL.h>

#include "platform/files.hpp"
#include "support/harness.hpp"

namespace viewtest {

namespace {
// The platform started by the first view test serves every later one and is shut down after the
// last, so nothing it holds is left to the leak check.
class PlatformShutdown : public ::testing::Environment {
  void TearDown() override {
    // A test may leave the platform stopped, for instance when restartOn shuts it down and the new
    // start fails, hence the check.
    if (platform::initialized()) platform::shutdown();
  }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may free it.
[[maybe_unused]] const ::testing::Environment* const kPlatformShutdown =
    ::testing::AddGlobalTestEnvironment(new PlatformShutdown);
}  // namespace

// Maps each drawn node to its loc, then walks the children of each parent group once to read the
// locs in child order. Children that are not tile nodes of this layer are skipped.
std::map<const platform::Group*, std::vector<std::pair<int, int>>> drawingOrder(int layer) {
  std::map<const platform::DisplayObject*, std::pair<int, int>> locs;
  const auto& w = tessel::state().windows[static_cast<std::size_t>(layer)];
  for (int x = 1; x <= w.rectsWidth; ++x)
    for (int y = 1; y <= w.rectsHeight; ++y)
      if (const auto* t = tessel::cellTile(layer, x, y)) locs[t->node.get()] = {t->locX, t->locY};
  std::map<const platform::Group*, std::vector<std::pair<int, int>>> order;
  for (const auto& [node, loc] : locs) {
    auto& list = order[node->parent()];
    // A filled list means this group was already walked. Without the check, a group of three tiles
    // would be listed three times, giving nine entries.
    if (!list.empty()) continue;
    for (const auto& child : node->parent()->children())
      if (auto it = locs.find(child.get()); it != locs.end()) list.push_back(it->second);
  }
  return order;
}

void ViewTest::SetUp() {
  if (!platform::initialized()) {
    platform::RuntimeOptions o;
    o.headless = true;
    o.windowWidth = 480;
    o.windowHeight = 320;
    o.resourceDir = std::string(GALE_SOURCE_DIR) + "/tests/fixtures/tessel_view";
    ASSERT_TRUE(platform::init(o));
  }
  // Repeated for each test, because restartOn may have pointed the resource folder elsewhere while
  // the platform kept running.
  platform::setDirectory(platform::Dir::Resource, std::string(GALE_SOURCE_DIR) + "/tests/fixtures/tessel_view");
  tessel::setSheetMaker(nullptr);
  platform::resetStage();
  tessel::resetState();
  captureConsole();
}

// Stops the running platform first, so display objects and the console sink from before the call
// must not be relied on afterwards. On a false return no resource folder is set.
bool ViewTest::restartOn(const std::filesystem::path& root, const std::string& renderer) {
  platform::shutdown();
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  platform::RuntimeOptions ro;
  ro.headless = renderer.empty();
  ro.windowWidth = 480;
  ro.windowHeight = 320;
  ro.resourceDir = root.string();
  if (!ro.headless) harness::useRenderer(renderer);
  if (!platform::init(ro)) return false;
  platform::setDirectory(platform::Dir::Resource, root);
  return true;
}

bool ViewTest::restartOnFixtures() {
  return restartOn(std::filesystem::path(GALE_SOURCE_DIR) / "tests/fixtures/tessel_view");
}

void ViewTest::captureConsole() {
  platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
}

void ViewTest::resetAll() {
  tessel::resetState();
  platform::resetStage();
}

void ViewTest::TearDown() {
  // The sink captures this fixture, so it is removed before the fixture is destroyed.
  platform::setConsoleSink(nullptr);
  tessel::resetState();
  platform::resetStage();
}

void ViewTest::makeMap(int w, int h, std::vector<LayerSpec> layers, double tw, double th, int orientation) {
  auto& s = tessel::state();
  auto m = std::make_shared<tessel::MapRecord>();
  m->width = w;
  m->height = h;
  m->tilewidth = tw;
  m->tileheight = th;
  m->orientationCode = orientation;
  auto ts = std::make_shared<tessel::MapTileset>();
  ts->firstgid = 1;
  ts->image = "tiles.png";
  ts->imagewidth = 128;
  ts->imageheight = 128;
  ts->tilewidth = 32;
  ts->tileheight = 32;
  m->tilesets.push_back(ts);
  m->numFrames.push_back(16);
  // Entry 0 is a filler: layers are numbered from 1, so the first pushed layer lands at index 1.
  s.layerWidth.assign(1, 0);
  s.layerHeight.assign(1, 0);
  s.layerWrapX.assign(1, 0);
  s.layerWrapY.assign(1, 0);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& layerDef = layers[i];
    auto l = std::make_shared<tessel::MapLayer>();
    l->type = "tilelayer";
    const int lw = layerDef.width ? layerDef.width : w, lh = layerDef.height ? layerDef.height : h;
    l->width = lw;
    l->height = lh;
    l->properties->set("level", 1.0);
    l->properties->set("scaleX", layerDef.scale);
    l->properties->set("scaleY", layerDef.scale);
    // The parallax is stored divided by the scale: a parallax of 1 at scale 2 is stored as 0.5.
    l->parallaxX = l->parallaxY = layerDef.parallax / layerDef.scale;
    l->world.assign(lw, lh, 0);
    // Locs and layer numbers count from 1. On layer 1, loc (12, 8) gives (84 + 24 + 5) % 16 + 1 =
    // 2.
    for (int y = 1; y <= lh; ++y)
      for (int x = 1; x <= lw; ++x) l->world.at(x, y) = gidAt(static_cast<int>(i) + 1, x, y);
    m->layers.push_back(l);
    s.layerWidth.push_back(lw);
    s.layerHeight.push_back(lh);
    s.layerWrapX.push_back(layerDef.wrap);
    s.layerWrapY.push_back(layerDef.wrap);
  }
  // The state gets the map and layer sizes before the calls below, two of which take no map
  // argument.
  s.map = m;
  s.worldSizeX = w;
  s.worldSizeY = h;
  s.refLayer = 1;
  tessel::buildDisplayTree(*m);
  tessel::loadTileSetSheet(1);
  tessel::ensureLayerRecords();
}

void ViewTest::gotoLoc(double locX, double locY, double block) {
  tessel::GotoOptions o;
  o.locX = locX;
  o.locY = locY;
  o.blockScale = block;
  tessel::gotoView(o);
}

// A failed ASSERT leaves only this helper, so the calling test goes on after it.
void ViewTest::expectWindowConsistent(int layer, const std::string& where) {
  const auto& s = tessel::state();
  const auto& win = s.windows[static_cast<std::size_t>(layer)];
  const auto& cam = s.cameras[static_cast<std::size_t>(layer)];
  const auto l = s.map->layer(layer);
  const double T = *s.blockScaleX * tessel::layerScaleX(layer);
  const double U = *s.blockScaleY * tessel::layerScaleY(layer);
  const auto group = tessel::layerGroup(layer);
  ASSERT_EQ(win.rect1LocX, 1 + *cam.tempLocX - win.rectsOffsetX) << where;
  ASSERT_EQ(win.rect1LocY, 1 + *cam.tempLocY - win.rectsOffsetY) << where;
  int count = 0;
  for (int x = 1; x <= win.rectsWidth; ++x) {
    for (int y = 1; y <= win.rectsHeight; ++y) {
      const tessel::TileObj* t = tessel::cellTile(layer, x, y);
      const long ux = win.rect1LocX + x - 1, uy = win.rect1LocY + y - 1;
      const long lx = tessel::wrapLoc(ux, l->world.width), ly = tessel::wrapLoc(uy, l->world.height);
      const bool wx = lx != ux, wy = ly != uy;
      // A loc that had to be wrapped is drawn only if the layer wraps on that axis. With 10
      // columns, column 11 becomes 1: shown on a wrapping layer, an empty cell otherwise.
      const bool shown = (!wx || s.layerWrapX[layer]) && (!wy || s.layerWrapY[layer]);
      if (!shown) {
        ASSERT_EQ(t, nullptr) << where << " cell " << x << "," << y << " should be empty";
        continue;
      }
      ASSERT_NE(t, nullptr) << where << " cell " << x << "," << y << " is empty";
      ++count;
      ASSERT_EQ(t->locX, lx) << where << " cell " << x << "," << y;
      ASSERT_EQ(t->locY, ly) << where << " cell " << x << "," << y;
      ASSERT_EQ(t->index, gidAt(layer, static_cast<int>(lx), static_cast<int>(ly))) << where;
      // On the screen the tile's centre stands at the cell centre.
      const double cx = t->node->x + group->x, cy = t->node->y + group->y;
      // Cell 1 is centred on the anchor itself; with 32 pixel tiles at layer scale 1, cell 3 is 64
      // further.
      ASSERT_NEAR(cx, win.anchorX + (x - 1) * T, 1e-6) << where << " cell " << x << "," << y;
      ASSERT_NEAR(cy, win.anchorY + (y - 1) * U, 1e-6) << where << " cell " << x << "," << y;
    }
  }
  ASSERT_EQ(win.totalRects, count) << where;
}

}  // namespace viewtest
