/*
 * Checks the way from a tileset's declaration to its sheet: counting columns and frames, finding
 * the tileset behind a gid, and searching for the image during loadMap. The first two tests call
 * plain functions on records built by hand. The others load small JSON maps through TilesetTest,
 * whose sheet maker logs each path it is asked for and accepts only those listed in images. They
 * then check the tried paths, the console lines and the shared state, so lines and tried must be
 * cleared between loads that are judged separately.
 */
#include "fixture.hpp"
#include "tessel/seams.hpp"

using namespace tessel;

TEST(TileSheetLayout, FollowsTheLayoutTiledWrites) {
  struct Case { double image, tile, spacing, margin; int perRow; };
  // Spacing lies only between tiles: 3 * 32 + 2 * 2 = 100 fits exactly. The margin counts on both
  // sides: 2 + 96 + 4 + 2 = 104 holds three columns, while 103 holds two. An image narrower than
  // one tile, or a tile size of zero, gives zero columns.
  const Case cases[] = {{100, 32, 2, 0, 3}, {256, 32, 0, 0, 8}, {98, 32, 1, 0, 3}, {104, 32, 2, 2, 3},
                        {103, 32, 2, 2, 2}, {31, 32, 0, 0, 0},  {128, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    MapTileset ts;
    // Image and tiles are square, so rows equal columns and the frame count is the square of
    // perRow.
    ts.imagewidth = ts.imageheight = c.image;
    ts.tilewidth = ts.tileheight = c.tile;
    ts.spacing = c.spacing;
    ts.margin = c.margin;
    auto l = tileSheetLayout(ts);
    EXPECT_EQ(l.columns, c.perRow) << c.image << "/" << c.tile << "/" << c.spacing << "/" << c.margin;
    EXPECT_EQ(l.frames(), c.perRow * c.perRow);
  }
}

TEST(TileOfGid, LastTilesetWhoseFirstGidFits) {
  MapRecord m;
  for (std::uint32_t f : {1u, 101u, 257u}) {
    auto ts = std::make_shared<MapTileset>();
    ts->firstgid = f;
    m.tilesets.push_back(ts);
  }
  struct Case { std::uint32_t gid; int tileset, local; };
  // Tilesets count from 1 and local ids from 0. Gid 100 is the last tile before the second tileset
  // starts at 101, and 257 opens the third. The flip bit in the last case is ignored, so it
  // resolves just as 105 does.
  const Case cases[] = {{1, 1, 0}, {100, 1, 99}, {101, 2, 0}, {105, 2, 4}, {257, 3, 0}, {300, 3, 43},
                        {0x80000000u | 105u, 2, 4}};
  for (const auto& c : cases) {
    auto t = tileOfGid(m, c.gid);
    ASSERT_TRUE(t) << c.gid;
    EXPECT_EQ(t->tileset, c.tileset) << c.gid;
    EXPECT_EQ(t->localId, c.local) << c.gid;
    EXPECT_EQ(t->frame(), c.local + 1);
  }
  // Zero marks an empty cell and belongs to no tileset.
  EXPECT_FALSE(tileOfGid(m, 0));
  m.tilesets[0]->firstgid = 5;
  EXPECT_FALSE(tileOfGid(m, 3));  // below every firstgid
}

namespace {
// Replaces sheet making with a recorder: tried keeps the requested paths in order, and a test
// makes a path "exist" by adding it to images. No sheet is ever handed out, even on success.
class TilesetTest : public TesselTest {
 protected:
  std::vector<std::string> tried;
  void SetUp() override {
    TesselTest::SetUp();
    images.clear();
    setSheetMaker([this](const std::string& path, const MapTileset&, std::shared_ptr<platform::ImageSheet>& out) {
      out.reset();
      tried.push_back(path);
      return images.count(path) > 0;
    });
  }
  // A 1 by 1 map with one tileset of 64 by 64 pixels and 32 pixel tiles, hence four frames. The
  // arguments are pasted into the JSON unescaped, so they must not contain quotes or backslashes.
  std::string mapWithImage(const std::string& image, const std::string& name = "basic") {
    return jsonMap(1, 1, tileLayer(1, 1, {1}), "",
                   R"([{"firstgid":1,"name":")" + name + R"(","image":")" + image +
                       R"(","imagewidth":64,"imageheight":64,"tilewidth":32,"tileheight":32,"spacing":0,"margin":0}])");
  }
  // Cuts the first search out of the console output, from its "Searching" line up to and including
  // the line holding a single space. Later searches are not returned, and without any search the
  // result is empty.
  std::vector<std::string> searchLines() const {
    std::vector<std::string> out;
    bool on = false;
    for (auto& l : lines) {
      if (l.rfind("Searching", 0) == 0) on = true;
      if (on) out.push_back(l);
      if (on && l == " ") break;
    }
    return out;
  }
};
}  // namespace

TEST_F(TilesetTest, SearchTriesTheMapAndImageFolders) {
  put("maps/kingdom.json", mapWithImage("../tilesets/tileset.png"));
  loadMap("maps/kingdom.json");
  // The path is tried as written, then the bare file name, then that name inside folders called
  // after the map file, the map's stem, the image file and the image's stem. The first attempt
  // leaves no line in the output below.
  EXPECT_EQ(tried, (std::vector<std::string>{"../tilesets/tileset.png", "tileset.png", "kingdom.json/tileset.png",
                                             "kingdom/tileset.png", "tileset.png/tileset.png", "tileset/tileset.png"}));
  EXPECT_EQ(searchLines(),
            (std::vector<std::string>{
                "Searching for tileset tileset.png...", "Checking Resource Directory...",
                "Checking kingdom.json folder...", "Checking kingdom folder...", "Checking tileset.png folder...",
                "Checking tileset folder...", "Could not find tileset.png",
                "Use tessel.getTilesetNames() and tessel.loadTileset(name) to load tilesets programmatically.",
                " "}));
  EXPECT_EQ(state().tileSets.size(), 1u);
  // The four frames come from the declared size, 64 / 32 in each direction, so they are known even
  // though no image was found.
  EXPECT_EQ(state().map->numFrames, std::vector<int>{4});
}

TEST_F(TilesetTest, SearchStopsAtTheFirstFind) {
  // The fourth candidate exists, so the two folders named after the image are not searched.
  images.insert("kingdom/tileset.png");
  put("maps/kingdom.json", mapWithImage("gone/tileset.png"));
  loadMap("maps/kingdom.json");
  EXPECT_EQ(searchLines(), (std::vector<std::string>{
                               "Searching for tileset tileset.png...", "Checking Resource Directory...",
                               "Checking kingdom.json folder...", "Checking kingdom folder...",
                               "Found tileset.png in kingdom/tileset.png", " "}));
  lines.clear();
  // The bare name comes earlier in the order, so the second load stops there although
  // kingdom/tileset.png is still available.
  images.insert("tileset.png");
  loadMap("maps/kingdom.json");
  EXPECT_TRUE(printed("Found tileset.png in resource directory."));
}

TEST_F(TilesetTest, RegistrationsWinAndRebuildAtOnce) {
  put("maps/a.json", mapWithImage("nowhere.png"));
  images.insert("tilesets/tileset.png");
  loadTileSet("basic", "tilesets/tileset.png");
  loadMap("maps/a");
  // The map's own nowhere.png is never asked for: the registered path replaces it and no search
  // starts.
  EXPECT_EQ(tried, std::vector<std::string>{"tilesets/tileset.png"});
  EXPECT_FALSE(printedPrefix("Searching"));
  // A registration made while the map is current rebuilds its sheet now.
  tried.clear();
  // This path is not in images, so the rebuild fails at once and the failure is kept in the
  // registration as fileNotFound.
  loadTileSet("basic", "tilesets/other.png");
  EXPECT_EQ(tried, std::vector<std::string>{"tilesets/other.png"});
  EXPECT_TRUE(printed("ERROR: tileset image tilesets/other.png not found"));
  EXPECT_TRUE(state().loadedTileSets.at("basic").fileNotFound);
  tried.clear();
  // The current map has no tileset of this name, so nothing is rebuilt, and the name does not
  // appear in the list below either.
  loadTileSet("unused", "x.png");
  EXPECT_TRUE(tried.empty());
  EXPECT_EQ(getTileSetNames(), std::vector<std::string>{"basic"});
  resetState();
  EXPECT_TRUE(getTileSetNames().empty());
}

TEST_F(TilesetTest, RegisteredTilePropertyFileMergesAsText) {
  images.insert("t.png");
  put("tilesets/props.tsx",
      R"(<tileset name="basic"><tile id="0"><properties><property name="a" value="1"/><property name="b" value="2"/>)"
      R"(<property name="animFrames" value="[0,1]"/></properties></tile><tile id="3"><properties>)"
      R"(<property name="solid" value="true"/></properties></tile></tileset>)");
  loadTileSet("basic", "t.png", "tilesets/props.tsx");
  put("maps/a.json", mapWithImage("t.png"));
  loadMap("maps/a");
  // The map declares no tile properties of its own, so everything found here came from the
  // registered file. Plain values stay text, "2" and "true", while animFrames becomes a list.
  auto& tp = *state().map->tilesets[0]->tileproperties;
  EXPECT_EQ(tp.at(0)->values.size(), 3u);
  EXPECT_TRUE(tp.at(0)->values.isText("b", "2"));
  EXPECT_NE(tp.at(0)->values.find("animFrames")->list(), nullptr);  // decoded by the load
  EXPECT_TRUE(tp.at(3)->values.isText("solid", "true"));
}

TEST_F(TilesetTest, TilesetWithoutImageWarns) {
  put("maps/a.json", mapWithImage(""));
  loadMap("maps/a");
  EXPECT_TRUE(printed("WARNING(loadTileSetSheet): tileset basic has no image"));
  EXPECT_FALSE(printedPrefix("Searching"));
}

// A declared image size is a number from the file: its frame count is counted in 64 bits, and a
// sheet of more frames than one image may hold is not made.
TEST_F(TilesetTest, AHugeDeclaredSheetIsRefusedWithALine) {
  struct Case {
    int side, tile;
    int frames;  // kept in numFrames
    bool tried;
    const char* line;
  };
  // 999999 squared is 999998000001, far beyond 32 bits. The limit itself is allowed: 1024 * 1024 =
  // 1048576 frames pass, while 1025 * 1025 = 1050625 are refused.
  const Case cases[] = {
      {999999, 1, 0, false, "ERROR: tileset big would hold 999998000001 frames, more than 1048576; it has no sheet"},
      {1025, 1, 0, false, "ERROR: tileset big would hold 1050625 frames, more than 1048576; it has no sheet"},
      {1024, 1, 1 << 20, true, nullptr},
      {64, 32, 4, true, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.tile));
    lines.clear();
    tried.clear();
    const std::string side = std::to_string(c.side), tile = std::to_string(c.tile);
    put("maps/huge.json",
        jsonMap(1, 1, tileLayer(1, 1, {1}), "",
                R"([{"firstgid":1,"name":"big","image":"big.png","imagewidth":)" + side + R"(,"imageheight":)" +
                    side + R"(,"tilewidth":)" + tile + R"(,"tileheight":)" + tile + R"(,"spacing":0,"margin":0}])"));
    // The image is made available in every case, so when the maker is not called the reason is the
    // frame count and not a missing file.
    images.insert("big.png");
    // Each case rewrites the same path, so the map of the case before is unloaded before the new
    // text is loaded. In the first round there is none to unload.
    unloadMap("maps/huge.json");
    loadMap("maps/huge.json");
    ASSERT_TRUE(state().map);
    // A refused tileset keeps its place in numFrames with a count of zero, and the map itself
    // still loads.
    EXPECT_EQ(state().map->numFrames, std::vector<int>{c.frames});
    EXPECT_EQ(!tried.empty(), c.tried);
    if (c.line) EXPECT_TRUE(printed(c.line));
    else EXPECT_FALSE(printedPrefix("ERROR: tileset big would hold"));
  }
}
