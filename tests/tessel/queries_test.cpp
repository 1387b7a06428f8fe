/*
 * Checks the lookups on a loaded map: tiles, tile properties, layers and objects, by loc, layer,
 * level, name or type, together with the messages they log. Each test starts from the small map
 * that SetUp writes and loads, so a test may add or remove objects or change properties without
 * touching the next one. Results are compared with the records in state(), and messages with the
 * lines list, which tests clear before a step whose exact output matters. No test here moves the
 * view, so whatever depends on a position or a window sees the state before a goto.
 */
#include "fixture.hpp"

using namespace tessel;

namespace {
// Layer 1 (level 1, 10 wide) and layer 2 (level 1, 20 wide) are tiles, layer 3 (level 2) objects.
// Tileset 1 has gids 1..16, tileset 2 starts at 257.
class QueriesTest : public TesselTest {
 protected:
  void SetUp() override {
    TesselTest::SetUp();
    images.insert("two.png");
    std::vector<int> d1(10 * 2), d2(10 * 2);
    for (int i = 0; i < 20; ++i) {
      d1[i] = i % 10 + 1;  // column c holds gid c
      // Indices 4 and 14, so column 5 in both rows. Gid 258 is the second tile of the tileset
      // starting at 257.
      d2[i] = i % 10 == 4 ? 258 : 0;
    }
    // Object positions are pixels: x 64 with 32-pixel tiles is column 3, and y 40 is row 2. Two
    // objects share the name "mob" but differ in type, so tests can tell which one a name lookup
    // returns or removes.
    const std::string objects =
        R"({"name":"objs","type":"objectgroup","properties":{"level":"2"},"objects":[)"
        R"({"name":"startPos","type":"","x":64,"y":0,"width":32,"height":32},)"
        R"({"name":"mob","type":"monsterList","x":70,"y":40,"width":0,"height":0,"properties":{"a":"1"}},)"
        R"({"name":"mob","type":"other","x":0,"y":0,"width":0,"height":0}]})";
    // Keys in tileproperties count from 0 within a tileset, so a gid's key is gid minus firstgid:
    // "4" is gid 5, "9" is gid 10, and "1" in the second set is gid 258.
    const std::string tilesets =
        R"([{"firstgid":1,"name":"basic","image":"tiles.png","imagewidth":128,"imageheight":128,)"
        R"("tilewidth":32,"tileheight":32,"spacing":0,"margin":0,"tileproperties":{"4":{"solid":"true"},)"
        R"("9":{"solid":"false"}}},{"firstgid":257,"name":"two","image":"two.png","imagewidth":64,)"
        R"("imageheight":64,"tilewidth":32,"tileheight":32,"spacing":0,"margin":0,)"
        R"("tileproperties":{"1":{"door":"yes"}}}])";
    put("maps/q.json",
        jsonMap(10, 2,
                tileLayer(10, 2, d1, R"({"spriteLayer":"true"})") + "," +
                    tileLayer(10, 2, d2, R"({"width":"20","scale":"2"})") + "," + objects,
                R"(,"properties":{"wrap":"true"})", tilesets));
    loadMap("maps/q");
    // Drops what loading logged, so tests can compare the whole list with the lines they expect.
    lines.clear();
  }
};
}  // namespace

TEST_F(QueriesTest, TileAtWrapsTheLocIntoEachLayer) {
  auto all = std::get<std::vector<int>>(getTileAt({.locX = 15, .locY = 1}));
  // Without a layer the result is indexed by layer number: three layers give four entries, and
  // slot 0 belongs to no layer.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1], 5);    // layer 1 is 10 wide: column 5
  EXPECT_EQ(all[2], 258);  // layer 2 is 20 wide: column 15 repeats column 5 of the data
  EXPECT_EQ(std::get<int>(getTileAt({.locX = 5, .locY = 1, .layer = 2})), 258);
  EXPECT_EQ(std::get<int>(getTileAt({.locX = 15, .locY = 2, .layer = 2})), 258);
  // Wrapping works below 1 too: column 0 is column 10, the last of the row.
  EXPECT_EQ(std::get<int>(getTileAt({.locX = 0, .locY = 1, .layer = 1})), 10);
  EXPECT_EQ(all[3], 0);  // object layer
  // A layer number past the last one is not clamped here; the result is empty.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(getTileAt({.locX = 1, .locY = 1, .layer = 9})));
}

TEST_F(QueriesTest, TilePropertiesByTileLocLayerAndLevel) {
  TileQuery byTile{.tile = 5};
  auto set = std::get<TilePropsPtr>(getTileProperties(byTile));
  EXPECT_TRUE(set->values.isText("solid", "true"));
  TileQuery second{.tile = 258};  // key 258 - 257
  EXPECT_TRUE(std::get<TilePropsPtr>(getTileProperties(second))->values.isText("door", "yes"));
  TileQuery zero{.tile = 0};
  EXPECT_TRUE(std::holds_alternative<std::monostate>(getTileProperties(zero)));
  // A number with flag bits is no gid: refused, not read as the tile under the bits.
  TileQuery flipped{.tile = double(0x80000005u)};
  EXPECT_TRUE(std::holds_alternative<std::monostate>(getTileProperties(flipped)));
  EXPECT_FALSE(tilePropertiesOf(*tessel::state().map, 0x80000005u));
  EXPECT_EQ(tilePropertiesOf(*tessel::state().map, 5), set);
  TileQuery wins{.tile = 5, .locX = 1, .locY = 1, .layer = 1};  // tile wins whatever else is given
  EXPECT_EQ(std::get<TilePropsPtr>(getTileProperties(wins)), set);
  TileQuery byLoc{.locX = 0, .locY = 1, .layer = 1};  // column 10 holds gid 10, key 9
  EXPECT_TRUE(std::get<TilePropsPtr>(getTileProperties(byLoc))->values.isText("solid", "false"));
  // A level query returns a compact list whose entries name their layer, unlike the query without
  // layer or level further down, where the index is the layer number.
  TileQuery byLevel{.locX = 5, .locY = 1, .level = 1};
  auto list = std::get<std::vector<TilePropEntry>>(getTileProperties(byLevel));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].tile, 5);
  EXPECT_EQ(list[0].layer, 1);
  EXPECT_EQ(list[0].properties, set);
  EXPECT_EQ(list[1].tile, 258);
  EXPECT_EQ(list[1].scaleX.number(), 2.0);
  // An unknown level still yields a list, only an empty one, so callers need not handle another
  // variant type.
  TileQuery none{.locX = 1, .locY = 1, .level = 7};
  EXPECT_TRUE(std::get<std::vector<TilePropEntry>>(getTileProperties(none)).empty());
  TileQuery all{.locX = 2, .locY = 1};
  auto byIndex = std::get<std::vector<std::optional<TilePropEntry>>>(getTileProperties(all));
  ASSERT_EQ(byIndex.size(), 4u);
  EXPECT_EQ(byIndex[1]->tile, 2);
  EXPECT_FALSE(byIndex[1]->layer);
  // Gid 2 has key 1, which the first tileset gives no properties. The entry still exists and
  // carries the tile, with a null set.
  EXPECT_EQ(byIndex[1]->properties, nullptr);
}

TEST_F(QueriesTest, LevelPositionIsWrittenBackAfterGoto) {
  // Set by hand because no goto runs here. With blocks of 32 and a factor of 1, level position 40
  // lies in column 2 (33 to 64) and 8 in row 1.
  state().blockScaleX = state().blockScaleY = 32;
  state().scaleFactorX = state().scaleFactorY = 1;
  TileQuery q{.levelPosX = 40, .levelPosY = 8, .layer = 1};
  // The query is an in-out argument: the loc worked out from the level position is stored back in
  // q.
  getTileProperties(q);
  EXPECT_EQ(q.locX, 2);
  EXPECT_EQ(q.locY, 1);
}

TEST_F(QueriesTest, LivePropertySetsAreDecodedAndShared) {
  TileQuery q{.tile = 5};
  auto set = std::get<TilePropsPtr>(getTileProperties(q));
  // The returned pointer is the map's own set, not a copy, so this write shows in the next lookup
  // of the same tile.
  set->values.set("solid", "false");
  EXPECT_TRUE(std::get<TilePropsPtr>(getTileProperties(q))->values.isText("solid", "false"));
}

TEST_F(QueriesTest, LayerAndMapPropertiesWithTheirMessages) {
  // A null line means that no message may be logged; expect is the layer number counted from 1.
  struct Case { std::optional<int> layer; const char* line; int expect; };
  const Case cases[] = {
      {std::nullopt, "ERROR: no layer specified. Defaulting to layer 1.", 1},
      {0, "ERROR: layer too low. Defaulting to layer 1", 1},
      {4, "ERROR: layer too high. Defaulting to top layer.", 3},
      {2, nullptr, 2},
  };
  for (const auto& c : cases) {
    lines.clear();
    auto p = getLayerProperties(c.layer);
    EXPECT_EQ(p, state().map->layers[c.expect - 1]->properties);
    if (c.line)
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
    else
      EXPECT_TRUE(lines.empty());
  }
  EXPECT_TRUE(getMapProperties()->isText("wrap", "true"));
  // With the state reset there is no map to read, which must give null and a warning.
  resetState();
  lines.clear();
  EXPECT_EQ(getMapProperties(), nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"WARNING(getMapProperties): No map properties detected."});
}

TEST_F(QueriesTest, GetObjectCoverTestAndCriteria) {
  auto at = [](double x, double y) { return getObject({.locX = x, .locY = y}); };
  auto start = at(3, 1);
  ASSERT_TRUE(start);
  EXPECT_EQ((*start)[0]->name, "startPos");
  EXPECT_EQ((*start)[0]->layer, 3);  // written on the live record
  EXPECT_EQ(state().map->layers[2]->objects->at(0)->layer, 3);
  EXPECT_FALSE(at(4, 1));            // x 64 + 32 covers column 3 only
  // The spans fit a first column of floor(x / 32) + 1 and a last of ceil((x + width) / 32). For x
  // 70 both are 3, while for x 0 they are 1 and 0, an empty span.
  auto point = at(3, 2);             // x 70, width 0 covers column 3
  ASSERT_TRUE(point);
  EXPECT_EQ((*point)[0]->type, "monsterList");
  EXPECT_FALSE(at(1, 1));            // x 0, width 0 covers nothing
  lines.clear();
  // A miss by level and loc is silent, whereas a miss by type logs a warning.
  EXPECT_FALSE(getObject({.level = 2, .locX = 4, .locY = 4}));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(getObject({.type = "npc"}));
  EXPECT_EQ(lines, std::vector<std::string>{"WARNING(getObjectProperties): No properties found."});
  auto byName = getObject({.name = "mob", .type = "other"});  // name wins over type
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->size(), 2u);
  lines.clear();
  EXPECT_FALSE(getObject({.layer = 1}));
  EXPECT_EQ(lines, std::vector<std::string>{"ERROR: layer not an objectLayer."});
  // With no criteria at all, every object of the map is returned.
  EXPECT_EQ(getObject({})->size(), 3u);
}

TEST_F(QueriesTest, AddAndRemoveObjects) {
  auto added = std::make_shared<MapObject>();
  added->name = "new";
  addObject(3, added);
  EXPECT_EQ(state().map->layers[2]->objects->size(), 4u);
  lines.clear();
  addObject(1, std::make_shared<MapObject>());
  EXPECT_EQ(lines, std::vector<std::string>{"ERROR: Not an Object Layer."});
  lines.clear();
  // Without a layer number, tile layers are passed over silently; naming one, as below, logs that
  // it is no object layer and then that nothing was found.
  removeObject("mob");
  EXPECT_EQ(state().map->layers[2]->objects->at(1)->type, "other");  // the first match went
  EXPECT_TRUE(lines.empty());
  removeObject("mob", 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"ERROR: Not an Object Layer.", "ERROR: Object Not Found."}));
  lines.clear();
  removeObject("nobody");
  EXPECT_EQ(lines, std::vector<std::string>{"ERROR: Object Not Found."});
}

// The query at a loc goes through the layer's cell index; it follows objects added and removed,
// keeps the layer's order between objects listed per loc and objects covering many locs, and fills
// the caller's list.
TEST_F(QueriesTest, ObjectsAtALocFollowTheLayerAsItChanges) {
  auto object = [](std::string name, double x, double y, double w, double h) {
    auto o = std::make_shared<MapObject>();
    o->name = std::move(name);
    o->x = x, o->y = y, o->width = w, o->height = h;
    return o;
  };
  addObject(3, object("zone", 0, 0, 640, 128));  // columns 1-20, rows 1-4: 80 locs
  addObject(3, object("late", 64, 0, 32, 32));   // loc (3, 1)
  // Starts with an unrelated entry to show that a query replaces the list's contents instead of
  // appending.
  std::vector<MapObjectPtr> found{object("stale", 0, 0, 0, 0)};
  auto names = [&] {
    std::vector<std::string> n;
    for (const auto& o : found) n.push_back(o->name);
    return n;
  };
  EXPECT_TRUE(getObject({.locX = 3, .locY = 1}, found));
  EXPECT_EQ(names(), (std::vector<std::string>{"startPos", "zone", "late"}));
  EXPECT_EQ(found[1]->layer, 3);
  removeObject("startPos");
  EXPECT_TRUE(getObject({.level = 2, .locX = 3, .locY = 1}, found));
  EXPECT_EQ(names(), (std::vector<std::string>{"zone", "late"}));
  EXPECT_TRUE(getObject({.locX = 3.5, .locY = 1}, found));  // a loc between columns: late ends at 3
  EXPECT_EQ(names(), std::vector<std::string>{"zone"});
  // The last loc of the zone: 640 / 32 = 20 and 128 / 32 = 4. One column further must miss and
  // leave the list empty.
  EXPECT_TRUE(getObject({.locX = 20, .locY = 4}, found));
  EXPECT_EQ(names(), std::vector<std::string>{"zone"});
  lines.clear();
  EXPECT_FALSE(getObject({.level = 2, .locX = 21, .locY = 4}, found));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(getObject({.locX = 3, .locY = 1})->size(), 2u);  // the list-returning form agrees
}

TEST_F(QueriesTest, LayersByLevelAndTheirGroups) {
  EXPECT_EQ(getSpriteLayer(1), 1);
  EXPECT_FALSE(getSpriteLayer(2));
  EXPECT_EQ(getObjectLayer(2), 3);
  EXPECT_FALSE(getObjectLayer(1));
  EXPECT_EQ(std::get<std::vector<MapLayerPtr>>(getLayers()).size(), 3u);
  EXPECT_EQ(std::get<MapLayerPtr>(getLayers(LayerQuery{.layer = 2})), state().map->layers[1]);
  EXPECT_EQ(std::get<std::vector<MapLayerPtr>>(getLayers(LayerQuery{.level = 1})).size(), 2u);
  // An empty query is not the same as no argument: it selects nothing, while the call without one
  // returns all layers.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(getLayers(LayerQuery{})));
  auto g = std::get<GroupPtr>(getLayerObj(LayerQuery{.layer = 2}));
  EXPECT_EQ(g->parent(), getMapObj().get());
  EXPECT_EQ(std::get<std::vector<GroupPtr>>(getLayerObj()).size(), 3u);
  EXPECT_EQ(getMap(), state().map);
}

TEST_F(QueriesTest, TileObjectsNeedAWindow) {
  EXPECT_EQ(getTileObj(1, 1), nullptr);
  // Gids 5 and 10 do carry "solid", so the result is empty for want of a window, not of matching
  // tiles.
  EXPECT_TRUE(getTilesWithProperty("solid").empty());  // before any goto
}
