// Sizes from files that would set the amount of work: a catalogue frame larger than its sheet, a
// number column holding a number followed by other bytes, a map's tile size of 0, more layers than
// the engine takes. Each is refused with a line through the real loader, and the frames after it
// cost what a game without it costs.
#include <gtest/gtest.h>

#include <fstream>

#include "game/unit.hpp"
#include "game/unit_inspect.hpp"
#include "game_fixture.hpp"
#include "platform/renderer.hpp"
#include "platform/system.hpp"
#include "platform/time.hpp"
#include "tessel/tessel.hpp"
#include "support/engine_internals.hpp"

namespace {

// Each row breaks one rule and the last breaks none. After the sheet path come frame width, frame
// height, columns and rows, so "Fits" asks for 4 x 32 = 128 by 2 x 48 = 96 pixels, exactly the
// sheet, while "Wide" asks for 5 x 32 = 160 across. In "Texty" the || operator builds a text value
// with a control byte and a letter after the digits, so the column holds no number. "TallFx" has a
// good main sheet and a bad second one.
const char* kSizeRows = R"SQL(
INSERT INTO units_unit VALUES
 (1, 'Tall', 3, 1, 10, 8, 0, 0, 1, 1, 'images/u32x48.png', 48, 4890000, 1, 1, NULL, 0, 0, 0, 0),
 (2, 'Texty', 3, 1, 10, 8, 0, 0, 1, 1, 'images/u32x48.png', 32, '4890000' || char(1) || 'x', 4, 2,
     NULL, 0, 0, 0, 0),
 (3, 'Wide', 3, 1, 10, 8, 0, 0, 1, 1, 'images/u32x48.png', 32, 48, 5, 2, NULL, 0, 0, 0, 0),
 (4, 'TallFx', 3, 1, 10, 8, 0, 0, 1, 1, 'images/u32x48.png', 32, 48, 4, 2, 'images/fx.png', 16,
     4890000, 4, 1),
 (5, 'Fits', 3, 1, 10, 8, 0, 0, 1, 1, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0);
INSERT INTO units_unitanimation VALUES
 (1, 'wait', '1', 100, 0, 0), (2, 'wait', '1', 100, 0, 0), (3, 'wait', '1', 100, 0, 0),
 (4, 'wait', '1', 100, 0, 0), (4, 'hit', '1', 100, 1, 1), (5, 'wait', '12345678', 100, 0, 0);
)SQL";

class BadSizes : public GameFixture {
 protected:
  std::filesystem::path resources() const override {
    // The static makes the directory once per process, however often resources() is called. put()
    // and the loader therefore work on the same directory, and files written by one case stay
    // there for the next.
    static const std::filesystem::path r = fixture::makeResources("sizes", kSizeRows);
    return r;
  }
  void put(const std::string& name, const std::string& text) const {
    // This succeeds when the directory already exists, so put() can run once per case.
    std::filesystem::create_directories(resources() / "maps");
    // The stream is a temporary, destroyed at the end of the statement; that closes and flushes
    // the file before a loader opens it.
    std::ofstream(resources() / name, std::ios::binary) << text;
  }
};

// What the frames after a bad input may cost: a few quads, little texture and heap growth. The
// refused sizes asked for frames of 48 x 4,890,000 pixels or windows of millions of tiles.
constexpr int kMostQuads = 64;
// The limit is 262,144 bytes, while a single frame of 48 x 4,890,000 has 234,720,000 pixels, so
// accepting one bad size cannot pass unnoticed.
constexpr long kMostTextureBytes = 256 * 1024;
constexpr long kMostHeapBytes = 16L * 1024 * 1024;

// The member initialisers take the readings when the object is constructed, so declare it after
// any set-up that may allocate and before the work to be measured. check() compares texture and
// heap as growth since then, but takes the quad count as it stands.
struct Budget {
  long texture = platform::textureMemory();
  long heap = platform::programMemory();
  void check() const {
    EXPECT_LE(platform::drawStats().quads, kMostQuads);
    EXPECT_LE(platform::textureMemory() - texture, kMostTextureBytes);
    EXPECT_LE(platform::programMemory() - heap, kMostHeapBytes);
  }
};

TEST_F(BadSizes, CatalogueFramesLargerThanTheirSheetAreRefused) {
  struct Case {
    const char* kind;
    const char* line;
    bool drawn;  // its own art is kept
  } cases[] = {
      {"Tall", "Unit Tall: sheet \"images/u32x48.png\" of 128 x 96 pixels cannot hold 1 x 1 frames of 48 x 4890000; "
               "its art is refused", false},
      {"Texty", "Unit Texty: NULL read as 0: spritesheet_height", false},
      {"Wide", "Unit Wide: sheet \"images/u32x48.png\" of 128 x 96 pixels cannot hold 5 x 2 frames of 32 x 48; "
               "its art is refused", false},
      {"TallFx", "Unit TallFx: sheet \"images/fx.png\" of 64 x 16 pixels cannot hold 4 x 1 frames of 16 x 4890000; "
                 "its art is refused", true},
      {"Fits", nullptr, true},
  };
  // The images are loaded once, before the budgets start.
  (void)platform::imageSize("images/u32x48.png");
  (void)platform::imageSize("images/fx.png");
  // A case depends on the previous one having removed its unit from the stage, because the quad
  // limit counts whatever is drawn.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    lines.clear();
    Budget budget;
    UnitPtr u = Unit::create(c.kind, 3);
    // Refused art does not make the unit itself invalid: the stack still exists and can be placed,
    // it only has no picture.
    ASSERT_TRUE(u->valid());
    // "Fits" has no expected line, so it checks instead that nothing at all was refused.
    if (c.line) EXPECT_TRUE(printed(c.line));
    else EXPECT_FALSE(printed("refused"));
    // This line must appear exactly when the unit's own sheet is unusable. "TallFx" loses its
    // second sheet only, so it prints a refusal but not this.
    EXPECT_EQ(printed("no usable sprite sheet"), !c.drawn);
    u->setPos(200, 100);
    u->menuDisplay(platform::stage());
    // Three frames are run with the unit on the stage so that the budget covers drawing as well as
    // loading.
    platform::advanceFrames(3);
    EXPECT_EQ(UnitInspect::animation(*u) != nullptr, c.drawn);
    budget.check();
    u->removeSelf();
  }
}

// `tileSize` is raw JSON pasted between two members, not a number, which lets a case give a zero
// or leave one of the two sizes out.
std::string legacyMap(const std::string& tileSize, int layers) {
  std::string list;
  for (int i = 0; i < layers; ++i) list += std::string(i ? "," : "") + R"({"width":2,"height":2,"data":[1,1,1,1]})";
  return R"({"width":2,"height":2,)" + tileSize + R"(,"orientation":"orthogonal","properties":{},)" +
         R"("tilesets":[{"firstgid":1,"name":"t","image":"images/fx.png","imagewidth":64,"imageheight":16,)" +
         R"("tilewidth":16,"tileheight":16,"spacing":0,"margin":0}],"layers":[)" + list + "]}";
}

// Current Tiled JSON: `layers` tile layers, all inside one group layer when `grouped`.
std::string tiledMap(const std::string& tileSize, int layers, bool grouped) {
  std::string list;
  for (int i = 0; i < layers; ++i)
    list += std::string(i ? "," : "") + R"({"type":"tilelayer","name":"l","width":2,"height":2,"data":[1,1,1,1]})";
  // The group counts as a layer too: 999 tile layers in it make 1000, which loads, and 1000 make
  // 1001, which is refused.
  if (grouped) list = R"({"type":"group","name":"g","layers":[)" + list + "]}";
  return R"({"type":"map","tiledversion":"1.10.2","width":2,"height":2,)" + tileSize +
         R"(,"orientation":"orthogonal","tilesets":[{"firstgid":1,"name":"t","image":"../images/fx.png",)" +
         R"("imagewidth":64,"imageheight":16,"tilewidth":16,"tileheight":16}],"layers":[)" + list + "]}";
}

// TMX: `layers` tile layers, each in a group of its own when `grouped`.
std::string tmxMap(const std::string& tileSize, int layers, bool grouped) {
  std::string list;
  for (int i = 0; i < layers; ++i) {
    std::string l = R"(<layer name="l" width="2" height="2"><data encoding="csv">1,1,1,1</data></layer>)";
    // Here every layer brings its own group, so 501 layers count as 1002, whereas 1000 ungrouped
    // ones stay at the limit.
    list += grouped ? "<group>" + l + "</group>" : l;
  }
  return R"(<map orientation="orthogonal" width="2" height="2" )" + tileSize +
         R"(><tileset firstgid="1" name="t" tilewidth="16" tileheight="16"><image source="../images/fx.png" )"
         R"(width="64" height="16"/></tileset>)" + list + "</map>";
}

TEST_F(BadSizes, MapsWithTileSizesBelowOneOrTooManyLayersAreRefused) {
  // Valid sizes for the cases about layer counts, so that the layer limit is the only thing that
  // can refuse them.
  const std::string tiles = R"("tilewidth":16,"tileheight":16)";
  const std::string tmxTiles = R"(tilewidth="16" tileheight="16")";
  struct Case {
    const char* what;
    std::string file, text;
    const char* line;  // null: the map loads
  } cases[] = {
      {"legacy, tile width 0", "maps/a.json", legacyMap(R"("tilewidth":0,"tileheight":16)", 1),
       "ERROR: maps/a.json is not a valid map: its tile size 0 x 16 is below 1"},
      {"legacy, no tile size", "maps/b.json", legacyMap(R"("tilewidth":16)", 1),
       "ERROR: maps/b.json is not a valid map: its tile size 16 x 0 is below 1"},
      {"Tiled JSON, tile height 0.5", "maps/c.json", tiledMap(R"("tilewidth":16,"tileheight":0.5)", 1, false),
       "ERROR: maps/c.json is not a valid map: its tile size 16 x 0.5 is below 1"},
      {"TMX, tile width 0", "maps/d.tmx", tmxMap(R"(tilewidth="0" tileheight="16")", 1, false),
       "ERROR: maps/d.tmx is not a valid map: its tile size 0 x 16 is below 1"},
      {"TMX, tile height -3", "maps/e.tmx", tmxMap(R"(tilewidth="16" tileheight="-3")", 1, false),
       "ERROR: maps/e.tmx is not a valid map: its tile size 16 x -3 is below 1"},
      {"legacy, 1001 layers", "maps/f.json", legacyMap(tiles, 1001),
       "ERROR: maps/f.json is not a valid map: it has more than 1000 layers (group layers included)"},
      {"Tiled JSON, 1000 layers in a group", "maps/g.json", tiledMap(tiles, 1000, true),
       "ERROR: maps/g.json is not a valid map: it has more than 1000 layers (group layers included)"},
      {"TMX, 501 layers each in a group", "maps/h.tmx", tmxMap(tmxTiles, 501, true),
       "ERROR: maps/h.tmx is not a valid map: it has more than 1000 layers (group layers included)"},
      {"Tiled JSON, 999 layers in a group", "maps/i.json", tiledMap(tiles, 999, true), nullptr},
      {"TMX, 1000 layers", "maps/j.tmx", tmxMap(tmxTiles, 1000, false), nullptr},
      {"legacy, tile size 1", "maps/k.json", legacyMap(R"("tilewidth":1,"tileheight":1)", 1), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file, c.text);
    // Layers of an accepted map from the case before would otherwise still be counted by the
    // layerCount() checks below.
    if (tessel::layerCount() > 0) tessel::cleanup();
    lines.clear();
    // Taken before loadMap, so the memory used for reading and refusing the file counts as well.
    Budget budget;
    tessel::loadMap(c.file);
    if (c.line) {
      EXPECT_TRUE(printed(c.line)) << (lines.empty() ? "" : lines.front());
      EXPECT_EQ(tessel::layerCount(), 0);
      EXPECT_TRUE(tessel::getLoadedMaps().empty());
    } else {
      EXPECT_FALSE(printed("ERROR"));
      EXPECT_GE(tessel::layerCount(), 1);
      tessel::GotoOptions o;
      o.locX = o.locY = 1;
      // The view is moved onto the small map so that the frames below have tiles to draw; the quad
      // check for accepted maps relies on it.
      tessel::gotoView(o);
    }
    platform::advanceFrames(3);
    // Only refused maps are held to the budget. An accepted one may rightly exceed it: 1000 layers
    // of 2 x 2 tiles are 4000 tiles.
    if (c.line) budget.check();
    else EXPECT_GT(platform::drawStats().quads, 0);
    tessel::unloadMap(c.file);
  }
  // The last case leaves a loaded map, and its layers must not reach the next test.
  if (tessel::layerCount() > 0) tessel::cleanup();
}

}  // namespace
