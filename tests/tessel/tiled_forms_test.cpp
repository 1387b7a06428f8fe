// Which reader a JSON map goes to, and the file forms current Tiled writes, through loadMap.
#include "support/layer_data.hpp"
#include "tessel/fixture.hpp"

using namespace tessel;

namespace {

// Each test writes its files with put(), loads them by path with loadMap() and reads the resulting
// record. Tests that write new text to a path already loaded clear mapStorage first, since the
// cached record would otherwise be returned and the new text never read.
class TiledFormsTest : public TesselTest {};

// Looks up state().map on every call. loadMap can put another record there, so take a fresh
// reference after each load instead of holding one across loads.
const MapRecord& current() { return *state().map; }

}  // namespace

// The current reader resolves a tileset image from the map's folder; the legacy one keeps it as
// written. Every marker Tiled 1.x writes sends a map to the current reader, and that reader keeps
// what the legacy one would drop (object property arrays, class, templates).
TEST_F(TiledFormsTest, TheDocumentsOwnMarkersChooseTheReader) {
  // Left open before its closing brace so that doc() can add members to the tileset. The "../" in
  // the image is what tells the readers apart: seen from maps/f.json the current reader makes it
  // "tiles.png", while the legacy one leaves "../tiles.png".
  const std::string tileset =
      R"([{"firstgid":1,"name":"basic","image":"../tiles.png","imagewidth":128,"imageheight":128,"tilewidth":32,"tileheight":32)";
  const std::string layer = R"({"name":"g","width":2,"height":1,"data":[1,2]})";
  // Builds a map with room for a marker in three places: the map object, its tileset, and the
  // layer list after the tile layer. Each inserted piece brings its own leading comma.
  auto doc = [&](const std::string& top, const std::string& tilesetExtra, const std::string& extraLayer) {
    return R"({"width":2,"height":1,"tilewidth":32,"tileheight":32,"orientation":"orthogonal")" + top +
           R"(,"tilesets":)" + tileset + tilesetExtra + "}],\"layers\":[" + layer + extraLayer + "]}";
  };
  // Opens an object layer and its object list; a case that uses it has to close both with "]}".
  const std::string objects = R"(,{"name":"o","objects":[)";
  struct Case {
    const char* what;
    std::string text;
    // Whether the current reader is expected, as seen from the image path.
    bool current;
    // Null where a case checks only the choice of reader.
    const char* objectHas = nullptr;  // "hp" (a property) or a type the object keeps
  } cases[] = {
      {"no marker", doc("", "", ""), false},
      {"the legacy version number 1", doc(R"(,"version":1,"properties":{"a":"b"})", "", ""), false},
      {"legacy object properties", doc("", "", objects + R"({"name":"n","type":"t","x":1,"y":1,"properties":{"hp":"3"}}]})"), false, "hp"},
      {"tiledversion", doc(R"(,"tiledversion":"1.10.2")", "", ""), true},
      {"version text", doc(R"(,"version":"1.10")", "", ""), true},
      {"version 1.2", doc(R"(,"version":1.2)", "", ""), true},
      {"map type", doc(R"(,"type":"map")", "", ""), true},
      {"map class", doc(R"(,"class":"world")", "", ""), true},
      {"property array on an object only",
       doc("", "", objects + R"({"name":"n","x":1,"y":1,"properties":[{"name":"hp","type":"int","value":3}]}]})"), true, "hp"},
      {"property array on an object in a group",
       doc("", "", R"(,{"type":"group","name":"grp","layers":[{"name":"o","objects":[{"name":"n","x":1,"y":1,"properties":[{"name":"hp","type":"int","value":3}]}]}]})"),
       true},
      {"object class", doc("", "", objects + R"({"name":"n","class":"npc","x":1,"y":1}]})"), true, "npc"},
      {"object template", doc("", "", objects + R"({"template":"gone.tj","x":1,"y":1}]})"), true},
      {"layer class", doc("", "", R"(,{"name":"o","class":"zone","objects":[]})"), true},
      {"tileset tiles", doc("", R"(,"tiles":[{"id":0}])", ""), true},
      {"tileset class", doc("", R"(,"class":"terrain")", ""), true},
      {"tileset property array", doc("", R"(,"properties":[{"name":"k","type":"string","value":"v"}])", ""), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one path, so without this every case after the first would get the first
    // one's record.
    state().mapStorage.clear();
    lines.clear();
    put("maps/f.json", c.text);
    loadMap("maps/f.json");
    // Stops a case whose map failed to load before tilesets[0] is touched, and shows the first
    // message as the reason. The template case names gone.tj, which this test never writes, and
    // its map must still load with layers.
    ASSERT_FALSE(current().layers.empty()) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(current().tilesets[0]->image, c.current ? "tiles.png" : "../tiles.png");
    // What the legacy reader would drop is kept.
    if (c.objectHas) {
      ASSERT_EQ(current().layers.size(), 2u);
      ASSERT_EQ(current().layers.back()->objects->size(), 1u);
      const MapObject& o = *current().layers.back()->objects->front();
      // One field serves two kinds of case. The "hp" cases pass on the property, where the legacy
      // text "3" and the typed int 3 must read the same; the "npc" case has no such property and
      // passes on the type, so an object's class has to arrive there.
      EXPECT_TRUE(o.properties->isText("hp", "3") || o.type == c.objectHas) << c.objectHas;
    }
  }
}

// Tiled leaves out an empty property list; every reader still gives the map an (empty) table.
TEST_F(TiledFormsTest, EveryReaderGivesAMapWithoutPropertiesAnEmptyTable) {
  put("maps/legacy.json", jsonMap(2, 1, tileLayer(2, 1, {1, 2})));
  // The tiledversion member is what sends this file to the current reader.
  put("maps/current.json", jsonMap(2, 1, tileLayer(2, 1, {1, 2}), R"(,"tiledversion":"1.8.2")"));
  put("maps/m.tmx", R"(<map width="2" height="1" tilewidth="32" tileheight="32" orientation="orthogonal">
 <layer name="g" width="2" height="1"><data encoding="csv">1,2</data></layer></map>)");
  for (const char* path : {"maps/legacy.json", "maps/current.json", "maps/m.tmx"}) {
    SCOPED_TRACE(path);
    loadMap(path);
    ASSERT_EQ(current().layers.size(), 1u);
    // An assertion rather than an expectation, because the loop below dereferences the table.
    ASSERT_TRUE(current().properties);
    // Normalisation adds only the decoded light falloffs.
    for (const auto& [k, v] : *current().properties) EXPECT_NE(k.find("Falloff"), std::string::npos) << k;
  }
}

// A ".tmj" map is JSON and keeps its path as the cache key; preloadMap takes it too.
TEST_F(TiledFormsTest, TmjMapsReadAsJson) {
  put("maps/a.tmj", jsonMap(2, 1, tileLayer(2, 1, {3, 4}), R"(,"tiledversion":"1.10.2")"));
  // Preloading comes first, so the load below finds the record already cached and must still
  // report the map as loaded.
  preloadMap("maps/a.tmj");
  EXPECT_TRUE(printed("maps/a.tmj preloaded"));
  loadMap("maps/a.tmj");
  EXPECT_TRUE(printed("maps/a.tmj loaded"));
  ASSERT_EQ(current().layers.size(), 1u);
  // Cells are addressed from 1, column first: the data [3,4] puts 4 in column 2 of row 1.
  EXPECT_EQ(current().layers[0]->world.at(2, 1), 4);
  // The ".tmj" ending stays in the key, so preloading and loading share one entry.
  EXPECT_EQ(state().mapStorage.count("maps/a.tmj"), 1u);
  EXPECT_EQ(state().mapPath, "maps/a.tmj");
}

// Orientations the engine does not draw say so once, at the record's first load.
TEST_F(TiledFormsTest, AnOrientationTheEngineDoesNotDrawPrintsOneWarning) {
  struct Case {
    const char* orientation;
    bool warns;
  } cases[] = {{"hexagonal", true}, {"oblique", true}, {"orthogonal", false}, {"isometric", false}, {"staggered", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    // Cleared once per orientation and not once per load: the first load must parse the new text,
    // and the second must find the cached record.
    state().mapStorage.clear();
    std::string text = jsonMap(2, 1, tileLayer(2, 1, {1, 2}));
    // 10 is the length of "orthogonal", the orientation jsonMap writes; in the orthogonal case the
    // word is replaced by itself.
    text.replace(text.find("orthogonal"), 10, c.orientation);
    put("maps/o.json", text);
    const std::string warning = std::string("WARNING(loadMap): ") + c.orientation +
                                " maps are not drawn as such; this one is drawn as orthogonal.";
    for (int load = 1; load <= 2; ++load) {
      lines.clear();
      loadMap("maps/o.json");
      // The second load reuses the record and must stay silent. For an orientation that is drawn,
      // both sides are false on both loads.
      EXPECT_EQ(printed(warning), c.warns && load == 1) << "load " << load;
      if (!c.warns) {
        // Looks for part of the message only, so a warning that names another orientation is
        // caught as well.
        for (const auto& l : lines) EXPECT_EQ(l.find("drawn as orthogonal"), std::string::npos) << l;
      }
    }
  }
}
