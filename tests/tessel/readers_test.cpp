// Which reader a JSON map goes to, and the file forms current Tiled writes, through loadMap.
#include <algorithm>

#include "tessel/fixture.hpp"

using namespace tessel;

namespace {

// Adds nothing to TesselTest but a suite name. The tests put small texts under resource paths,
// load them, then look at the loaded record and at the printed lines.
class TiledFormsTest : public TesselTest {};

// Dereferences the current map without a check, so call it only after a load. Fetch it again after
// each loadMap rather than keeping the reference, since the current map may then be another
// record.
const MapRecord& current() { return *state().map; }

}  // namespace

// The current reader resolves a tileset image from the map's folder; the legacy one keeps it as
// written. Every marker Tiled 1.x writes sends a map to the current reader, and that reader keeps
// what the legacy one would drop (object property arrays, class, templates).
TEST_F(TiledFormsTest, TheDocumentsOwnMarkersChooseTheReader) {
  // Left open on purpose: the object has no closing brace, so doc can add members to it before it
  // writes "}]". The image path climbs out of maps/, which is what makes the two readers' results
  // differ.
  const std::string tileset =
      R"([{"firstgid":1,"name":"basic","image":"../tiles.png","imagewidth":128,"imageheight":128,"tilewidth":32,"tileheight":32)";
  const std::string layer = R"({"name":"g","width":2,"height":1,"data":[1,2]})";
  // Each argument is spliced in after an existing member or element, so a non-empty one must start
  // with its own comma, and an empty one leaves valid JSON. With tilesetExtra ,"class":"terrain"
  // the tileset ends in "tileheight":32,"class":"terrain"}.
  auto doc = [&](const std::string& top, const std::string& tilesetExtra, const std::string& extraLayer) {
    return R"({"width":2,"height":1,"tilewidth":32,"tileheight":32,"orientation":"orthogonal")" + top +
           R"(,"tilesets":)" + tileset + tilesetExtra + "}],\"layers\":[" + layer + extraLayer + "]}";
  };
  // Opens a second layer and its object array. A case that uses it must append its objects and
  // then "]}" to close both.
  const std::string objects = R"(,{"name":"o","objects":[)";
  // `current` is the reader expected for the text. A case with no `objectHas` checks only the
  // choice of reader, as the one with an object inside a group does.
  struct Case {
    const char* what;
    std::string text;
    bool current;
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
    // All cases reuse one path and records are stored by path, so without this a later case would
    // see the first case's map instead of its own text.
    state().mapStorage.clear();
    lines.clear();
    put("maps/f.json", c.text);
    loadMap("maps/f.json");
    // loadMap's result is not looked at here; a map without layers stands for a failed load, and
    // the first printed line goes into the message. It must stop the test, since the next check
    // indexes the tilesets.
    ASSERT_FALSE(current().layers.empty()) << (lines.empty() ? "" : lines[0]);
    // The image path tells which reader ran: "../tiles.png" taken from maps/ gives "tiles.png",
    // while the legacy reader leaves the text alone.
    EXPECT_EQ(current().tilesets[0]->image, c.current ? "tiles.png" : "../tiles.png");
    // What the legacy reader would drop is kept.
    if (c.objectHas) {
      // The tile layer that doc always writes plus the case's object layer, which comes last.
      ASSERT_EQ(current().layers.size(), 2u);
      ASSERT_EQ(current().layers.back()->objects->size(), 1u);
      const MapObject& o = *current().layers.back()->objects->front();
      // Either half is enough. The "hp" cases pass through the property, where the JSON number 3
      // has become the text "3"; the "npc" case passes through the type, which is where an
      // object's class ends up. The property table is dereferenced in both, so an object without
      // properties needs one too.
      EXPECT_TRUE(o.properties->isText("hp", "3") || o.type == c.objectHas) << c.objectHas;
    }
  }
}

// Tiled leaves out an empty property list; every reader still gives the map an (empty) table.
TEST_F(TiledFormsTest, EveryReaderGivesAMapWithoutPropertiesAnEmptyTable) {
  // No marker here, so this text goes to the legacy reader; the same map with "tiledversion" below
  // goes to the current one, and the third goes through the TMX reader.
  put("maps/legacy.json", jsonMap(2, 1, tileLayer(2, 1, {1, 2})));
  put("maps/current.json", jsonMap(2, 1, tileLayer(2, 1, {1, 2}), R"(,"tiledversion":"1.8.2")"));
  put("maps/m.tmx", R"(<map width="2" height="1" tilewidth="32" tileheight="32" orientation="orthogonal">
 <layer name="g" width="2" height="1"><data encoding="csv">1,2</data></layer></map>)");
  for (const char* path : {"maps/legacy.json", "maps/current.json", "maps/m.tmx"}) {
    SCOPED_TRACE(path);
    loadMap(path);
    ASSERT_EQ(current().layers.size(), 1u);
    // Has to be an ASSERT: the loop below dereferences the table.
    ASSERT_TRUE(current().properties);
    // Normalisation adds only the decoded light falloffs.
    for (const auto& [k, v] : *current().properties) EXPECT_NE(k.find("Falloff"), std::string::npos) << k;
  }
}

// A ".tmj" map is JSON and keeps its path as the cache key; preloadMap takes it too.
TEST_F(TiledFormsTest, TmjMapsReadAsJson) {
  // Preloading comes before loading so that both entry points meet the extension, and each prints
  // its own message with the path unchanged.
  put("maps/a.tmj", jsonMap(2, 1, tileLayer(2, 1, {3, 4}), R"(,"tiledversion":"1.10.2")"));
  preloadMap("maps/a.tmj");
  EXPECT_TRUE(printed("maps/a.tmj preloaded"));
  loadMap("maps/a.tmj");
  EXPECT_TRUE(printed("maps/a.tmj loaded"));
  ASSERT_EQ(current().layers.size(), 1u);
  // Cells are addressed as column, row, counted from 1, so (2, 1) is the second number of the
  // data, 4.
  EXPECT_EQ(current().layers[0]->world.at(2, 1), 4);
  // The key is the full path with its extension; a key rewritten to ".json" would give a count of
  // 0.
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
    // The five orientations share one path, and the warning belongs to a record's first load, so a
    // stored record would hide it for the next case.
    state().mapStorage.clear();
    std::string text = jsonMap(2, 1, tileLayer(2, 1, {1, 2}));
    // 10 is the length of "orthogonal". If jsonMap stopped writing that word, find would return
    // npos and replace would throw instead of testing the wrong map.
    text.replace(text.find("orthogonal"), 10, c.orientation);
    put("maps/o.json", text);
    const std::string warning = std::string("WARNING(loadMap): ") + c.orientation +
                                " maps are not drawn as such; this one is drawn as orthogonal.";
    // The second round loads the record already stored, so it must stay silent even for
    // "hexagonal". Clearing the lines first keeps the first round's warning from being counted
    // again.
    for (int load = 1; load <= 2; ++load) {
      lines.clear();
      loadMap("maps/o.json");
      EXPECT_EQ(printed(warning), c.warns && load == 1) << "load " << load;
      if (!c.warns) {
        // Looks for a fragment rather than the whole warning, so one with different wording fails
        // as well.
        for (const auto& l : lines) EXPECT_EQ(l.find("drawn as orthogonal"), std::string::npos) << l;
      }
    }
  }
}

// Tiled 1.11 list properties: a list of numbers is a number list, any other a record of texts.
TEST_F(TiledFormsTest, ListPropertiesReadAsNumberListsOrTextRecordsInTmxAndJson) {
  // "nums" mixes int, float and object items, "words" has a number between two other kinds, and
  // "none" has no items at all.
  put("maps/l.tmx", R"(<map width="2" height="1" tilewidth="32" tileheight="32" orientation="orthogonal">
 <properties>
  <property name="nums" type="list"><item type="int" value="3"/><item type="float" value="0.5"/><item type="object" value="12"/></property>
  <property name="words" type="list"><item type="string" value="a"/><item type="int" value="2"/><item type="bool" value="true"/></property>
  <property name="none" type="list"/>
 </properties>
 <layer name="g" width="2" height="1"><data encoding="csv">1,2</data></layer></map>)");
  put("maps/l.json", R"({"width":2,"height":1,"tilewidth":32,"tileheight":32,"orientation":"orthogonal","tiledversion":"1.11.0",
    "properties":[
      {"name":"nums","type":"list","value":[{"type":"int","value":3},{"type":"float","value":0.5},{"type":"object","value":12}]},
      {"name":"words","type":"list","value":[{"type":"string","value":"a"},{"type":"int","value":2},{"type":"bool","value":true}]},
      {"name":"none","type":"list","value":[]}],
    "tilesets":[],"layers":[{"type":"tilelayer","name":"g","width":2,"height":1,"data":[1,2]}]})");
  for (const char* path : {"maps/l.tmx", "maps/l.json"}) {
    SCOPED_TRACE(path);
    loadMap(path);
    const PropertyTable& p = *current().properties;
    ASSERT_TRUE(p.find("nums") && p.find("nums")->list());
    // An object reference counts as a number, so its id 12 stays in the list beside 3 and 0.5.
    EXPECT_EQ(*p.find("nums")->list(), (NumberList{3, 0.5, 12}));
    ASSERT_TRUE(p.find("words") && p.find("words")->record());
    // One item that is not a number turns the whole list into a record. Its keys are the positions
    // as text, counted from 1, and the values become text too: the int 2 is "2" and the bool is
    // "true".
    const PropertyTable& w = *p.find("words")->record();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_TRUE(w.isText("1", "a"));
    EXPECT_TRUE(w.isText("2", "2"));
    EXPECT_TRUE(w.isText("3", "true"));
    // With no item to say otherwise, an empty list reads as a number list, not as an empty record.
    ASSERT_TRUE(p.find("none") && p.find("none")->list());
    EXPECT_TRUE(p.find("none")->list()->empty());
  }
}

// The external tileset forms Tiled writes, named by TMX and by JSON maps alike.
TEST_F(TiledFormsTest, TmxAndJsonMapsTakeTsxTsjAndJsonTilesets) {
  // The tilesets sit in another folder than the maps, so an image path resolved from the wrong
  // file shows. The first gids leave no gaps: 16 tiles take 1 to 16, the 64 x 64 image of "b"
  // holds four tiles, 17 to 20, and "c" starts at 21.
  put("tilesets/a.tsj", R"({"type":"tileset","name":"a","tilewidth":32,"tileheight":32,"tilecount":16,"columns":4,
    "image":"img/a.png","imagewidth":128,"imageheight":128,"tiles":[{"id":2,"properties":[{"name":"solid","type":"bool","value":true}]}]})");
  // Has no "type", "tilecount" or "columns", so the reader has to manage without them.
  put("tilesets/b.json", R"({"name":"b","tilewidth":32,"tileheight":32,"image":"b.png","imagewidth":64,"imageheight":64})");
  put("tilesets/c.tsx", R"(<tileset name="c" tilewidth="32" tileheight="32"><image source="c.png" width="64" height="64"/></tileset>)");
  put("maps/t.tmx", R"(<map width="2" height="1" tilewidth="32" tileheight="32" orientation="orthogonal">
 <tileset firstgid="1" source="../tilesets/a.tsj"/><tileset firstgid="17" source="../tilesets/b.json"/>
 <tileset firstgid="21" source="../tilesets/c.tsx"/>
 <layer name="g" width="2" height="1"><data encoding="csv">3,18</data></layer></map>)");
  put("maps/t.json", R"({"width":2,"height":1,"tilewidth":32,"tileheight":32,"orientation":"orthogonal","tiledversion":"1.8.2",
    "tilesets":[{"firstgid":1,"source":"../tilesets/a.tsj"},{"firstgid":17,"source":"../tilesets/b.json"},
                {"firstgid":21,"source":"../tilesets/c.tsx"}],
    "layers":[{"type":"tilelayer","name":"g","width":2,"height":1,"data":[3,18]}]})");
  for (const char* path : {"maps/t.tmx", "maps/t.json"}) {
    SCOPED_TRACE(path);
    lines.clear();
    loadMap(path);
    ASSERT_EQ(current().tilesets.size(), 3u);
    const MapTileset& a = *current().tilesets[0];
    EXPECT_EQ(a.name, "a");
    // "img/a.png" is taken from the folder of a.tsj, not from the map's, which would give
    // "maps/img/a.png".
    EXPECT_EQ(a.image, "tilesets/img/a.png");
    ASSERT_TRUE(a.tileproperties);
    // The key is the tile's id within its tileset, 2, not its gid in the map, which is 3.
    EXPECT_TRUE(a.tileproperties->at(2)->values.isText("solid", "true"));
    EXPECT_EQ(current().tilesets[1]->image, "tilesets/b.png");
    EXPECT_EQ(current().tilesets[1]->firstgid, 17u);
    EXPECT_EQ(current().tilesets[2]->image, "tilesets/c.png");
    // rfind with position 0 can match only at the start of the line, so it returns 0 exactly for
    // lines that begin with "ERROR".
    for (const auto& l : lines) EXPECT_NE(l.rfind("ERROR", 0), 0u) << l;
  }
}

// JSON templates (.tj or .json) fill their objects as TMX ones do; a template whose tileset the map
// lacks brings it in after the map's own tilesets, once.
TEST_F(TiledFormsTest, TemplatesOfBothFormsBringInTheirTileset) {
  put("tilesets/own.tsj", R"({"name":"own","tilewidth":32,"tileheight":32,"tilecount":16,"columns":4,"image":"t.png","imagewidth":128,"imageheight":128})");
  put("tilesets/other.tsx", R"(<tileset name="other" tilewidth="32" tileheight="32" tilecount="4" columns="2"><image source="o.png" width="64" height="64"/></tileset>)");
  // The gid 2147483651 is 0x80000003: the top bit is Tiled's horizontal flip and 3 is the tile,
  // numbered from the template's own firstgid of 1.
  put("maps/tpl/crate.tj", R"({"type":"template","tileset":{"firstgid":1,"source":"../../tilesets/other.tsx"},
    "object":{"name":"crate","type":"box","gid":2147483651,"width":32,"height":32,"properties":[{"name":"hp","type":"int","value":4}]}})");
  // Stored files are keyed with a "Resource:" prefix, and at() throws for a missing key, so the
  // .tj text must be put first.
  put("maps/tpl/crate.json", files.at("Resource:maps/tpl/crate.tj"));  // Tiled saves and applies these too
  put("maps/tpl/crate.tx", R"(<template><tileset firstgid="1" source="../../tilesets/other.tsx"/>
 <object name="crate" type="box" gid="2147483651" width="32" height="32"><properties><property name="hp" type="int" value="4"/></properties></object></template>)");
  put("maps/tpl/plain.tj", R"({"type":"template","object":{"name":"zone","width":64,"height":16,"ellipse":true}})");
  put("maps/tpl/broken.tj", R"({"type":"template"})");
  // gone.tsj is not put anywhere, so this template is readable but its tileset is not.
  put("maps/tpl/lost.tj", R"({"type":"template","tileset":{"firstgid":1,"source":"gone.tsj"},"object":{"name":"lost","gid":1}})");
  // The content is a valid template; only the extension keeps it from being used.
  put("maps/tpl/crate.txt", files.at("Resource:maps/tpl/crate.tj"));
  for (const char* ext : {".tj", ".tx", ".json"}) {
    SCOPED_TRACE(ext);
    const std::string crate = std::string("tpl/crate") + ext;
    // Objects 1 and 2 share a template, the second with its own name and "hp". Object 3's template
    // has no tileset, object 4's has no object, 5 and 6 share the one with the unreadable tileset,
    // and 7 names the wrong extension.
    put("maps/m.tmx", R"(<map width="2" height="1" tilewidth="32" tileheight="32" orientation="orthogonal">
 <tileset firstgid="1" source="../tilesets/own.tsj"/>
 <layer name="g" width="2" height="1"><data encoding="csv">1,2</data></layer>
 <objectgroup name="o"><object id="1" template=")" + crate + R"(" x="10" y="20"/>
  <object id="2" template=")" + crate + R"(" name="c2" x="40" y="20"><properties><property name="hp" value="9"/></properties></object>
  <object id="3" template="tpl/plain.tj" x="1" y="2"/><object id="4" template="tpl/broken.tj" x="5" y="6"/>
  <object id="5" template="tpl/lost.tj" x="1" y="1"/><object id="6" template="tpl/lost.tj" x="2" y="2"/>
  <object id="7" template="tpl/crate.txt" name="own" x="3" y="4"/></objectgroup></map>)");
    // The map is rewritten under the same path for each extension, so the stored record has to go
    // before the load.
    state().mapStorage.clear();
    lines.clear();
    loadMap("maps/m.tmx");
    // "own" and "other" only: two objects use the crate template but its tileset comes in once,
    // and the unreadable one adds no entry.
    ASSERT_EQ(current().tilesets.size(), 2u);
    const MapTileset& other = *current().tilesets[1];
    EXPECT_EQ(other.name, "other");
    EXPECT_EQ(other.firstgid, 17u);  // after own's 16 tiles, as Tiled numbers it
    EXPECT_EQ(other.image, "tilesets/o.png");
    const auto& objs = *current().layers[1]->objects;
    // Objects stay in the list even when their template fails, so the indexes below are the ids
    // less one.
    ASSERT_EQ(objs.size(), 7u);
    EXPECT_EQ(objs[0]->name, "crate");
    EXPECT_EQ(objs[0]->type, "box");
    EXPECT_EQ(objs[0]->x, 10);
    // Worked through: without the flip bit the gid is 3, less the template's firstgid 1 is local
    // tile 2, plus the map's firstgid 17 is 19, and the flip bit goes back on.
    EXPECT_EQ(objs[0]->gid, 0x80000000u | 19u);  // local tile 2 of "other", flip kept
    EXPECT_TRUE(objs[0]->properties->isText("hp", "4"));
    EXPECT_EQ(objs[1]->name, "c2");
    EXPECT_EQ(objs[1]->gid, objs[0]->gid);
    // The object's own value replaces the template's 4.
    EXPECT_TRUE(objs[1]->properties->isText("hp", "9"));
    EXPECT_TRUE(objs[0]->properties->isText("hp", "4"));  // the template's table is not shared
    EXPECT_TRUE(objs[2]->ellipse);
    // The size comes from the template and the position from the map's object.
    EXPECT_EQ(objs[2]->width, 64);
    EXPECT_EQ(objs[2]->x, 1);
    EXPECT_TRUE(printed("ERROR: maps/tpl/broken.tj: it is not an object template"));
    EXPECT_EQ(objs[3]->x, 5);
    // A tileset that cannot be read: its objects keep no tile, and one warning says so.
    EXPECT_TRUE(printed("ERROR: cannot open maps/tpl/gone.tsj"));
    EXPECT_EQ(objs[4]->name, "lost");
    EXPECT_FALSE(objs[4]->gid);
    EXPECT_FALSE(objs[5]->gid);
    // Two objects use this template, so a warning per object would count 2.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "WARNING(loadMap): the tileset of template maps/tpl/lost.tj is not in the map; its objects have no tile."),
              1);
    // Other names are not read as templates.
    EXPECT_TRUE(printed("WARNING(loadMap): template maps/tpl/crate.txt is not a .tx, .tj or .json file; object 7 of "
                        "layer 2 keeps only its own fields."));
    // The name is the object's own, and the gid that crate.txt offers is not taken over.
    EXPECT_EQ(objs[6]->name, "own");
    EXPECT_FALSE(objs[6]->gid);
  }
}

// An infinite map holds every chunk: its grid starts at the smallest chunk origin, and objects and
// Tiled's origin move with the tiles.
TEST_F(TiledFormsTest, InfiniteMapsKeepEveryChunkAndMoveObjectsAlong) {
  // A 2 x 2 chunk with consecutive tiles, row by row: chunk(-4, -2, 1) has 1, 2 in row -2 and 3, 4
  // in row -1.
  auto chunk = [](int x, int y, int first) {
    std::string csv;
    for (int i = 0; i < 4; ++i) {
      if (i) csv += ',';
      csv += std::to_string(first + i);
    }
    return R"(<chunk x=")" + std::to_string(x) + R"(" y=")" + std::to_string(y) + R"(" width="2" height="2">)" + csv + "</chunk>";
  };
  // The declared 10 x 10 differs from what the chunks span, so a size copied from the header
  // shows. Tiles are 32 x 16, so that swapped axes show in the object's shift.
  put("maps/inf.tmx", R"(<map width="10" height="10" tilewidth="32" tileheight="16" orientation="orthogonal" infinite="1">
 <layer name="g" width="10" height="10"><data encoding="csv">)" + chunk(-4, -2, 1) + chunk(2, 0, 5) + R"(</data></layer>
 <objectgroup name="o"><object id="1" name="p" x="-100" y="8"><point/></object></objectgroup>
 <imagelayer name="bg"><image source="bg.png"/></imagelayer></map>)");
  std::string jsonChunk = R"({"x":-4,"y":-2,"width":2,"height":2,"data":[1,2,3,4]},{"x":2,"y":0,"width":2,"height":2,"data":[5,6,7,8]})";
  put("maps/inf.json", R"({"width":10,"height":10,"tilewidth":32,"tileheight":16,"orientation":"orthogonal","infinite":true,
    "tiledversion":"1.8.2","tilesets":[],"layers":[{"type":"tilelayer","name":"g","startx":-4,"starty":-2,"width":8,"height":4,
    "chunks":[)" + jsonChunk + R"(]},{"type":"objectgroup","name":"o","objects":[{"id":1,"name":"p","x":-100,"y":8,"point":true}]},
    {"type":"imagelayer","name":"bg","image":"bg.png"}]})");
  for (const char* path : {"maps/inf.tmx", "maps/inf.json"}) {
    SCOPED_TRACE(path);
    lines.clear();
    loadMap(path);
    const MapRecord& m = current();
    ASSERT_EQ(m.layers.size(), 3u);
    EXPECT_EQ(m.width, 8);  // columns -4 .. 3
    EXPECT_EQ(m.height, 4);  // rows -2 .. 1
    // The origin is the smallest chunk position negated: -4 gives 4 columns and -2 gives 2 rows.
    EXPECT_EQ(m.originX, 4);
    EXPECT_EQ(m.originY, 2);
    // Tiled's tile (x, y) is at (x + originX + 1, y + originY + 1), the 1 because cells count from
    // 1. So (2, 0) becomes (7, 3) and (3, 1) becomes (8, 4).
    const auto& w = m.layers[0]->world;
    EXPECT_EQ(w.at(1, 1), 1);  // Tiled's tile (-4, -2)
    EXPECT_EQ(w.at(2, 2), 4);
    EXPECT_EQ(w.at(7, 3), 5);  // Tiled's tile (2, 0)
    EXPECT_EQ(w.at(8, 4), 8);
    // Tiled's tile (0, 0) lies inside the grid but in neither chunk, so the gap reads as empty.
    EXPECT_EQ(w.at(5, 3), 0);
    const MapObject& p = *(*m.layers[1]->objects)[0];
    // The shift is the origin in pixels: 4 columns of 32 move x from -100 to 28, and 2 rows of 16
    // move y from 8 to 40.
    EXPECT_EQ(p.x, -100 + 4 * 32);
    EXPECT_EQ(p.y, 8 + 2 * 16);
    // The object layer declares no size and takes the grid's width.
    EXPECT_EQ(m.layers[1]->width, 8);
    EXPECT_EQ(m.layers[2]->image, "maps/bg.png");
    for (const auto& l : lines) EXPECT_EQ(l.find("dropped"), std::string::npos) << l;
  }
}
