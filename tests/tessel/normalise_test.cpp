/*
 * Checks what a load makes of a map's raw values: level numbers, layer sizes, grids, parallax,
 * decoded properties, lights and body settings. Most tests go through the fixture's load(), which
 * stores the text, loads it and returns the current record. A record cached under the same path is
 * used in place of new text, so a test that needs a second decode unloads the map, resets the
 * state or picks another path. Results are read from the record, from state() and from the printed
 * lines. Layers in the record count from 0, while layer numbers in state() and in warnings count
 * from 1.
 */
#include "fixture.hpp"
#include "tessel/light_grid.hpp"

using namespace tessel;

namespace {
class NormaliseTest : public TesselTest {
 protected:
  // The path is given without its extension. The reference does not keep the record alive, so it
  // must not be used once the map has been unloaded. Lines are cleared first, so a test sees the
  // output of this load alone.
  MapRecord& load(const std::string& text, const std::string& path = "maps/n") {
    put(path + ".json", text);
    lines.clear();
    loadMap(path);
    return *state().map;
  }
  // Makes one layer of a single tile per entry, in order. An empty entry gives a layer with no
  // level property.
  std::string levelLayers(const std::vector<std::string>& levels) {
    std::string out;
    for (auto& l : levels) {
      if (!out.empty()) out += ",";
      out += tileLayer(1, 1, {1}, l.empty() ? "" : "{\"level\":\"" + l + "\"}");
    }
    return out;
  }
};
}  // namespace

TEST_F(NormaliseTest, LevelCount) {
  struct Case { std::vector<std::string> levels; int count; };
  // The counts fit a rule of one plus the number of times the level changes from layer to layer,
  // starting from level 1. So 1,2,1 gives 3 although it has two distinct levels, 2,2 gives 2, and
  // 1,3 gives 2 because the gap is not counted.
  const Case cases[] = {{{"1", "1", "2", "2", "3"}, 3}, {{"2", "2"}, 2}, {{"1", "2", "1"}, 3},
                        {{"1", "3"}, 2},                {{"", ""}, 1}};
  for (const auto& c : cases) {
    auto& m = load(jsonMap(1, 1, levelLayers(c.levels)));
    EXPECT_EQ(m.numLevels, c.count);
    EXPECT_TRUE(printed("Levels: " + std::to_string(c.count)));
    // Without this the next case would be given the cached record, with the levels of this one.
    unloadMap("maps/n.json");
  }
  auto& m = load(jsonMap(1, 1, levelLayers({"", "2"})));
  // A layer that states no level is given level 1 as a number.
  EXPECT_EQ(m.layers[0]->properties->find("level")->number(), 1.0);
  EXPECT_NE(m.layers[1]->properties->find("level")->numberValue(), nullptr);  // became a number
}

TEST_F(NormaliseTest, LayerLargerThanTheMapRepeatsItsData) {
  // The file gives two tiles in one row, while the properties ask for 4 by 2.
  auto& m = load(jsonMap(2, 1, tileLayer(2, 1, {1, 2}, R"({"width":"4","height":"2"})")));
  const auto& w = m.layers[0]->world;
  ASSERT_EQ(w.width, 4);
  ASSERT_EQ(w.height, 2);
  // Cells are stored row by row. The pair 1,2 repeats across to fill the four columns, and the row
  // then repeats downwards.
  EXPECT_EQ((std::vector<int>(w.cells.begin(), w.cells.end())), (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
  // Slot 1 is the first layer, and it holds the width from the property and not the 2 from the
  // file.
  EXPECT_EQ(state().layerWidth[1], 4);
}

TEST_F(NormaliseTest, BadLayerSizesFallBackWithALine) {
  struct Case { std::string layer; int w, h; };
  // The map is 2 by 2 in every case. The first two must fall back to that size; in the others the
  // layer's own size in the file is 2 by 2 as well. The last one asks for 900,000,000 cells.
  const Case cases[] = {
      {tileLayer(0, 0, {1, 2, 3, 4}), 2, 2},                                  // file size 0
      {tileLayer(-3, 2, {1, 2, 3, 4}), 2, 2},                                 // negative
      {tileLayer(2, 2, {1, 2, 3, 4}, R"({"width":"0"})"), 2, 2},              // property 0
      {tileLayer(2, 2, {1, 2, 3, 4}, R"({"width":"abc"})"), 2, 2},            // not a number
      {tileLayer(2, 2, {1, 2, 3, 4}, R"({"width":"100000","height":"2"})"), 2, 2},  // above the cap
      {tileLayer(2, 2, {1, 2, 3, 4}, R"({"width":"30000","height":"30000"})"), 2, 2},  // too many cells
  };
  for (const auto& c : cases) {
    auto& m = load(jsonMap(2, 2, c.layer));
    EXPECT_TRUE(printedPrefix("WARNING(loadMap): layer 1")) << c.layer;
    EXPECT_EQ(m.layers[0]->world.width, c.w) << c.layer;
    EXPECT_EQ(m.layers[0]->world.height, c.h) << c.layer;
    unloadMap("maps/n.json");
  }
  // A layer that gives no size takes the map's.
  auto& m = load(jsonMap(2, 2, R"({"name":"t","data":[1,2,3,4]})"));
  EXPECT_EQ(m.layers[0]->world.width, 2);
  EXPECT_EQ(m.layers[0]->world.at(2, 2), 4);
}

TEST_F(NormaliseTest, ShortDataFillsWithZeroAndWarnsOnce) {
  auto& m = load(jsonMap(3, 2, tileLayer(3, 2, {1, 2})));
  EXPECT_EQ(m.layers[0]->world.at(2, 1), 2);
  EXPECT_EQ(m.layers[0]->world.at(3, 2), 0);
  int warnings = 0;
  // Each comparison adds 0 or 1, so the sum is the number of matching lines. Four cells are
  // missing here, and one line must cover them all.
  for (auto& l : lines) warnings += l == "WARNING(loadMap): layer 1 data too short; the rest is empty";
  EXPECT_EQ(warnings, 1);
}

TEST_F(NormaliseTest, ParallaxScaleAndReferenceLayer) {
  auto& m = load(jsonMap(4, 4,
                         tileLayer(4, 4, std::vector<int>(16, 1), R"({"parallax":"0.5","scale":"2"})") + "," +
                             tileLayer(4, 4, std::vector<int>(16, 1), R"({"parallaxX":"0.5"})") + "," +
                             tileLayer(4, 4, std::vector<int>(16, 1))));
  // The parallax is divided by the scale: 0.5 / 2 = 0.25.
  EXPECT_DOUBLE_EQ(m.layers[0]->parallaxX, 0.25);
  // The single scale property is written out for each axis.
  EXPECT_EQ(m.layers[0]->properties->number("scaleY"), 2.0);
  EXPECT_DOUBLE_EQ(m.layers[1]->parallaxX, 0.5);
  // Setting one axis leaves the other at its default of 1.
  EXPECT_DOUBLE_EQ(m.layers[1]->parallaxY, 1);
  // The third layer is the only one with parallax 1 on both axes: the first is scaled down to 0.25
  // and the second has 0.5 across.
  EXPECT_EQ(state().refLayer, 3);
  auto& none = load(jsonMap(1, 1, tileLayer(1, 1, {1}, R"({"parallax":"2"})")), "maps/p");
  EXPECT_DOUBLE_EQ(none.layers[0]->parallaxX, 2);
  // No layer qualifies here, so the reference falls back to layer 1.
  EXPECT_EQ(state().refLayer, 1);
}

TEST_F(NormaliseTest, ParallaxCropHappensOnce) {
  auto layer = tileLayer(8, 8, std::vector<int>(64, 1), R"({"parallax":"0.5","toggleParallaxCrop":"true"})");
  auto& m = load(jsonMap(8, 8, layer));
  // Eight columns at parallax 0.5 leave four.
  EXPECT_EQ(m.layers[0]->width, 4);
  loadMap("maps/n");
  // The cached record is already cropped. Cropping it again would leave two columns.
  EXPECT_EQ(m.layers[0]->width, 4);
  EXPECT_EQ(state().layerWidth[1], 4);
  // A zero scale gives no finite parallax: the crop leaves the size alone.
  auto zero = tileLayer(8, 8, std::vector<int>(64, 1), R"({"parallax":"0","scale":"0","toggleParallaxCrop":"true"})");
  auto& z = load(jsonMap(8, 8, zero), "maps/z");
  EXPECT_EQ(z.layers[0]->width, 8);
  EXPECT_TRUE(printedPrefix("WARNING(loadMap): layer 1 parallax crop leaves no tiles"));
}

TEST_F(NormaliseTest, FlagBitsNeverReachTheGrid) {
  const std::uint32_t flipped = 0x80000004u;  // horizontal flip of gid 4
  // The tileset list of this map is empty, so none of these gids has a frame, which is what brings
  // up the warning checked at the end.
  const std::string data = std::to_string(flipped) + ",1000000,3";
  const std::string text = "{\"width\":3,\"height\":1,\"tilewidth\":32,\"tileheight\":32,\"tilesets\":[],"
                           "\"layers\":[{\"width\":3,\"height\":1,\"data\":[" + data + "]}]}";
  auto& off = load(text);
  EXPECT_EQ(off.layers[0]->world.at(1, 1), 4);
  EXPECT_FALSE(off.layers[0]->flipRotation);
  enableTileFlipAndRotation();
  // The flip setting acts when tiles are decoded, so the second load needs another path. Under the
  // first path the cached grid, made with flips off, would be used.
  auto& on = load(text, "maps/f");
  EXPECT_EQ(on.layers[0]->world.at(1, 1), 4);
  ASSERT_TRUE(on.layers[0]->flipRotation);
  EXPECT_EQ(on.layers[0]->flipRotation->at(1, 1), 4);
  EXPECT_EQ(on.layers[0]->world.at(2, 1), 1000000);  // not split
  EXPECT_EQ(on.layers[0]->flipRotation->at(2, 1), kNoFlip);
  // The warning names the gid with its flag removed, 4 and not 2147483652.
  EXPECT_TRUE(printed("WARNING(loadMap): gid 4 has no frame in its tileset; drawn empty"));
}

TEST_F(NormaliseTest, GidBeyondItsTilesetWarnsOncePerGid) {
  // Gid 17 is just past the end and stands twice, while 16 is the last one with a frame and must
  // not warn.
  load(jsonMap(3, 1, tileLayer(3, 1, {17, 17, 16})));  // 16 frames in the tileset
  int warnings = 0;
  for (auto& l : lines) warnings += l.rfind("WARNING(loadMap): gid ", 0) == 0;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(printed("WARNING(loadMap): gid 17 has no frame in its tileset; drawn empty"));
}

TEST_F(NormaliseTest, EveryObjectLayerHasAList) {
  // The four layers are a plain tile layer, an object group with no objects member, a tile layer
  // flagged by a property, and an image layer.
  auto& m = load(jsonMap(1, 1,
                         tileLayer(1, 1, {1}) + R"(,{"name":"empty","type":"objectgroup"},)" +
                             tileLayer(1, 1, {1}, R"({"objectLayer":"yes"})") +
                             R"(,{"name":"pic","type":"imagelayer","image":"p.png"})"));
  EXPECT_FALSE(m.layers[0]->properties->has("objectLayer"));
  ASSERT_TRUE(m.layers[1]->objects);
  EXPECT_TRUE(m.layers[1]->objects->empty());
  // The load itself sets this mark, and as a boolean. The flag on the next layer came from the map
  // as text.
  EXPECT_NE(m.layers[1]->properties->find("objectLayer")->boolValue(), nullptr);
  ASSERT_TRUE(m.layers[2]->objects);  // flagged by the map author
  EXPECT_FALSE(m.layers[3]->properties->has("objectLayer"));
  EXPECT_EQ(detectObjectLayers(), (std::vector<int>{2, 3}));
  // Both object layers have empty lists, so the search must end with no match and without failing.
  EXPECT_FALSE(getObject({.type = "x"}));
}

TEST_F(NormaliseTest, AnimationsAndDecodedTileProperties) {
  const std::string tilesets =
      R"([{"firstgid":1,"name":"basic","image":"tiles.png","imagewidth":128,"imageheight":128,)"
      R"("tilewidth":32,"tileheight":32,"spacing":0,"margin":0,"tileproperties":{)"
      R"("0":{"animFrames":"[0,1,2,3]","animFrameSelect":"relative","animDelay":"400"},)"
      R"("4":{"animFrames":"[9,10]","animFrameSelect":"absolute","animDelay":"200","animSync":"2"},)"
      R"("5":{"animFrames":"[1,2","animFrameSelect":"relative","animDelay":"100","solid":"true"},)"
      R"("6":{"animFrames":"[]","animFrameSelect":"relative","animDelay":"100"},)"
      R"("7":{"animFrames":"[40]","animFrameSelect":"absolute","animDelay":"100"},)"
      R"("8":{"opacity":"[0.5,0.5]","shape":"[0,0,32,0,32,32]","filter":"{\"maskBits\":3,\"tags\":[1,\"a\",null,true],\"none\":null}"},)"
      R"("9":{"opacity":"[10,20,30]","shape":"{\"x\":1}"}}}])";
  // Tile properties are keyed by position in the tileset, from 0, while warnings and lightingData
  // use the gid. With firstgid 1, key 5 is reported as tile 6 and key 9 is stored under 10.
  auto& m = load(jsonMap(1, 1, tileLayer(1, 1, {1}), "", tilesets));
  auto& tp = *m.tilesets[0]->tileproperties;
  ASSERT_NE(tp.at(0)->values.find("animFrames")->list(), nullptr);
  ASSERT_TRUE(tp.at(0)->sequenceData);
  // Relative frames count from 0 in the map and from 1 in the sequence, so [0,1,2,3] becomes 1 to
  // 4.
  EXPECT_EQ(tp.at(0)->sequenceData->frames, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(tp.at(0)->sequenceData->time, 400);
  // No name is given for this animation, and its name is then the text null.
  EXPECT_EQ(tp.at(0)->sequenceData->name, "null");
  EXPECT_EQ(tp.at(4)->sequenceData->frames, (std::vector<int>{9, 10}));
  // Tile 0 sets no animSync and is found under 1; tile 4 asks for 2 and has its own entry.
  ASSERT_EQ(state().syncData.count(1), 1u);
  EXPECT_DOUBLE_EQ(state().syncData[1].time, 3);  // 400 ms over 4 frames at 30 fps
  // 200 ms over 2 frames is again 100 ms a frame, which makes 3 frames at 30 fps.
  EXPECT_DOUBLE_EQ(state().syncData[2].time, 3);
  // Bad JSON or a bad shape: treated as absent, one warning each, the load goes on.
  EXPECT_FALSE(tp.at(5)->values.has("animFrames"));
  // Only the faulty property is dropped; the others on the same tile stay.
  EXPECT_TRUE(tp.at(5)->values.isText("solid", "true"));
  EXPECT_FALSE(tp.at(6)->sequenceData);
  EXPECT_TRUE(printed("WARNING(loadMap): bad animation on tile 8"));  // frame 40 of 16
  // An opacity list needs three numbers, and this one has two.
  EXPECT_FALSE(tp.at(8)->values.has("opacity"));
  EXPECT_NE(tp.at(8)->values.find("shape")->list(), nullptr);
  ASSERT_NE(tp.at(8)->values.find("filter")->record(), nullptr);
  const auto& filter = *tp.at(8)->values.find("filter")->record();
  EXPECT_EQ(filter.number("maskBits"), 3.0);
  // A mixed array becomes a record keyed by position; null members are left out.
  EXPECT_FALSE(filter.has("none"));
  ASSERT_NE(filter.find("tags")->record(), nullptr);
  const auto& tags = *filter.find("tags")->record();
  // Positions are kept when a null is left out: [1,"a",null,true] gives keys 1, 2 and 4, and no
  // key 3.
  EXPECT_EQ(tags.number("1"), 1.0);
  EXPECT_TRUE(tags.isText("2", "a"));
  EXPECT_FALSE(tags.has("3"));
  ASSERT_NE(tags.find("4"), nullptr);
  EXPECT_EQ(*tags.find("4"), tessel::PropValue(true));
  // This text is good JSON but holds an object where a list is needed, so it is dropped as well.
  EXPECT_FALSE(tp.at(9)->values.has("shape"));
  EXPECT_EQ(m.lightingData.at(10), (std::array<double, 3>{10, 20, 30}));
  EXPECT_EQ(m.lightingData.count(9), 0u);
  EXPECT_TRUE(printedPrefix("WARNING(loadMap): property animFrames of tile 6"));
  EXPECT_TRUE(printedPrefix("WARNING(loadMap): property opacity of tile 9"));
  // A cached load keeps the decoded forms and rebuilds the sequences.
  state().syncData.clear();
  lines.clear();
  loadMap("maps/n");
  EXPECT_TRUE(tp.at(0)->sequenceData);
  EXPECT_EQ(state().syncData.count(1), 1u);
  // The record holds decoded values by now, and the faulty ones are gone, so nothing is left to
  // warn about.
  EXPECT_FALSE(printedPrefix("WARNING(loadMap): property"));
}

TEST_F(NormaliseTest, WorldAndLayerWrap) {
  struct Case { std::string mapProps; bool wx, wy; };
  // The general wrap sets both axes, and a setting for one axis overrides it. The text yes does
  // not count as true.
  const Case cases[] = {{R"({"wrap":"true"})", true, true},
                        {R"({"wrap":"true","wrapX":"false"})", false, true},
                        {R"({"wrapY":"true"})", false, true},
                        {R"({"wrap":"yes"})", false, false}};
  for (const auto& c : cases) {
    // The cases share one path and do not unload it, so they rely on this to drop the earlier
    // record and its wrap settings.
    resetState();
    auto layers = tileLayer(1, 1, {1}) + "," + tileLayer(1, 1, {1}, R"({"wrap":"false"})");
    load(jsonMap(1, 1, layers, ",\"properties\":" + c.mapProps));
    EXPECT_EQ(state().worldWrapX, c.wx) << c.mapProps;
    EXPECT_EQ(state().worldWrapY, c.wy) << c.mapProps;
    // The first layer has no setting of its own and follows the world. The second sets wrap to
    // false, which wins even when the world wraps.
    EXPECT_EQ(bool(state().layerWrapX[1]), c.wx);
    EXPECT_FALSE(state().layerWrapX[2]);
  }
}

TEST_F(NormaliseTest, DiminishingLevelColours) {
  struct Case { int rate; std::array<double, 3> levels; };
  // The top level keeps 255, and each level below it loses the rate once more. At rate 200 that
  // gives 255, 55 and then 255 - 400, which is held at 0.
  const Case cases[] = {{100, {55, 155, 255}}, {200, {0, 55, 255}}};
  for (const auto& c : cases) {
    auto& m = load(jsonMap(1, 1, levelLayers({"1", "2", "3"}) + "," + tileLayer(1, 1, {1}, R"({"level":"3","lightRed":"7"})"),
                           R"(,"properties":{"lightingStyle":"diminish","lightRate":")" + std::to_string(c.rate) + "\"}"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.layers[i]->redLight, c.levels[i]) << c.rate << " " << i;
    // The layer's own red value replaces that of its level, while green, which it does not set,
    // still comes from level 3.
    EXPECT_EQ(m.layers[3]->redLight, 7);
    EXPECT_EQ(m.layers[3]->greenLight, 255);
    // The map gave no starting colour, so the default was written into its properties as text.
    EXPECT_TRUE(m.properties->isText("lightGreenStart", "255"));
    unloadMap("maps/n.json");
  }
}

TEST_F(NormaliseTest, IsometricObjectsDoubleOnce) {
  const std::string objects =
      R"({"name":"o","type":"objectgroup","objects":[{"name":"a","type":"","x":10,"y":20,"width":3,)"
      R"("height":4,"polygon":[{"x":1,"y":2}],"polyline":[{"x":5,"y":5}]}]})";
  std::string text = jsonMap(2, 2, tileLayer(2, 2, {1, 1, 1, 1}) + "," + objects);
  // The length 10 is that of the word orthogonal, which jsonMap must have written for the search
  // to find it.
  text.replace(text.find("orthogonal"), 10, "isometric");
  auto& m = load(text);
  // The second load uses the same record. If it doubled the objects again, x would be 40 and not
  // 20.
  loadMap("maps/n");
  const auto& o = *m.layers[1]->objects->at(0);
  EXPECT_EQ(o.x, 20);
  EXPECT_EQ(o.height, 8);
  EXPECT_EQ(o.polygon->at(0), (Point{2, 4}));
  EXPECT_EQ(o.polyline->at(0), (Point{5, 5}));  // the polygon was doubled, not the polyline
  EXPECT_EQ(m.orient(), 1);
  EXPECT_EQ(state().displayGroups[1].row.size(), 5u);  // W + H rows (slot 0 empty)
}

TEST_F(NormaliseTest, SpriteLayerDefaultIsWrittenIntoTheRecord) {
  load(jsonMap(1, 1, tileLayer(1, 1, {1}) + "," + tileLayer(1, 1, {1})));
  EXPECT_TRUE(printed("WARNING(detectSpriteLayers): No Sprite Layers Found. Defaulting to all map layers."));
  EXPECT_EQ(state().spriteLayers, (std::vector<int>{1, 2}));
  // The first load marked both layers in the record. The second finds those marks, so it has no
  // reason to warn.
  lines.clear();
  loadMap("maps/n");
  EXPECT_FALSE(printedPrefix("WARNING(detectSpriteLayers)"));
  EXPECT_EQ(state().spriteLayers, (std::vector<int>{1, 2}));
}

TEST_F(NormaliseTest, LayerBodySettingsByMode) {
  enableBox2DPhysics("by layer");
  // Set before the load, because the layer below states no friction and takes this value as the
  // record of its settings is made.
  state().physicsData.defaultFriction = 0.5;
  auto& m = load(jsonMap(1, 1,
                         tileLayer(1, 1, {1}, R"({"physics":"true","density":"3","bodyType":"dynamic","maskBits":"2","shape":"[0,0,8,0,8,8]"})") +
                             "," + tileLayer(1, 1, {1})));
  (void)m;
  auto& s = state();
  ASSERT_EQ(s.physicsData.layer.count(1), 1u);
  const auto& lp = s.physicsData.layer.at(1);
  EXPECT_EQ(lp.defaultDensity, 3);
  EXPECT_EQ(lp.defaultFriction, 0.5);
  EXPECT_EQ(lp.defaultBodyType, "dynamic");
  ASSERT_TRUE(lp.defaultFilter);
  EXPECT_EQ(lp.defaultFilter->maskBits, 2);
  // Fields the layer does not give are left unset and are not filled with a number.
  EXPECT_FALSE(lp.defaultFilter->groupIndex);
  EXPECT_EQ(lp.defaultShape->size(), 6u);
  // The second layer does not ask for physics, so it gets no entry at all.
  EXPECT_EQ(s.physicsData.layer.count(2), 0u);
  toggleLayerPhysicsActive(1);  // no command means off
  EXPECT_FALSE(s.physicsData.layer.at(1).isActive);
  toggleLayerPhysicsAwake(1, true);
  EXPECT_TRUE(s.physicsData.layer.at(1).isAwake);
  // Settings stay by layer index when a later map's layer does not qualify.
  load(jsonMap(1, 1, tileLayer(1, 1, {1})), "maps/other");
  // The new map's only layer has no physics property, yet the entry made for the earlier map is
  // still there.
  EXPECT_EQ(s.physicsData.layer.count(1), 1u);
  EXPECT_TRUE(s.enablePhysics[1]);
}

TEST_F(NormaliseTest, TileLightsAtTheFirstLoadWithLightingOn) {
  const std::string tilesets =
      R"([{"firstgid":1,"name":"basic","image":"tiles.png","imagewidth":128,"imageheight":128,)"
      R"("tilewidth":32,"tileheight":32,"spacing":0,"margin":0,"tileproperties":{)"
      R"("1":{"lightSource":"[255,200,100]","lightRange":"[3,5,4]","lightFalloff":"[10,10,10]",)"
      R"("lightLayerRelative":"5","lightLayer":"1e300"},"2":{"lightSource":"[1,2]","lightRange":"[1,1,1]","lightFalloff":"[1,1,1]"}}}])";
  // Keys 1 and 2 in the tileset are gids 2 and 3, so the first layer holds one lamp with good
  // values and one whose light source has two numbers where three are needed. The second layer is
  // empty and gives the map its top level.
  const auto layers = tileLayer(2, 1, {2, 3}, R"({"level":"1"})") + "," + tileLayer(2, 1, {0, 0}, R"({"level":"2"})");
  put("maps/dark.json", jsonMap(2, 1, layers, R"(,"properties":{"lightLayerFalloff":"[1,2]"})", tilesets));
  loadMap("maps/dark");
  EXPECT_TRUE(state().lights.empty());  // lighting off at the first load
  state().enableLighting = true;
  loadMap("maps/dark");
  EXPECT_TRUE(state().lights.empty());  // and a cached record makes none later
  ASSERT_TRUE(state().map->layers[0]->lighting);
  // A cached load with lighting on still makes the lighting grid, though it makes no lights from
  // tiles.
  EXPECT_EQ(state().map->layers[0]->lighting->width, 2);
  EXPECT_EQ(state().map->properties->find("lightLayerFalloff")->list()->size(), 3u);  // bad text -> default
  put("maps/lit.json", jsonMap(2, 1, layers, R"(,"properties":{})", tilesets));
  lines.clear();
  loadMap("maps/lit");
  ASSERT_EQ(state().lights.size(), 1u);
  const Light& l = *state().lights.at(0);
  EXPECT_EQ(l.locX, 1);
  // The range is given for each colour, and the largest of 3, 5 and 4 is kept here.
  EXPECT_EQ(l.maxRange, 5);
  EXPECT_EQ(l.layer, 2);  // 1 + 5, limited to the top layer
  EXPECT_EQ(l.baseLayer, 1);
  // The level is that of the layer the light ends up on, layer 2, and not of layer 1, which holds
  // its tile.
  EXPECT_EQ(l.level, 2);
  // Ids start at 0, so the counter stands at 1 after one light.
  EXPECT_EQ(state().lightIDs, 1);
  EXPECT_TRUE(printed("WARNING(loadMap): bad light on tile 3"));
  // The change stamps wait for the first cast, at the first layer's size.
  EXPECT_FALSE(state().map->lightToggle2);
  EXPECT_EQ(state().map->lightToggleWidth, 2);
  EXPECT_EQ(state().map->lightToggleHeight, 1);
}

TEST_F(NormaliseTest, EveryTileOfALampGidCarriesItsOwnLight) {
  const std::string tilesets =
      R"([{"firstgid":1,"name":"basic","image":"tiles.png","imagewidth":128,"imageheight":128,)"
      R"("tilewidth":32,"tileheight":32,"spacing":0,"margin":0,"tileproperties":{)"
      R"("1":{"lightSource":"[255,200,100]","lightRange":"[3,5,4]","lightFalloff":"[10,10,10]"},)"
      R"("2":{"lightSource":"[1,2]","lightRange":"[1,1,1]","lightFalloff":"[1,1,1]"}}}])";
  // The rows are 2,3,0 and 3,2,2. The good lamp, gid 2, is therefore at (1,1), (2,2) and (3,2),
  // and the bad one, gid 3, at (2,1) and (1,2).
  put("maps/lamps.json", jsonMap(3, 2, tileLayer(3, 2, {2, 3, 0, 3, 2, 2}), "", tilesets));
  state().enableLighting = true;
  lines.clear();
  loadMap("maps/lamps");
  // In the order of the grid, each at its own loc, with the values of its tile.
  ASSERT_EQ(state().lights.size(), 3u);
  const std::pair<int, int> locs[] = {{1, 1}, {2, 2}, {3, 2}};
  for (int id = 0; id < 3; ++id) {
    const Light& l = *state().lights.at(id);
    EXPECT_EQ(l.id, id);
    // Ids are given row by row from the top, left to right within a row. Tiles with a bad light
    // use up no id.
    EXPECT_EQ(std::make_pair(*l.locX, *l.locY), locs[id]) << id;
    EXPECT_EQ(l.source, (NumberList{255, 200, 100}));
    EXPECT_EQ(l.maxRange, 5);
  }
  // Lights of one gid are separate objects, so changing one does not change the others.
  EXPECT_NE(state().lights.at(0).get(), state().lights.at(1).get());
  // A tile whose light is bad says so for each of its places.
  int warnings = 0;
  for (auto& l : lines) warnings += l == "WARNING(loadMap): bad light on tile 3";
  // This warning is given for each place, unlike the one for a gid without a frame, which is given
  // once per gid.
  EXPECT_EQ(warnings, 2);
}

TEST_F(NormaliseTest, FitByParallaxAndByScale) {
  auto& m = load(jsonMap(8, 4,
                         tileLayer(4, 2, std::vector<int>(8, 1), R"({"fitByParallax":"1"})") + "," +
                             tileLayer(4, 2, std::vector<int>(8, 1), R"({"fitByScale":"1","parallaxX":"0.5"})")));
  // The parallax is the layer's size over the map's: 4 / 8 across and 2 / 4 down.
  EXPECT_DOUBLE_EQ(m.layers[0]->parallaxX, 0.5);
  EXPECT_DOUBLE_EQ(m.layers[0]->parallaxY, 0.5);
  EXPECT_EQ(m.layers[1]->properties->number("scaleX"), 1.0);  // 8 x 0.5 / 4
  EXPECT_EQ(m.layers[1]->properties->number("scaleY"), 2.0);  // 4 x 1 / 2
  EXPECT_EQ(state().refLayer, 1);  // neither has parallax 1 on both axes
}
