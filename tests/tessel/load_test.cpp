/*
 * Runs whole map loads and preloads against files the tests supply, and checks the printed lines,
 * the shared state() and the tile grids that result. A decoded map is kept in mapStorage under the
 * key mapFileName makes, and state().map points at the current one. Because a cached record is
 * used in place of new text, tests that reuse a path clear mapStorage, unload the map or number
 * the path. A failed load still leaves state().map pointing at a record with no layers, so the
 * tests read its layers without a null check. The list of printed lines grows until a test clears
 * it, which is done just before the load whose output matters.
 */
#include <simdjson.h>

#include "fixture.hpp"

using namespace tessel;

TEST(MapFileName, KeyAndFormatFollowTheExtensionRule) {
  struct Case { const char* src; const char* key; bool json; };
  // Case counts: .JSON and .TMJ keep their name but are not taken as JSON, while .json and .tmj
  // are. A dot in a directory name does not settle the matter alone: a.b/cd is left as it is, but
  // maps.folder/kingdom gains .json.
  const Case cases[] = {
      {"maps/k", "maps/k.json", true},       {"maps/k.json", "maps/k.json", true},
      {"maps/k.JSON", "maps/k.JSON", false}, {"maps/k.tmx", "maps/k.tmx", false},
      {"a.b/cd", "a.b/cd", false},           {"k.json.bak", "k.json.bak", true},
      {"kingdom", "kingdom.json", true},     {"maps.folder/kingdom", "maps.folder/kingdom.json", true},
      {"maps/k.tmj", "maps/k.tmj", true},    {"maps/k.TMJ", "maps/k.TMJ", false},
      {"maps/k.tmj.tmx", "maps/k.tmj.tmx", false},
  };
  for (const auto& c : cases) {
    auto r = mapFileName(c.src);
    EXPECT_EQ(r.key, c.key) << c.src;
    EXPECT_EQ(r.json, c.json) << c.src;
  }
}

// Adds nothing to the fixture. TEST_F uses the class name as the suite name, so this gives the
// load tests a suite of their own.
class LoadTest : public TesselTest {};

TEST_F(LoadTest, FirstLoadPrintsTheLoadLinesInOrder) {
  put("maps/a.json", jsonMap(2, 2, tileLayer(2, 2, {1, 2, 3, 4})));
  images.insert("tiles.png");
  auto master = loadMap("maps/a");
  EXPECT_NE(master, nullptr);
  // The whole list is compared, so an extra, missing or reordered line fails too. The load time
  // differs from run to run, so it is not in this list and is checked by its prefix alone.
  EXPECT_EQ(steadyLines(), (std::vector<std::string>{
                               "maps/a.json loaded", "World Size X: 2", "World Size Y: 2", "Levels: 1",
                               "Reference Layer: 1",
                               "WARNING(detectSpriteLayers): No Sprite Layers Found. Defaulting to all map layers.",
                               "WARNING(detectObjectLayers): No Object Layers Found."}));
  EXPECT_TRUE(printedPrefix("Map Load Time(ms): "));
  auto& s = state();
  EXPECT_EQ(s.worldSizeX, 2);
  EXPECT_EQ(s.source, "maps/a.json");
  EXPECT_EQ(s.mapPath, "maps/a.json");
  EXPECT_EQ(s.debugText, "maps/a.json loaded");
  ASSERT_EQ(s.map->layers.size(), 1u);
  // at() takes the column and then the row, both from 1, so (2, 2) is the last of the four values.
  EXPECT_EQ(s.map->layers[0]->world.at(2, 2), 4);
  EXPECT_FALSE(s.map->layers[0]->data.has_value());  // grids hold the tiles now
  // The current map and the cache entry are one shared record, not two copies, so a change made
  // through either is seen through both.
  EXPECT_EQ(s.map, s.mapStorage.at("maps/a.json"));
}

TEST_F(LoadTest, CachedJsonLoadReadsTheFileButDoesNotDecodeIt) {
  put("maps/a.json", jsonMap(2, 1, tileLayer(2, 1, {1, 2})));
  loadMap("maps/a.json");
  auto first = state().map;
  first->layers[0]->world.at(1, 1) = 9;  // a run-time change stays in the cache
  // Text that cannot be parsed shows that the cached load does not decode: if it did, an error
  // line would take the place of the loaded line.
  put("maps/a.json", "not json at all");
  lines.clear();
  loadMap("maps/a");  // same key without the extension
  EXPECT_EQ(state().map, first);
  EXPECT_EQ(state().map->layers[0]->world.at(1, 1), 9);
  EXPECT_TRUE(printed("maps/a.json loaded"));
  EXPECT_FALSE(printedPrefix("WARNING(detectSpriteLayers)"));  // marked at the first load
}

TEST_F(LoadTest, CachedLoadStillNeedsTheJsonFile) {
  put("maps/a.json", jsonMap(2, 1, tileLayer(2, 1, {1, 2})));
  loadMap("maps/a.json");
  // Only the file goes; the decoded record stays in mapStorage.
  files.clear();
  lines.clear();
  loadMap("maps/a.json");
  EXPECT_TRUE(printed("ERROR: Map Not Found"));
  EXPECT_TRUE(state().map->layers.empty());
  // The failed load puts an empty map in the current place but does not evict the cached record.
  EXPECT_EQ(state().mapStorage.size(), 1u);
}

TEST_F(LoadTest, CachedTmxLoadOpensNoFileAndPrintsNoLoadedLine) {
  put("maps/t.tmx",
      R"(<?xml version="1.0"?><map orientation="orthogonal" width="2" height="1" tilewidth="32" tileheight="32">)"
      R"(<layer name="g" width="2" height="1"><data encoding="csv">1,2</data></layer></map>)");
  loadMap("maps/t.tmx");
  ASSERT_EQ(state().map->layers.size(), 1u);
  EXPECT_EQ(state().map->layers[0]->world.at(2, 1), 2);
  // The count is taken after the first load, so any further read by the second load would show as
  // a difference.
  const int before = reads;
  lines.clear();
  loadMap("maps/t.tmx");
  EXPECT_EQ(reads, before);
  EXPECT_FALSE(printed("maps/t.tmx loaded"));
  // The later steps of a load still run on a cached record, so the size lines are printed again.
  EXPECT_TRUE(printed("World Size X: 2"));
}

TEST_F(LoadTest, MissingFileLeavesNoMapAndNoCacheEntry) {
  auto master = loadMap("maps/none");
  EXPECT_NE(master, nullptr);
  // Two failing loads give the same non-null pointer, so a caller may keep the one it has.
  EXPECT_EQ(loadMap("maps/none"), master);
  EXPECT_TRUE(printed("ERROR: Map Not Found"));
  EXPECT_EQ(state().debugText, "ERROR: Map Not Found");
  EXPECT_TRUE(state().map->layers.empty());
  EXPECT_FALSE(state().worldSizeX);
  EXPECT_TRUE(getLoadedMaps().empty());
}

// A text that is not JSON is refused with the reason a full parse of it gives, wherever the fault
// lies: in a member no reader looks at, inside a layer's data, or after the map.
TEST_F(LoadTest, TextThatIsNotJsonIsRefusedWithTheParsersReason) {
  // The closing brace is left off so that each case can add a member or trailing text. With the
  // brace it is a sound 2 by 1 map holding tiles 1 and 2.
  const std::string map = R"({"width":2,"height":1,"tilewidth":8,"tileheight":8,"layers":[{"name":"a","data":[1,2]}])";
  // Also open at the end. Its last four characters are 2]}], so cutting them and adding nul]}]}
  // turns the data into [1,nul].
  const std::string tiled = R"({"type":"map","width":2,"height":1,"tilewidth":8,"tileheight":8,"layers":[)"
                            R"({"type":"tilelayer","width":2,"height":1,"data":[1,2]}])";
  struct Case { const char* what; std::string text; };
  // 18446744073709551616 is 2 to the power 64, one more than an unsigned 64-bit integer can hold.
  // The 1100 nested lists go past simdjson's default depth limit of 1024.
  const Case cases[] = {
      {"text after the map", map + "} 1"},
      {"a second document", map + "}{}"},
      {"bad atom in an unread member", map + R"(,"junk":[tru]})"},
      {"bad number in an unread member", map + R"(,"junk":{"a":01}})"},
      {"bad escape in an unread member", map + R"(,"junk":"\q"})"},
      {"bad escape in a key", map + R"(,"\q":1})"},
      {"number out of range in data", R"({"width":2,"height":1,"tilewidth":8,"tileheight":8,"layers":[{"data":[1,18446744073709551616]}]})"},
      {"malformed value in data", R"({"width":2,"height":1,"tilewidth":8,"tileheight":8,"layers":[{"data":[1,1.2.3]}]})"},
      {"missing comma in data", R"({"width":2,"height":1,"tilewidth":8,"tileheight":8,"layers":[{"data":[1 2]}]})"},
      {"trailing comma in data", R"({"width":2,"height":1,"tilewidth":8,"tileheight":8,"layers":[{"data":[1,2,]}]})"},
      {"bad atom in current-form data", tiled.substr(0, tiled.size() - 4) + "nul]}]}"},
      {"unclosed string", map + R"(,"x":"abc})"},
      {"nested too deeply", map + R"(,"x":)" + std::string(1100, '[') + std::string(1100, ']') + "}"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Should one of the texts be accepted by mistake, its record would stay under maps/bad.json.
    // Clearing keeps it from answering for the next case.
    state().mapStorage.clear();
    lines.clear();
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The expected reason comes from simdjson itself at run time, so the loader is held to the
    // same error code as a full parse and not to a fixed wording. The assertion after it makes
    // sure that the case really is bad.
    const auto err = parser.parse(c.text).get(root);
    ASSERT_NE(err, simdjson::SUCCESS);
    put("maps/bad.json", c.text);
    loadMap("maps/bad");
    EXPECT_TRUE(printed(std::string("ERROR: maps/bad.json is not a valid map: it is not JSON (") +
                        simdjson::error_message(err) + ")"))
        << (lines.empty() ? "" : lines[0]);
    EXPECT_TRUE(getLoadedMaps().empty());
    EXPECT_TRUE(state().map->layers.empty());
  }
  // The same texts made whole load.
  const std::string deepest = map + R"(,"x":)" + std::string(1023, '[') + "1" + std::string(1023, ']') + "}";
  // The deepest text has 1023 lists inside the root object, 1024 levels in all, and must load
  // where the 1100 lists above must not. Every text here holds the same two tiles, so one check of
  // tile 2 serves them all.
  for (const std::string& text : {map + "}", map + R"(,"junk":[true,{"a":1},"\n"]})", tiled + "}", deepest}) {
    SCOPED_TRACE(text);
    state().mapStorage.clear();
    put("maps/good.json", text);
    loadMap("maps/good");
    ASSERT_EQ(state().map->layers.size(), 1u);
    EXPECT_EQ(state().map->layers[0]->world.at(2, 1), 2);
  }
}

// Fractions with many whole digits read at their value in both forms, and in a class value.
TEST_F(LoadTest, LongFractionsReadAtTheirValue) {
  // The whole part is larger than 2 to the power 64 (about 1.8e19), so gathering its digits in a
  // 64-bit integer would overflow.
  const double big = 22222222222222222222.25;
  put("maps/legacy.json", R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"properties":{"big":22222222222222222222.25},)"
                          R"("layers":[{"data":[1]}]})");
  put("maps/tiled.json", R"({"type":"map","width":1,"height":1,"tilewidth":8,"tileheight":8,)"
                         R"("properties":[{"name":"big","type":"float","value":22222222222222222222.25},)"
                         R"({"name":"c","type":"class","value":{"v":22222222222222222222.25}}],)"
                         R"("layers":[{"type":"tilelayer","width":1,"height":1,"data":[1]}]})");
  loadMap("maps/legacy");
  EXPECT_TRUE(state().map->properties->isText("big", numberText(big)));
  loadMap("maps/tiled");
  EXPECT_TRUE(state().map->properties->isText("big", platform::fmtNum(big)));
  simdjson::dom::parser parser;
  // A class value is kept as minified JSON text. The expected text is made by simdjson from the
  // exponent form, so the value is compared and not the spelling used in the file.
  EXPECT_TRUE(state().map->properties->isText("c", simdjson::minify(parser.parse(std::string(R"({"v":2.222222222222222e19})")).value())));
}

// Values in a layer's data that are not tile numbers: the legacy form reads them as 0 with a
// warning, the current form refuses the layer's data naming the first; both read the same whether
// the layer's grid is made from the data as it is read (a load) or later (a preload).
TEST_F(LoadTest, DataValuesThatAreNotTileNumbersReadAsEachFormSays) {
  // The value is the raw JSON text put into the data, and named is how the error line must show
  // it. Spaces are dropped there, so [ 1 ] is reported as [1].
  struct Case { const char* what; const char* value; const char* named; };
  const Case cases[] = {
      {"negative", "-1", "-1"},     {"fraction", "1.5", "1.5"},     {"whole as a fraction", "1.0", "1.0"},
      {"past 32 bits", "4294967296", "4294967296"}, {"text", R"("x")", R"("x")"}, {"list", "[ 1 ]", "[1]"},
      {"object", R"({ "a" : 1 })", R"({"a":1})"},   {"null", "null", "null"},
  };
  for (const bool preload : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (preload ? " (preload)" : ""));
      state().mapStorage.clear();
      // The odd value sits between two good ones, as in [3,-1,4294967295], to show what happens to
      // its neighbours. 4294967295 is the largest 32-bit value, so it is still accepted, and with
      // all its bits set it comes out of the mask as kGidMask itself.
      const std::string data = std::string("[3,") + c.value + ",4294967295]";
      put("maps/legacy.json", R"({"width":3,"height":1,"tilewidth":8,"tileheight":8,"layers":[{"name":"a","data":)" + data + "}]}");
      put("maps/tiled.json", R"({"type":"map","width":3,"height":1,"tilewidth":8,"tileheight":8,"layers":[)"
                             R"({"type":"tilelayer","name":"a","width":3,"height":1,"data":)" + data + "}]}");
      lines.clear();
      if (preload) preloadMap("maps/legacy");
      loadMap("maps/legacy");
      EXPECT_TRUE(printed("WARNING(loadMap): layer a holds values that are not gids; they read as 0"));
      ASSERT_EQ(state().map->layers.size(), 1u);
      EXPECT_EQ(state().map->layers[0]->world.at(1, 1), 3);
      EXPECT_EQ(state().map->layers[0]->world.at(2, 1), 0);
      EXPECT_EQ(state().map->layers[0]->world.at(3, 1), static_cast<std::int32_t>(kGidMask));
      lines.clear();
      if (preload) preloadMap("maps/tiled");
      loadMap("maps/tiled");
      EXPECT_TRUE(printed(std::string("ERROR: layer 1 (a): data holds ") + c.named + ", which is not a tile number"));
      ASSERT_EQ(state().map->layers.size(), 1u);
      // The layer stays in the map but none of its data is used: even the 3 in front of the
      // refused value reads as 0, where the legacy form kept it.
      EXPECT_EQ(state().map->layers[0]->world.at(1, 1), 0);
    }
  }
}

TEST_F(LoadTest, MalformedMapsGiveAnErrorLineAndNoHalfMadeMap) {
  // The extension is part of the case because it chooses the reader, JSON or TMX.
  struct Case { const char* what; std::string text; std::string ext; };
  // The absurd size asks for 10,000,000,000 cells. Its list of layers is empty, so the map's own
  // size has to be refused without any layer to judge by.
  const Case cases[] = {
      {"not JSON", "{\"width\": 2,", ".json"},
      {"top level a list", "[1,2]", ".json"},
      {"no width", R"({"height":2,"layers":[]})", ".json"},
      {"no layers", R"({"width":2,"height":2})", ".json"},
      {"zero size", R"({"width":0,"height":2,"layers":[]})", ".json"},
      {"absurd size", R"({"width":100000,"height":100000,"layers":[]})", ".json"},
      {"fractional size", R"({"width":2.5,"height":2,"layers":[]})", ".json"},
      {"data not a list", R"({"width":1,"height":1,"layers":[{"width":1,"height":1,"data":"x"}]})", ".json"},
      {"unclosed XML", "<map width=\"2\" height=\"2\"><layer>", ".tmx"},
      {"mismatched XML", "<map width=\"2\" height=\"2\"></layer>", ".tmx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state().mapStorage.clear();
    lines.clear();
    put("maps/bad" + c.ext, c.text);
    loadMap("maps/bad" + c.ext);
    // The wording depends on the fault, so just the prefix is checked here. The full line for a
    // missing width is checked further down.
    EXPECT_TRUE(printedPrefix("ERROR: ")) << (lines.empty() ? "" : lines[0]);
    EXPECT_TRUE(getLoadedMaps().empty());
    EXPECT_TRUE(state().map->layers.empty());
    EXPECT_FALSE(state().worldSizeX);
  }
  // Too many display groups for an isometric tree: refused, not cached, nothing built.
  state().isoSort = 2;
  std::string layers;
  // A comma goes before each layer but the first. A stray one would make the text invalid JSON,
  // and the load would then fail for a reason other than the one under test.
  for (int i = 0; i < 40; ++i) layers += std::string(i ? "," : "") + R"({"width":1,"height":1})";
  put("maps/wide.json", R"({"width":8000,"height":1,"tilewidth":32,"tileheight":32,"orientation":"isometric","layers":[)" + layers + "]}");
  lines.clear();
  loadMap("maps/wide");
  EXPECT_TRUE(printedPrefix("ERROR: maps/wide.json needs more display groups than the engine takes"));
  EXPECT_TRUE(getLoadedMaps().empty());
  EXPECT_TRUE(state().map->layers.empty());
  // The sort mode is state that outlives a load, so it is set back before the loads that follow.
  state().isoSort = 1;
  lines.clear();
  put("maps/bad.json", R"({"height":2,"layers":[]})");
  loadMap("maps/bad");
  EXPECT_TRUE(printed("ERROR: maps/bad.json is not a valid map: it gives no whole width and height"));
  // The engine goes on: a good map loads afterwards.
  put("maps/good.json", jsonMap(1, 1, tileLayer(1, 1, {1})));
  loadMap("maps/good");
  EXPECT_EQ(state().map->layers.size(), 1u);
}

TEST_F(LoadTest, UnloadDropsThePreviousMapFirst) {
  put("maps/a.json", jsonMap(1, 1, tileLayer(1, 1, {1})));
  put("maps/b.json", jsonMap(1, 1, tileLayer(1, 1, {2})));
  loadMap("maps/a");
  // With the third argument true the current map leaves the cache before the new one is read, so
  // maps/a.json is missing from the list below.
  loadMap("maps/b", "", true);
  EXPECT_EQ(getLoadedMaps(), std::vector<std::string>{"maps/b.json"});
  // Reloading the current path with unload decodes afresh.
  auto before = state().map;
  loadMap("maps/b", "", true);
  // The old record is still held by before, so its address cannot be given to the new one, and
  // different pointers prove a fresh decode.
  EXPECT_NE(state().map, before);
}

TEST_F(LoadTest, DirectoryIsNotPartOfTheKey) {
  put("maps/a.json", jsonMap(1, 1, tileLayer(1, 1, {1})), "Documents");
  put("maps/a.json", jsonMap(1, 1, tileLayer(1, 1, {3})));
  loadMap("maps/a", "Documents");
  loadMap("maps/a", "Resource");
  // This directory has its own file with tile 3, yet the load gives tile 1, because the record
  // cached from Documents has the same key.
  EXPECT_EQ(state().map->layers[0]->world.at(1, 1), 1);
  lines.clear();
  // The cache does not help here: the file is looked for in the directory named by this call, and
  // it is not there.
  loadMap("maps/a", "Elsewhere");
  EXPECT_TRUE(printed("ERROR: Map Not Found"));
}

TEST_F(LoadTest, PreloadThenLoadEndsLikeADirectLoad) {
  put("maps/p.json", jsonMap(3, 1, tileLayer(3, 1, {1, 2, 3})));
  preloadMap("maps/p");
  EXPECT_TRUE(printed("maps/p.json preloaded"));
  // This differs from the line loadMap prints, which has (ms) before the colon.
  EXPECT_TRUE(printedPrefix("Map Load Time: "));
  EXPECT_TRUE(state().map->layers.empty());  // not current
  // The record is fetched by its key because a preload does not make the map current.
  auto rec = state().mapStorage.at("maps/p.json");
  EXPECT_EQ(rec->layers[0]->world.at(3, 1), 3);
  lines.clear();
  preloadMap("maps/p.json");
  // The whole list is compared, so a repeated preload prints this line and nothing more.
  EXPECT_EQ(lines, std::vector<std::string>{"maps/p.json already preloaded"});
  lines.clear();
  loadMap("maps/p");
  // The load takes over the very record the preload made and does not decode a second one.
  EXPECT_EQ(state().map, rec);
  EXPECT_TRUE(printed("maps/p.json loaded"));
  EXPECT_TRUE(printed("Levels: 1"));
  EXPECT_EQ(state().map->layers[0]->world.at(2, 1), 2);
  EXPECT_FALSE(state().map->layers[0]->data.has_value());
  lines.clear();
  preloadMap("maps/p.tmx");
  EXPECT_EQ(lines, std::vector<std::string>{"ERROR: maps/p.tmx is not a Json file."});
}

// A replaced map's grid storage is reused by the next load; the new grids hold only their own
// tiles, and a map still held elsewhere keeps its grids.
TEST_F(LoadTest, ReplacedMapsLendTheirGridsOnlyWhenNoOneHoldsThem) {
  put("maps/a.json", jsonMap(3, 2, tileLayer(3, 2, {1, 2, 3, 4, 1, 2})));
  // The four zeros are there to catch leftovers: if a reused grid were not overwritten in full,
  // the earlier map's tiles would show through them.
  put("maps/b.json", jsonMap(3, 2, tileLayer(3, 2, {4, 0, 0, 0, 0, 3})));
  // Four cells against six in the other maps, so a reused grid must shrink as well as change its
  // values.
  put("maps/c.json", jsonMap(2, 2, tileLayer(2, 2, {2, 2, 2, 2})));
  loadMap("maps/a");
  auto kept = state().map;  // held here, so loading b must not take its grids
  loadMap("maps/b");
  EXPECT_EQ(kept->layers[0]->world.cells, (std::vector<std::int32_t>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(state().map->layers[0]->world.cells, (std::vector<std::int32_t>{4, 0, 0, 0, 0, 3}));
  // Gives up this test's own hold on the first map, so that nothing here keeps its grids from
  // being lent.
  kept.reset();
  unloadMap("maps/b.json");
  loadMap("maps/c");  // b is held by nothing now: its storage is reused
  EXPECT_EQ(state().map->layers[0]->world.width, 2);
  EXPECT_EQ(state().map->layers[0]->world.cells, (std::vector<std::int32_t>{2, 2, 2, 2}));
  unloadMap("maps/c.json");
  unloadMap("maps/a.json");
  // This map was unloaded above, so it is decoded again and its grid goes back to six cells after
  // the four of the last load.
  loadMap("maps/b");
  EXPECT_EQ(state().map->layers[0]->world.cells, (std::vector<std::int32_t>{4, 0, 0, 0, 0, 3}));
}

// Tile layers of a TMX load may get their grids while the file is read; every kind of layer must
// come out as the load's own grid build makes it.
TEST_F(LoadTest, TmxGridsMadeWhileReadingMatchTheLoadsOwn) {
  // Wraps the layers in a map of 3 by 1 tiles. Layers made by the helper below always state that
  // same size, even when their data or a property says otherwise.
  auto tmx = [](const std::string& layers) {
    return R"(<?xml version="1.0"?><map orientation="orthogonal" width="3" height="1" tilewidth="32" )"
           R"(tileheight="32">)" + layers + "</map>";
  };
  auto layer = [](const std::string& data, const std::string& props = "") {
    return R"(<layer name="l" width="3" height="1">)" + props + R"(<data encoding="csv">)" + data + "</data></layer>";
  };
  // Gid 2 with its top bit set, which is 2147483650 in the file. With flips off the grid gets
  // plain 2; with flips on it gets 2 and the flag goes to a grid of its own.
  const std::string flipped = std::to_string(0x80000002u);
  // The worlds are the expected cells of each layer, in layer order.
  struct Case {
    const char* name;
    std::string text;
    bool flips;
    std::vector<std::vector<std::int32_t>> worlds;
    const char* line;  // a line the load must print, or null
  };
  // A width property of 2 leaves 4,5 of the data 4,5,6. Short data 1,2 is filled up to 1,2,0. In
  // the chunk case the grid takes the 2 by 1 size of the chunk and not the 3 by 1 the layer
  // states.
  const Case cases[] = {
      {"plain", tmx(layer(flipped + ",1,99")), false, {{2, 1, 99}},
       "WARNING(loadMap): gid 99 has no frame in its tileset; drawn empty"},
      {"second layer sized by a property",
       tmx(layer("1,2,3") + layer("4,5,6", R"(<properties><property name="width" value="2"/></properties>)")),
       false, {{1, 2, 3}, {4, 5}}, nullptr},
      {"short data", tmx(layer("1,2")), false, {{1, 2, 0}},
       "WARNING(loadMap): layer 1 data too short; the rest is empty"},
      {"layer inside a group", tmx("<group>" + layer("7,8,9") + "</group>"), false, {{7, 8, 9}}, nullptr},
      {"chunks",
       R"(<?xml version="1.0"?><map orientation="orthogonal" width="3" height="1" tilewidth="32" tileheight="32" )"
       R"(infinite="1"><layer name="l" width="3" height="1"><data encoding="csv"><chunk x="0" y="0" width="2" )"
       R"(height="1">5,6</chunk></data></layer></map>)",
       false, {{5, 6}}, nullptr},
      {"flips (last: they stay on)", tmx(layer(flipped + ",1,3")), true, {{2, 1, 3}}, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case has a path of its own, because a TMX map that is already cached is used again
    // without its file being opened.
    const std::string path = "maps/m" + std::to_string(++n) + ".tmx";
    put(path, c.text);
    if (c.flips) enableTileFlipAndRotation();
    lines.clear();
    loadMap(path);
    const auto& layers = state().map->layers;
    ASSERT_EQ(layers.size(), c.worlds.size()) << c.name;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      EXPECT_EQ(layers[i]->world.cells, c.worlds[i]) << c.name << " layer " << i + 1;
      EXPECT_FALSE(layers[i]->data) << c.name;
      EXPECT_FALSE(layers[i]->properties->has("objectLayer")) << c.name;
      EXPECT_EQ(layers[i]->flipRotation.has_value(), c.flips) << c.name;
    }
    if (c.flips) {
      // Only the first tile carried a flag, so the other two hold kNoFlip.
      EXPECT_EQ(layers[0]->flipRotation->cells, (std::vector<std::uint8_t>{4, kNoFlip, kNoFlip}));
    }
    if (c.line) {
      EXPECT_TRUE(printed(c.line)) << c.name;
    }
  }
}
