/*
 * Turns the engine's global switches and checks what they change in state(): world wrap, physics
 * mode, the map cache, the parent group, tile flipping and the shape of the display tree. Some
 * switches act at once and others only at a later loadMap, so the order of switch and load inside
 * a test is part of what it checks. The last test leaves the fixture's files for real ones in a
 * temporary folder, to see which paths a map or tileset may name.
 */
#include <filesystem>
#include <fstream>

#include "fixture.hpp"
#include "platform/files.hpp"
#include "platform/renderer.hpp"
#include "tessel/seams.hpp"

using namespace tessel;

namespace {
class SwitchesTest : public TesselTest {
 protected:
  // Three layers of one tile each, of which only the middle one carries its own wrap property.
  // That tells a layer's own setting apart from the world's.
  void loadWrapMap() {
    put("maps/w.json", jsonMap(1, 1,
                               tileLayer(1, 1, {1}) + "," + tileLayer(1, 1, {1}, R"({"wrap":"true"})") + "," +
                                   tileLayer(1, 1, {1}),
                               R"(,"properties":{})"));
    loadMap("maps/w");
  }
};
}  // namespace

TEST_F(SwitchesTest, WorldWrapCommands) {
  struct Step { std::optional<bool> command; bool after; };
  // A value sets the flag and no value flips it: the third step turns true into false, the fourth
  // turns it back.
  const Step steps[] = {{true, true}, {true, true}, {std::nullopt, false}, {std::nullopt, true}, {false, false}};
  for (const auto& st : steps) {
    toggleWorldWrapX(st.command);
    EXPECT_EQ(state().worldWrapX, st.after);
  }
  EXPECT_TRUE(state().layerWrapX.empty());  // no map: only the world flag changes
  loadWrapMap();
  toggleWorldWrapX(true);
  // Slot 0 is unused; the entries for layers 1 to 3 follow.
  EXPECT_EQ(state().layerWrapX, (std::vector<char>{0, 1, 1, 1}));
  toggleWorldWrapX(false);
  EXPECT_EQ(state().layerWrapX, (std::vector<char>{0, 0, 1, 0}));  // layer 2 keeps its own
  toggleWorldWrapY(true);
  EXPECT_EQ(state().layerWrapY, (std::vector<char>{0, 1, 1, 1}));
}

TEST_F(SwitchesTest, PhysicsModeAndLevels) {
  enableBox2DPhysics("sometimes");
  // An unknown mode name leaves the mode at 0. "by layer" selects 1, and no argument selects 2.
  EXPECT_EQ(state().enablePhysicsByLayer, 0);
  enableBox2DPhysics("by layer");
  EXPECT_EQ(state().enablePhysicsByLayer, 1);
  enableBox2DPhysics();
  EXPECT_EQ(state().enablePhysicsByLayer, 2);
  // Loaded only now because the load creates the layers' physics data according to the mode set
  // before it.
  loadWrapMap();
  EXPECT_EQ(state().physicsData.layer.size(), 3u);  // every layer in mode 2
  EXPECT_EQ(getLevel(1), 1.0);
  // A layer that does not exist has no level, so the result is empty.
  EXPECT_FALSE(getLevel(9));
  toggleLayerPhysicsActive(9, true);  // no body settings: nothing to do
}

TEST_F(SwitchesTest, CacheControl) {
  loadWrapMap();
  // The cache key includes the extension although the map was loaded as "maps/w"; unloadMap is
  // given the same full name.
  EXPECT_EQ(getLoadedMaps(), std::vector<std::string>{"maps/w.json"});
  unloadMap("maps/w.json");
  // Unloading a name that is not in the cache does nothing.
  unloadMap("maps/none.json");
  EXPECT_TRUE(getLoadedMaps().empty());
  EXPECT_EQ(state().map->layers.size(), 3u);  // the current map stays
}

TEST_F(SwitchesTest, ParentGroupTakesTheMastersMembers) {
  loadWrapMap();
  auto old = state().masterGroup;
  // Taken before the move, to show below that the same group object changes parent.
  auto first = old->child(0);
  auto mine = platform::newGroup(nullptr);
  auto own = platform::newGroup(mine);
  setParentGroup(mine);
  EXPECT_EQ(getMapObj(), mine);
  // The group's own child stays first and the master's three layer groups follow it: 1 + 3 = 4.
  EXPECT_EQ(mine->numChildren(), 4);
  EXPECT_EQ(mine->child(0), own);
  EXPECT_EQ(mine->child(1), first);
  EXPECT_TRUE(old->removed());
  // It scales about the centre of the viewable area from now on, as the groups of the tree do.
  const auto& vm = platform::screenMetrics();
  EXPECT_EQ(mine->referenceX, vm.viewableWidth / 2);
  EXPECT_EQ(mine->referenceY, vm.viewableHeight / 2);
  // Setting the same group again must neither move its children twice nor remove it, as happened
  // to the old master.
  setParentGroup(mine);
  EXPECT_EQ(mine->numChildren(), 4);
  // The next load builds into it.
  loadMap("maps/w");
  EXPECT_EQ(state().displayGroups[1].group->parent(), mine.get());
  EXPECT_EQ(state().displayGroups[1].group->referenceX, vm.viewableWidth / 2);
}

TEST_F(SwitchesTest, FlipSwitchActsAtTheNextFirstLoad) {
  // The top three bits of the number are 101, for horizontal and diagonal flips, and the rest is
  // tile 1.
  put("maps/f.json", "{\"width\":1,\"height\":1,\"tilewidth\":32,\"tileheight\":32,\"tilesets\":[],"
                     "\"layers\":[{\"width\":1,\"height\":1,\"data\":[2684354561]}]}");  // 0xA0000001
  loadMap("maps/f");
  enableTileFlipAndRotation();
  loadMap("maps/f");  // cached: split at the first load only
  EXPECT_FALSE(state().map->layers[0]->flipRotation);
  // With the switch off at first load the flip bits are dropped and the plain tile number stays.
  EXPECT_EQ(state().map->layers[0]->world.at(1, 1), 1);
  // Leaves the cache empty for this map, so the next load reads the file again with the switch on.
  unloadMap("maps/f.json");
  loadMap("maps/f");
  ASSERT_TRUE(state().map->layers[0]->flipRotation);
  // The three flip bits 101 read as a number: 4 for horizontal plus 1 for diagonal.
  EXPECT_EQ(state().map->layers[0]->flipRotation->at(1, 1), 5);  // horizontal + diagonal
}

TEST_F(SwitchesTest, DisplayTreeShapes) {
  struct Case { const char* orientation; int isoSort; bool sorting; };
  const Case cases[] = {{"orthogonal", 1, true}, {"isometric", 1, false}, {"isometric", 2, false}};
  for (const auto& c : cases) {
    // The load builds the tree from these settings, so they are set between resetState, which
    // would clear them, and loadMap.
    resetState();
    state().isoSort = c.isoSort;
    state().enableSpriteSorting = c.sorting;
    state().spriteSortResolution = 2;
    std::string text = jsonMap(3, 2, tileLayer(3, 2, {1, 1, 1, 1, 1, 1}, R"({"spriteLayer":"true"})") + "," +
                                         tileLayer(3, 2, {1, 1, 1, 1, 1, 1}));
    text.replace(text.find("orthogonal"), 10, c.orientation);
    put("maps/d.json", text);
    loadMap("maps/d");
    auto& s = state();
    if (c.isoSort == 2) {
      // 3 + 2 + 2 = 7 diagonals plus the unused slot 0. Inside a diagonal the layers also start at
      // 1, hence 3 entries for two layers, while getLayerObj returns its lists without the empty
      // slot: 7 groups and 2 layers.
      ASSERT_EQ(s.diagonalGroups.size(), 3u + 2u + 2u + 1u);  // W + H + L diagonals
      EXPECT_EQ(s.diagonalGroups[1].layers.size(), 3u);
      EXPECT_EQ(std::get<std::vector<GroupPtr>>(getLayerObj(LayerQuery{.layer = 2})).size(), 7u);
      EXPECT_EQ(std::get<std::vector<std::vector<GroupPtr>>>(getLayerObj()).size(), 2u);
    } else if (c.orientation == std::string("isometric")) {
      EXPECT_EQ(s.displayGroups[1].row.size(), 6u);
    } else {
      // Two rows at resolution 2 give 4 depth rows, plus slot 0. Only the sprite layer gets them;
      // layer 2 stays empty.
      EXPECT_EQ(s.displayGroups[1].depthBuffer.size(), 2u * 2u + 1u);  // H x resolution rows
      EXPECT_TRUE(s.displayGroups[2].depthBuffer.empty());
    }
    EXPECT_EQ(s.displayGroupData.size(), 3u);
    EXPECT_EQ(s.displayGroupData[1].alpha, 1);
    platform::resetStage();
  }
}

TEST_F(SwitchesTest, PathsFromDataStayInsideTheResourceDirectory) {
  // The platform's own files, rooted in a temporary folder.
  setFileSource(nullptr);
  // The process id keeps test runs at the same time out of each other's folder.
  auto root = std::filesystem::temp_directory_path() / ("tessel_paths_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "res" / "maps");
  // A valid map one level above the resource folder, so the load below can fail only because of
  // its path.
  std::ofstream(root / "outside.json") << jsonMap(1, 1, tileLayer(1, 1, {1}));
  std::ofstream(root / "res" / "maps" / "in.json") << jsonMap(1, 1, tileLayer(1, 1, {1}));
  platform::setDirectory(platform::Dir::Resource, root / "res");
  loadMap("../outside.json");
  EXPECT_TRUE(printed("ERROR: Map Not Found"));
  EXPECT_TRUE(getLoadedMaps().empty());
  // The map inside the folder loads, which shows that the directory itself is set up correctly.
  loadMap("maps/in");
  EXPECT_EQ(state().map->layers.size(), 1u);
  lines.clear();
  // The property file exists on disk but lies outside the resource folder, so it is reported as
  // not found.
  loadTileSet("basic", "tiles.png", "../outside.json");
  loadMap("maps/in");
  EXPECT_TRUE(printedPrefix("ERROR: "));
  EXPECT_TRUE(printed("ERROR: tile property file ../outside.json not found"));
  // Clears the override before the folder is deleted, so that no later test reads from a directory
  // that is gone.
  platform::setDirectory(platform::Dir::Resource, {});
  std::filesystem::remove_all(root);
}
