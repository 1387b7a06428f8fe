// Maps in the JSON form current Tiled writes, read into the engine's records through loadMap.
#include "support/layer_data.hpp"
#include "tessel/fixture.hpp"

using namespace tessel;

namespace {

using FormatsTest = TesselTest;

}  // namespace

TEST_F(FormatsTest, CurrentTiledJsonReadsTypedPropertiesTilesAndEncodedData) {
  put("tilesets/ext.tsj", R"({"name":"ext","image":"ext.png","imagewidth":100,"imageheight":100,
    "tilewidth":32,"tileheight":32,"spacing":2,"margin":1,"tilecount":9,"columns":3,
    "tiles":[{"id":4,"properties":[{"name":"solid","type":"bool","value":true}]}]})");
  // The six gids fill two rows of three: 1, 2 with a flip bit, 3, then 17, 21, 0. With the second
  // tileset starting at 17, gid 21 is its tile 4, the one marked solid.
  put("maps/j.json", R"({"width":3,"height":2,"tilewidth":32,"tileheight":32,"orientation":"orthogonal",
    "tiledversion":"1.8.2","type":"map",
    "properties":[{"name":"flag","type":"bool","value":false},{"name":"n","type":"int","value":3},
                  {"name":"f","type":"float","value":0.25},{"name":"c","type":"color","value":"#ff00ff00"},
                  {"name":"o","type":"object","value":12}],
    "tilesets":[{"firstgid":1,"name":"basic","image":"../tilesets/tiles.png","imagewidth":128,"imageheight":128,
                 "tilewidth":32,"tileheight":32,"spacing":0,"margin":0,
                 "tiles":[{"id":0,"properties":[{"name":"animFrames","type":"string","value":"[1,2]"}]},{"id":3}]},
                {"firstgid":17,"source":"../tilesets/ext.tsj"}],
    "layers":[{"type":"tilelayer","name":"g","width":3,"height":2,"encoding":"base64","compression":"zlib",
               "data":")" + layer_data::zlibBase64({1, 0x40000002u, 3, 17, 21, 0}) + R"("},
              {"type":"group","name":"grp","layers":[
                {"type":"objectgroup","name":"o","objects":[{"id":1,"name":"p","class":"npc","x":4,"y":5,"point":true}]}]}]})");
  loadMap("maps/j.json");
  const MapRecord& m = *state().map;
  // The group itself yields no layer: its object layer is lifted out beside the tile layer, which
  // makes two.
  ASSERT_EQ(m.layers.size(), 2u) << (lines.empty() ? "" : lines[0]);
  const PropertyTable& p = *m.properties;
  // Typed values are kept as text whatever their JSON type, so false becomes "false" and 0.25
  // becomes "0.25".
  EXPECT_TRUE(p.isText("flag", "false"));
  EXPECT_TRUE(p.isText("n", "3"));
  EXPECT_TRUE(p.isText("f", "0.25"));
  EXPECT_TRUE(p.isText("c", "#ff00ff00"));
  EXPECT_TRUE(p.isText("o", "12"));
  ASSERT_EQ(m.tilesets.size(), 2u);
  // Read from maps/, "../tilesets/tiles.png" folds to this path; the external image below is found
  // from its own tileset's folder.
  EXPECT_EQ(m.tilesets[0]->image, "tilesets/tiles.png");
  ASSERT_TRUE(m.tilesets[0]->tileproperties);
  // Tile 3 carries no properties but still gets an entry.
  EXPECT_EQ(m.tilesets[0]->tileproperties->size(), 2u);
  EXPECT_NE(m.tilesets[0]->tileproperties->at(0)->values.find("animFrames"), nullptr);
  EXPECT_EQ(m.tilesets[1]->image, "tilesets/ext.png");
  EXPECT_TRUE(m.tilesets[1]->tileproperties->at(4)->values.isText("solid", "true"));
  // Columns and rows count from 1, and the flip bit 0x40000000 is gone from the grid.
  EXPECT_EQ(m.layers[0]->world.at(2, 1), 2);
  EXPECT_EQ(m.layers[0]->world.at(1, 2), 17);
  ASSERT_TRUE(m.layers[1]->objects);
  EXPECT_EQ((*m.layers[1]->objects)[0]->type, "npc");
  // The object layer names no width, so it takes the map's 3.
  EXPECT_EQ(m.layers[1]->width, 3);
}
