// TMX maps and TSX tilesets read into the engine's records through loadMap, also beside the same map in
// JSON where both forms carry a piece.
#include "support/layer_data.hpp"
#include "tessel/fixture.hpp"

using namespace tessel;

namespace {

// The sheet has no firstgid, since that number belongs to the map that uses it. Tile 4 carries an
// escaped note and tile 7 has no properties at all, so tests can check both entity decoding and
// the record of a bare tile. The image name is relative to the TSX file.
const char* kTsx = R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="ext" tilewidth="32" tileheight="32" spacing="2" margin="1" tilecount="9" columns="3">
 <properties><property name="physicsSource" value="walls"/></properties>
 <image source="ext.png" width="100" height="100"/>
 <tile id="4"><properties><property name="solid" value="true"/><property name="note" value="a &lt;b&gt;"/></properties></tile>
 <tile id="7"/>
</tileset>)";

// Puts the tilesets before the layers in a 3 x 2 map, so a complete layer passed in needs six
// cells. The story property keeps its value as element text over two lines instead of in a value
// attribute, which makes the reader handle both forms.
std::string tmxMap(const std::string& tilesets, const std::string& layers) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="3" height="2" tilewidth="32" tileheight="32" infinite="0">
 <properties><property name="wrap" value="false"/><property name="story" type="string">line one
line two</property></properties>
)" + tilesets + layers + "</map>";
}

using FormatsTest = TesselTest;

}  // namespace

// One map mixes the storage forms: zlib data, one XML element per cell, a group, an external
// tileset and an embedded one. In the ground data 0x80000011 is the top flip bit plus 0x11, which
// is gid 17, and 21 is 17 + 4, local tile 4 of the external sheet.
TEST_F(FormatsTest, TmxMapReadsLayersObjectsAndExternalTilesets) {
  put("tilesets/ext.tsx", kTsx);
  put("maps/m.tmx", tmxMap(R"(<tileset firstgid="1" name="basic" tilewidth="32" tileheight="32">
  <image source="../tilesets/tiles.png" width="128" height="128"/></tileset>
 <tileset firstgid="17" source="../tilesets/ext.tsx"/>
)",
                           R"(<layer id="1" name="ground" width="3" height="2"><data encoding="base64" compression="zlib">)" +
                               layer_data::zlibBase64({1, 2, 3, 0x80000011u, 21, 0}) + R"(</data></layer>
 <group name="g"><layer name="xml" width="3" height="2"><data><tile gid="5"/><tile/><tile gid="6"/><tile/><tile/><tile gid="7"/></data></layer>
  <objectgroup name="things"><properties><property name="spriteLayer" value="true"/></properties>
   <object id="3" name="start" class="npc" x="10" y="20"><point/></object>
   <object id="4" name="area" type="monsterList" x="1.5" y="2" width="30" height="40"><properties><property name="x" value="&amp;lt;"/></properties><ellipse/></object>
   <object id="5" x="0" y="0"><polygon points="0,0 32,0 32,-16.5"/></object>
  </objectgroup></group>
 <imagelayer name="sky"><image source="sky.png"/></imagelayer>
)"));
  images.insert("tilesets/ext.png");
  loadMap("maps/m.tmx");
  const MapRecord& m = *state().map;
  // The group is no layer of its own. Its two children take its place in file order, giving
  // ground, xml, things and sky, and the indexes used below depend on that order.
  ASSERT_EQ(m.layers.size(), 4u) << (lines.empty() ? "" : lines[0]);
  EXPECT_EQ(m.properties->find("story")->isText("line one\nline two"), true);

  ASSERT_EQ(m.tilesets.size(), 2u);
  // The path is resolved against the map's directory: maps/ plus ../tilesets/tiles.png becomes
  // tilesets/tiles.png, with the parent step folded away.
  EXPECT_EQ(m.tilesets[0]->image, "tilesets/tiles.png");
  const MapTileset& ext = *m.tilesets[1];
  EXPECT_EQ(ext.firstgid, 17u);
  EXPECT_EQ(ext.name, "ext");
  EXPECT_EQ(ext.image, "tilesets/ext.png");  // beside the TSX file, not the map
  EXPECT_EQ(ext.spacing, 2);
  EXPECT_EQ(ext.margin, 1);
  EXPECT_TRUE(ext.properties->isText("physicsSource", "walls"));
  ASSERT_TRUE(ext.tileproperties);
  // Keys are local tile ids, not gids, so tile 4 is found at 4 although its gid in this map is 21.
  // Tile 7 has an entry too, with an empty table, because the file lists it.
  ASSERT_EQ(ext.tileproperties->size(), 2u);
  EXPECT_TRUE(ext.tileproperties->at(4)->values.isText("note", "a <b>"));
  EXPECT_TRUE(ext.tileproperties->at(7)->values.empty());

  const MapLayer& ground = *m.layers[0];
  // The grid is addressed as column, then row, both counted from 1, while the data runs row by
  // row. The fourth value is therefore read at (1, 2).
  EXPECT_EQ(ground.world.at(1, 1), 1);
  EXPECT_EQ(ground.world.at(3, 1), 3);
  EXPECT_EQ(ground.world.at(1, 2), 17);  // flag bit gone
  EXPECT_EQ(ground.world.at(2, 2), 21);
  const MapLayer& xmlLayer = *m.layers[1];
  EXPECT_EQ(xmlLayer.name, "xml");
  EXPECT_EQ(xmlLayer.world.at(1, 1), 5);
  EXPECT_EQ(xmlLayer.world.at(2, 1), 0);  // <tile/> is an empty cell, later gids keep their place
  EXPECT_EQ(xmlLayer.world.at(3, 2), 7);

  const MapLayer& things = *m.layers[2];
  EXPECT_EQ(things.width, 3);  // no size in the file: the map's
  EXPECT_EQ(things.height, 2);
  ASSERT_TRUE(things.objects);
  ASSERT_EQ(things.objects->size(), 3u);
  const MapObject& start = *(*things.objects)[0];
  // The kind of an object may stand in a class or a type attribute. This object uses class and the
  // next one type, and both end up in the same field.
  EXPECT_EQ(start.type, "npc");
  EXPECT_TRUE(start.point);
  EXPECT_EQ(start.width, 0);
  EXPECT_EQ(start.height, 0);
  const MapObject& area = *(*things.objects)[1];
  EXPECT_EQ(area.type, "monsterList");
  EXPECT_TRUE(area.ellipse);
  EXPECT_EQ(area.x, 1.5);
  // Entities are decoded exactly once: &amp;lt; becomes &lt; and stays so. A second pass would
  // turn it into a bare < and change the author's text.
  EXPECT_TRUE(area.properties->isText("x", "&lt;"));
  const MapObject& poly = *(*things.objects)[2];
  ASSERT_TRUE(poly.polygon);
  EXPECT_EQ(*poly.polygon, (std::vector<Point>{{0, 0}, {32, 0}, {32, -16.5}}));
  EXPECT_EQ(m.layers[3]->image, "maps/sky.png");  // beside the map
  // rfind with start position 0 can match at the beginning of the line and nowhere else, so this
  // rejects lines that start with ERROR but lets other output through.
  for (const auto& l : lines) EXPECT_EQ(l.rfind("ERROR", 0), std::string::npos) << l;
}

// Object and image layers hold no cells of their own: every query of them answers 0, until a cell
// of one is set, which the layer then keeps like a tile layer.
TEST_F(FormatsTest, ObjectAndImageLayersReadAsEmptyCellsUntilOneIsSet) {
  put("maps/m.tmx", tmxMap(R"(<tileset firstgid="1" name="basic" tilewidth="32" tileheight="32">
  <image source="../tilesets/tiles.png" width="128" height="128"/></tileset>
)",
                           R"(<layer name="ground" width="3" height="2"><data encoding="csv">1,2,3,4,5,6</data></layer>
 <objectgroup name="things"><object id="1" x="10" y="20"><point/></object></objectgroup>
 <imagelayer name="sky"><image source="sky.png"/></imagelayer>
)"));
  images.insert("tilesets/tiles.png");
  ASSERT_TRUE(loadMap("maps/m.tmx"));
  // Turns the query's variant answer into a plain number. An answer that is not an int becomes -1,
  // so it can't pass for the 0 of an empty cell.
  const auto tileAt = [](int layer, double x, double y) {
    TileQuery q;
    q.layer = layer;
    q.locX = x;
    q.locY = y;
    const auto r = getTileAt(q);
    return std::holds_alternative<int>(r) ? std::get<int>(r) : -1;
  };
  // Layers are numbered from 1 here, so 2 is the object layer and 3 the image layer, whereas the
  // layers vector is indexed from 0.
  for (int layer : {2, 3}) {
    SCOPED_TRACE(layer);
    EXPECT_TRUE(state().map->layer(layer)->world.empty());
    // The points go beyond the 3 x 2 map on purpose: rows 0 and 3 and columns -1 and 4.5 lie
    // outside it, and they must answer 0 just like the cells inside.
    for (double y : {0.0, 1.0, 2.0, 3.0})
      for (double x : {-1.0, 1.0, 2.0, 3.0, 4.5}) EXPECT_EQ(tileAt(layer, x, y), 0) << x << "," << y;
  }
  // A control on the tile layer: row 2, column 2 is the fifth csv value. Without it, a query that
  // answered 0 everywhere would pass the loop above.
  EXPECT_EQ(tileAt(1, 2, 2), 5);
  GotoOptions o;
  o.locX = 2;
  o.locY = 1;
  o.blockScale = 32;
  gotoView(o);
  UpdateTileInput in;
  in.locX = 3;
  in.locY = 2;
  in.tile = 4;
  in.layer = 2;
  updateTile(in);
  // The first write gives the layer a grid, and the cells nobody wrote must still read 0. The
  // image layer was not written to, so it must remain without cells.
  EXPECT_EQ(tileAt(2, 3, 2), 4);
  EXPECT_EQ(tileAt(2, 2, 2), 0);
  EXPECT_EQ(tileAt(2, 1, 1), 0);
  EXPECT_TRUE(state().map->layer(3)->world.empty());
  // The noise fill writes every cell of layer 1, an object layer here.
  put("maps/o.tmx", tmxMap(R"(<tileset firstgid="1" name="basic" tilewidth="32" tileheight="32">
  <image source="../tilesets/tiles.png" width="128" height="128"/></tileset>
)",
                           R"(<objectgroup name="things"/>
 <layer name="ground" width="3" height="2"><data encoding="csv">1,2,3,4,5,6</data></layer>
)"));
  cleanup();
  ASSERT_TRUE(loadMap("maps/o.tmx"));
  gotoView(o);
  perlinToLayer();
  for (double y : {1.0, 2.0})
    for (double x : {1.0, 2.0, 3.0}) EXPECT_NE(tileAt(1, x, y), 0) << x << "," << y;
}

// Builds the embedded tileset by editing the TSX text, so that both maps describe the same sheet
// and any difference in the records comes from the way it was read.
TEST_F(FormatsTest, ExternalAndEmbeddedTilesetsGiveTheSameRecord) {
  put("tilesets/ext.tsx", kTsx);
  std::string embedded(kTsx);
  // Cuts off the XML declaration, which may stand only at the very start of a document and would
  // be malformed inside the map element.
  embedded = embedded.substr(embedded.find("<tileset"));
  // The first " name=" in the text belongs to the tileset tag itself, ahead of the property names,
  // so firstgid lands on the right element.
  embedded.insert(embedded.find(" name="), " firstgid=\"1\"");
  // An embedded image path counts from the map's directory, not the TSX file's. From maps/, the
  // sheet beside the TSX is ../tilesets/ext.png. The 7 is the length of ext.png.
  embedded.replace(embedded.find("ext.png"), 7, "../tilesets/ext.png");
  std::string layer = R"(<layer name="l" width="3" height="2"><data encoding="csv">1,2,3,4,5,6</data></layer>)";
  put("maps/a.tmx", tmxMap("<tileset firstgid=\"1\" source=\"../tilesets/ext.tsx\"/>", layer));
  put("maps/b.tmx", tmxMap(embedded, layer));
  loadMap("maps/a.tmx");
  // Keeps hold of the first map's record, since the next load makes state().map stand for the
  // second map.
  auto a = state().map;
  loadMap("maps/b.tmx");
  auto b = state().map;
  ASSERT_EQ(a->tilesets.size(), 1u);
  ASSERT_EQ(b->tilesets.size(), 1u);
  const MapTileset& s = *a->tilesets[0];
  const MapTileset& t = *b->tilesets[0];
  EXPECT_EQ(s.name, t.name);
  EXPECT_EQ(s.image, t.image);
  EXPECT_EQ(s.image, "tilesets/ext.png");
  EXPECT_EQ(s.imagewidth, t.imagewidth);
  EXPECT_EQ(s.tilewidth, t.tilewidth);
  EXPECT_EQ(s.spacing, t.spacing);
  EXPECT_EQ(s.margin, t.margin);
  // Both sides are dereferenced, so the contents are compared. The two loads build separate
  // tables, and comparing the pointers would say nothing about what was read.
  EXPECT_EQ(*s.properties, *t.properties);
  ASSERT_TRUE(s.tileproperties && t.tileproperties);
  EXPECT_EQ(s.tileproperties->at(4)->values, t.tileproperties->at(4)->values);
}

// Each case has one broken piece and names the exact line it must print. The map must still load
// with its one layer, whose grid keeps the map's width even when the cell data could not be used.
TEST_F(FormatsTest, BadPiecesGiveALineAndTheLoadGoesOn) {
  struct Case {
    const char* what;
    std::string tilesets, layers, line;
  } cases[] = {
      {"zlib data of the wrong size", "",
       R"(<layer name="g" width="3" height="2"><data encoding="base64" compression="zlib">)" + layer_data::zlibBase64({1, 2, 3}) +
           "</data></layer>",
       "ERROR: layer 1 (g): zlib data decodes to 12 bytes, not 6 x 4 = 24 bytes"},
      {"unknown compression", "",
       R"(<layer name="g" width="3" height="2"><data encoding="base64" compression="lzma">AAAA</data></layer>)",
       "ERROR: layer 1 (g): unknown data compression \"lzma\""},
      {"csv word", "", R"(<layer name="g" width="3" height="2"><data encoding="csv">1,x</data></layer>)",
       "ERROR: layer 1 (g): csv value \"x\" is not a tile number"},
      {"missing TSX", R"(<tileset firstgid="1" source="gone.tsx"/>)",
       R"(<layer name="g" width="3" height="2"><data encoding="csv">1,1,1,1,1,1</data></layer>)",
       "ERROR: cannot open maps/gone.tsx"},
      {"malformed TSX", R"(<tileset firstgid="1" source="bad.tsx"/>)",
       R"(<layer name="g" width="3" height="2"><data encoding="csv">1,1,1,1,1,1</data></layer>)",
       "ERROR: maps/bad.tsx: XmlParser: unclosed tileset"},
  };
  // Written once, before the loop, as just the last case refers to it. The tag is opened and not
  // closed, so the file can be opened but not parsed, unlike the missing TSX.
  put("maps/bad.tsx", "<tileset name=\"x\">");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases use the path maps/x.tmx, so the stored maps are dropped first and the count of one
    // loaded map below speaks for this case alone. The printed lines are cleared too, or an
    // earlier case's line could satisfy the check.
    state().mapStorage.clear();
    lines.clear();
    put("maps/x.tmx", tmxMap(c.tilesets, c.layers));
    loadMap("maps/x.tmx");
    EXPECT_TRUE(printed(c.line)) << (lines.empty() ? "" : lines[0]);
    ASSERT_EQ(state().map->layers.size(), 1u);
    EXPECT_EQ(getLoadedMaps().size(), 1u);
    const MapLayer& l = *state().map->layers[0];
    EXPECT_FALSE(l.properties->has("objectLayer"));  // still a tile layer
    EXPECT_EQ(l.world.width, 3);
  }
}

// Inputs the fuzzers found.
TEST_F(FormatsTest, FuzzFindingsLoadSafely) {
  // A legacy map walked by the current-Tiled check: its arrays were read after they were gone.
  put("maps/legacy.json", R"({"width":2,"height":2,"tilewidth":32,"tileheight":32,"orientation":"orthogonal",
    "properties":{"wrap":"true"},"tilesets":[{"firstgid":1,"name":"b","image":"tiles.png","imagewidth":64,
    "imageheight":64,"tilewidth":32,"tileheight":32,"spacing":0,"margin":0,"tileproperties":{"0":{"solid":"true"}}}],
    "layers":[{"width":2,"height":2,"data":[1,2,3,4],"properties":{"level":"1"}},
              {"width":2,"height":2,"objects":[{"name":"startPos","type":"","x":1,"y":1,"width":0,"height":0}]}]})");
  // This form has plain objects for properties, tile properties keyed by id on the tileset, and
  // layers without a type field. Both layers must come through: one with data, one with objects.
  loadMap("maps/legacy.json");
  EXPECT_EQ(state().map->layers.size(), 2u);

  // A tile id far beyond any whole number the engine keeps.
  lines.clear();
  // The id is about 3.3e21, above even the unsigned 64-bit limit of about 1.8e19. The sound tile
  // after it shows that the bad one is skipped by itself: one entry remains, for tile 1.
  put("maps/id.tmx", tmxMap(R"(<tileset firstgid="1" name="t" tilewidth="32" tileheight="32"><image source="tiles.png" width="64" height="64"/>
    <tile id="3333333333333333333330"/><tile id="1"/></tileset>)",
                            R"(<layer name="a" width="3" height="2"><data encoding="csv">1,2,3,4,1,1</data></layer>)"));
  loadMap("maps/id.tmx");
  EXPECT_TRUE(printed("WARNING(loadMap): tileset t has a tile with a bad id; it is skipped."));
  ASSERT_EQ(state().map->tilesets.size(), 1u);
  EXPECT_EQ(state().map->tilesets[0]->tileproperties->size(), 1u);

  // A TMX map of width 0 reached the grid builder and divided by it.
  struct Case {
    const char* what;
    // Raw attribute text, spliced into the map tag as it stands, so a case can hold a size that is
    // no valid whole number.
    const char* size;
  } sizes[] = {{"zero width", R"(width="0" height="2")"},
               {"negative height", R"(width="2" height="-1")"},
               {"fractional width", R"(width="2.5" height="2")"},
               {"absurd width", R"(width="99999999" height="2")"}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.what);
    state().mapStorage.clear();
    lines.clear();
    // Builds the tag by hand because tmxMap fixes the size at 3 x 2. The layer is a sound 2 x 2
    // with four values, which leaves the map's own size as the reason for refusal.
    put("maps/z.tmx", std::string("<map ") + c.size +
                          R"( tilewidth="32" tileheight="32"><layer name="a" width="2" height="2"><data encoding="csv">1,2,3,4</data></layer></map>)");
    loadMap("maps/z.tmx");
    EXPECT_TRUE(printedPrefix("ERROR: maps/z.tmx is not a valid map: its size")) << (lines.empty() ? "" : lines[0]);
    // A refused map is not listed as loaded, yet state().map can still be dereferenced and has no
    // layers. Compare the bad pieces above, where the map itself stays loaded.
    EXPECT_TRUE(getLoadedMaps().empty());
    EXPECT_TRUE(state().map->layers.empty());
  }
}

// Both files are put under Documents and nowhere else in this test, so reading the name ext shows
// that the TSX was looked up in the directory given for the map. The image path is recorded
// without that directory's name.
TEST_F(FormatsTest, TsxFilesComeFromTheMapsOwnDirectory) {
  put("tilesets/ext.tsx", kTsx, "Documents");
  put("maps/d.tmx",
      tmxMap(R"(<tileset firstgid="1" source="../tilesets/ext.tsx"/>)",
             R"(<layer name="l" width="3" height="2"><data encoding="csv">1,2,3,4,5,6</data></layer>)"),
      "Documents");
  loadMap("maps/d.tmx", "Documents");
  ASSERT_EQ(state().map->tilesets.size(), 1u);
  EXPECT_EQ(state().map->tilesets[0]->name, "ext");
  EXPECT_EQ(state().map->tilesets[0]->image, "tilesets/ext.png");
}

// A class property is kept as one JSON text, whichever format it came from. Declared types decide
// the form: int 3, float 0.5 and bool true stay unquoted, values without a type are quoted, and
// the nested class becomes a nested object. Members keep their file order.
TEST_F(FormatsTest, ClassPropertiesReadAlikeFromTmxAndJson) {
  put("maps/c.tmx", tmxMap("", R"(<layer name="l" width="3" height="2">
  <properties><property name="stats" type="class" propertytype="Stats"><properties>
   <property name="hp" type="int" value="3"/><property name="rate" type="float" value="0.5"/>
   <property name="alive" type="bool" value="true"/><property name="name" value="a &quot;b&quot;"/>
   <property name="inner" type="class"><properties><property name="k" value="v"/></properties></property>
  </properties></property></properties>
  <data encoding="csv">1,2,3,4,5,6</data></layer>)"));
  put("maps/c.json", R"({"width":3,"height":2,"tilewidth":32,"tileheight":32,"orientation":"orthogonal",
    "tilesets":[],"layers":[{"type":"tilelayer","name":"l","width":3,"height":2,"data":[1,2,3,4,5,6],
    "properties":[{"name":"stats","type":"class","propertytype":"Stats",
      "value":{"hp":3,"rate":0.5,"alive":true,"name":"a \"b\"","inner":{"k":"v"}}}]}]})");
  loadMap("maps/c.tmx");
  const PropValue* a = state().map->layers.at(0)->properties->find("stats");
  ASSERT_TRUE(a && a->text());
  EXPECT_EQ(*a->text(), R"({"hp":3,"rate":0.5,"alive":true,"name":"a \"b\"","inner":{"k":"v"}})");
  // Copied out because the pointer leads into the first map's record, and the next load puts
  // another map in its place.
  std::string fromTmx = *a->text();
  loadMap("maps/c.json");
  const PropValue* b = state().map->layers.at(0)->properties->find("stats");
  ASSERT_TRUE(b && b->text());
  EXPECT_EQ(*b->text(), fromTmx);
}

TEST_F(FormatsTest, TemplatesFillTheirObjectsInTmxAndJson) {
  put("tilesets/ext.tsx", kTsx);
  // The template numbers its tiles by its own tileset, which starts at 1. Its gid 2147483653 is
  // 0x80000000 + 5, so local tile 4. In the map the same sheet starts at 17, so the object must
  // get 17 + 4 = 21 with the flip bit put back. The source path counts from maps/tpl, hence the
  // two parent steps.
  put("maps/tpl/box.tx", R"(<?xml version="1.0" encoding="UTF-8"?>
<template><tileset firstgid="1" source="../../tilesets/ext.tsx"/>
 <object name="box" type="crate" gid="2147483653" width="32" height="32">
  <properties><property name="solid" value="true"/><property name="hp" type="int" value="3"/></properties>
 </object></template>)");
  const std::string layer = R"(<layer name="l" width="3" height="2"><data encoding="csv">1,1,1,1,1,1</data></layer>)";
  // The three objects cover a template used as it is, one with its own name, width and hp, and one
  // whose file does not exist. The JSON map below has the same content, so a single set of
  // expectations serves both.
  put("maps/t.tmx", tmxMap(R"(<tileset firstgid="1" name="basic" tilewidth="32" tileheight="32"><image source="tiles.png" width="64" height="64"/></tileset>
 <tileset firstgid="17" source="../tilesets/ext.tsx"/>)",
                           layer + R"(<objectgroup name="o">
   <object id="1" template="tpl/box.tx" x="10" y="20"/>
   <object id="2" template="tpl/box.tx" name="big" x="1" y="2" width="64"><properties><property name="hp" value="9"/></properties></object>
   <object id="3" template="tpl/missing.tx" x="5" y="5"/>
  </objectgroup>)"));
  put("maps/t.json", R"({"width":3,"height":2,"tilewidth":32,"tileheight":32,"orientation":"orthogonal",
    "tilesets":[{"firstgid":1,"name":"basic","image":"tiles.png","imagewidth":64,"imageheight":64,"tilewidth":32,"tileheight":32},
                {"firstgid":17,"source":"../tilesets/ext.tsx"}],
    "layers":[{"type":"tilelayer","name":"l","width":3,"height":2,"data":[1,1,1,1,1,1]},
      {"type":"objectgroup","name":"o","objects":[{"id":1,"template":"tpl/box.tx","x":10,"y":20},
        {"id":2,"template":"tpl/box.tx","name":"big","x":1,"y":2,"width":64,"properties":[{"name":"hp","type":"string","value":"9"}]},
        {"id":3,"template":"tpl/missing.tx","x":5,"y":5}]}]})");
  for (const char* path : {"maps/t.tmx", "maps/t.json"}) {
    SCOPED_TRACE(path);
    // Both maps must report the missing template themselves; a line left over from the TMX load
    // would hide a silent JSON load.
    lines.clear();
    loadMap(path);
    ASSERT_EQ(state().map->layers.size(), 2u);
    const auto& objs = *state().map->layers[1]->objects;
    ASSERT_EQ(objs.size(), 3u);
    const MapObject& a = *objs[0];
    EXPECT_EQ(a.name, "box");
    EXPECT_EQ(a.type, "crate");
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.width, 32);
    EXPECT_EQ(a.gid, 0x80000000u | 21u);  // local tile 4 of "ext", flip kept
    EXPECT_TRUE(a.properties->isText("solid", "true"));
    const MapObject& b = *objs[1];
    EXPECT_EQ(b.name, "big");
    EXPECT_EQ(b.width, 64);
    // Fields are filled one by one: the object's own width 64 wins, while the height it does not
    // give comes from the template.
    EXPECT_EQ(b.height, 32);
    // Properties merge by name. The object's hp 9 replaces the template's 3, and solid, which the
    // object does not mention, is still inherited.
    EXPECT_TRUE(b.properties->isText("hp", "9"));
    EXPECT_TRUE(b.properties->isText("solid", "true"));
    EXPECT_TRUE(printed("ERROR: cannot open maps/tpl/missing.tx"));
    // An object whose template can't be opened is kept with the values it gives itself, so the
    // list still has three entries and the later indexes hold.
    EXPECT_EQ(objs[2]->x, 5);
  }
}
