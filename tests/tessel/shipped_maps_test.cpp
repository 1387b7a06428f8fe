// The game's own maps, read by the engine the way the world scene reads them: both tilesets
// registered, the real files under assets/, the real sheet maker.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/runtime.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"

namespace fs = std::filesystem;
using namespace tessel;

namespace {

const fs::path kAssets = fs::path(GALE_SOURCE_DIR) / "assets";

std::vector<std::string> shippedMaps() {
  std::vector<std::string> names;
  // This runs while gtest registers the parameterised tests, before any SetUp, so it reads the
  // folder with std::filesystem and not through the platform. A missing folder throws here.
  for (const auto& e : fs::directory_iterator(kAssets / "maps"))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  // The order of a directory iterator is unspecified; sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

class ShippedMaps : public ::testing::TestWithParam<std::string> {
 protected:
  // Console lines printed since SetUp installed the sink.
  std::vector<std::string> lines;

  void SetUp() override {
    platform::RuntimeOptions o;
    o.headless = true;
    o.resourceDir = kAssets.string();
    // A failed init ends SetUp and skips the test body, but gtest still calls TearDown.
    ASSERT_TRUE(platform::init(o));
    resetState();
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it goes first: nothing printed during the
    // teardown, or after it, may reach a destroyed object.
    platform::setConsoleSink(nullptr);
    resetState();
    platform::resetStage();
    platform::shutdown();
  }

  // What the world scene does before it looks at a map.
  bool enter(const std::string& name) {
    // The world wraps sideways only. Both tilesets are registered ahead of loadMap, and the load
    // test expects them in this order.
    toggleWorldWrapX(true);
    toggleWorldWrapY(false);
    loadTileSet("basicTileset", "tilesets/tileset.png");
    loadTileSet("townTileset", "tilesets/town_tileset.png");
    return loadMap("maps/" + name + ".json") != nullptr;
  }

  std::vector<MapObjectPtr> objectsWhere(const ObjectQuery& q) {
    auto found = getObject(q);
    // No match becomes an empty list, so callers can check the size without a null test.
    return found ? *found : std::vector<MapObjectPtr>{};
  }

  // True when a tile of that level at the loc carries "solid", as the hero's step test reads it.
  bool solidAt(double level, double locX, double locY) {
    TileQuery q;
    q.level = level;
    q.locX = locX;
    q.locY = locY;
    auto r = getTileProperties(q);
    // Any other alternative of the result counts as not solid. Only the presence of "solid"
    // matters, so a tile with the value "false" would block as well.
    if (auto* entries = std::get_if<std::vector<TilePropEntry>>(&r))
      for (const auto& e : *entries)
        if (e.properties && e.properties->values.has("solid")) return true;
    return false;
  }
};

TEST(ShippedMapList, HoldsTheMapsTheGameNames) {
  auto names = shippedMaps();
  for (const char* wanted : {"humanKingdom", "kingdom"})
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  // The two names above plus at least one more map.
  EXPECT_GE(names.size(), 3u);
}

TEST_P(ShippedMaps, LoadsWithoutErrorsOrWarnings) {
  ASSERT_TRUE(enter(GetParam()));
  for (const auto& l : lines) {
    // Errors are recognised by their prefix, while a warning is looked for anywhere in the line.
    EXPECT_FALSE(l.starts_with("ERROR: ")) << l;
    EXPECT_EQ(l.find("WARNING("), std::string::npos) << l;
  }
  EXPECT_TRUE(state().map->layers.size() >= 5u);
  ASSERT_EQ(tessel::state().map->tilesets.size(), 2u);
  EXPECT_EQ(state().map->tilesets[0]->name, "basicTileset");
  EXPECT_EQ(state().map->tilesets[1]->name, "townTileset");
}

TEST_P(ShippedMaps, TheHeroCanStandOnTheStartTileOfTheFirstLevel) {
  ASSERT_TRUE(enter(GetParam()));
  ASSERT_TRUE(getSpriteLayer(1).has_value());
  ObjectQuery byName;
  byName.name = "startPos";
  auto starts = objectsWhere(byName);
  // Exactly one start object: a second one would make the starting place ambiguous.
  ASSERT_EQ(starts.size(), 1u);
  auto x = starts[0]->properties->number("x");
  auto y = starts[0]->properties->number("y");
  ASSERT_TRUE(x && y);
  // The stored position counts from 0 and locs count from 1, so a stored 4 means loc 5.
  const double sx = *x + 1, sy = *y + 1;
  EXPECT_FALSE(solidAt(1, sx, sy));
  // He can take a first step, and the step test does see the map's walls, trees and water.
  int freeNeighbours = 0;
  for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
    if (!solidAt(1, sx + dx, sy + dy)) ++freeNeighbours;
  EXPECT_GT(freeNeighbours, 0);
  // A solidAt that never found anything would pass the checks above. Asking for more solid tiles
  // than one full row of the map shows that it does see obstacles; each true adds 1.
  int solid = 0;
  for (int r = 1; r <= state().map->height; ++r)
    for (int c = 1; c <= state().map->width; ++c) solid += solidAt(1, c, r);
  EXPECT_GT(solid, state().map->width);
}

TEST_P(ShippedMaps, MapChangesLeadToShippedMapsAndLevelChangesToSpriteLayers) {
  ASSERT_TRUE(enter(GetParam()));
  auto names = shippedMaps();
  std::set<std::string> links;
  for (const auto& layer : state().map->layers) {
    // Layers without objects hold a null pointer here.
    if (!layer->objects) continue;
    for (const auto& o : *layer->objects) {
      // The target must be text and match a file stem exactly, since enter() builds the path from
      // the same name.
      if (const auto* v = o->properties->find("changeMap"); v && v->text()) {
        links.insert(*v->text());
        EXPECT_NE(std::find(names.begin(), names.end(), *v->text()), names.end()) << *v->text();
      }
      if (auto n = o->properties->number("change level")) {
        EXPECT_TRUE(getSpriteLayer(*n).has_value()) << "change level " << *n;
      }
    }
  }
  // Every shipped map needs at least one link to another map, so a map without an exit fails here.
  EXPECT_FALSE(links.empty());
}

// The map name becomes part of the test name, and gtest accepts only letters, digits and
// underscores there. A map file with a dash or a space in its stem would break the registration.
INSTANTIATE_TEST_SUITE_P(Assets, ShippedMaps, ::testing::ValuesIn(shippedMaps()),
                         [](const auto& info) { return info.param; });

}  // namespace
