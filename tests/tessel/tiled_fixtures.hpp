// Small maps of our own in the file forms current Tiled writes (infinite maps, image layers in a
// subfolder, external .tsj tilesets, .tmj maps, .tj and .json templates, a tileset declaring the
// wrong image size), written into a folder so that Tiled's own tools can read and draw them.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tiled_fixtures {

namespace fs = std::filesystem;

struct Case {
  std::string what;
  std::string map;         // relative to the folder
  bool pixels = true;      // compared with tmxrasterizer's picture
  double locX = 10, locY = 8;
  std::string rasterArgs;  // layers Tiled draws and the view does not
  bool detach = false;     // Tiled's reading shown by an export with its templates detached
};

inline std::string csv(int w, int h, int shift) {
  std::string out;
  for (int i = 0; i < w * h; ++i) {
    if (i) out += ',';
    out += std::to_string(1 + (i % w + i / w + shift) % 16);
  }
  return out;
}

inline void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

inline std::string tmxHead(int w, int h, bool infinite = false) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width=")" +
         std::to_string(w) + R"(" height=")" + std::to_string(h) + R"(" tilewidth="32" tileheight="32" infinite=")" +
         (infinite ? "1" : "0") + R"(" nextlayerid="4" nextobjectid="3">
)";
}

// Writes every fixture under `dir` (with a copy of the 128 x 128 sheet `tiles`) and lists them.
inline std::vector<Case> write(const fs::path& dir, const fs::path& tiles) {
  fs::create_directories(dir);
  fs::copy_file(tiles, dir / "tiles.png", fs::copy_options::overwrite_existing);
  put(dir / "tilesets/tiles.tsj",
      R"({"type":"tileset","version":"1.8","tiledversion":"1.8.2","name":"tiles","tilewidth":32,"tileheight":32,)"
      R"("tilecount":16,"columns":4,"image":"../tiles.png","imagewidth":128,"imageheight":128,"margin":0,"spacing":0,)"
      R"("tiles":[{"id":3,"properties":[{"name":"solid","type":"bool","value":true}]}]})");
  put(dir / "tilesets/other.tsj",
      R"({"type":"tileset","version":"1.8","tiledversion":"1.8.2","name":"other","tilewidth":32,"tileheight":32,)"
      R"("tilecount":16,"columns":4,"image":"../tiles.png","imagewidth":128,"imageheight":128,"margin":0,"spacing":0})");
  const std::string embedded =
      R"( <tileset firstgid="1" name="tiles" tilewidth="32" tileheight="32" tilecount="16" columns="4"><image source="tiles.png" width="128" height="128"/></tileset>
)";

  // Chunks on both sides of Tiled's origin; an object and an image layer placed against that origin.
  std::string chunks;
  int k = 0;
  for (auto [cx, cy] : std::vector<std::pair<int, int>>{{-16, -16}, {0, -16}, {16, -16}, {-16, 0}, {0, 0}})
    chunks += R"(<chunk x=")" + std::to_string(cx) + R"(" y=")" + std::to_string(cy) + R"(" width="16" height="16">)" +
              csv(16, 16, 5 * k++) + "</chunk>\n";
  put(dir / "inf.tmx", tmxHead(30, 20, true) + embedded + R"( <layer id="1" name="g" width="30" height="20"><data encoding="csv">)" +
                           chunks + R"(</data></layer>
 <objectgroup id="2" name="o"><object id="1" name="box" x="-40" y="-70" width="20" height="10"/></objectgroup>
 <imagelayer id="3" name="bg"><image source="tiles.png" width="128" height="128"/></imagelayer>
</map>
)");

  // A map in a subfolder: its .tsj tileset and its background are named relative to it.
  put(dir / "maps/sub/bg.tmx", tmxHead(20, 15) + R"( <tileset firstgid="1" source="../../tilesets/tiles.tsj"/>
 <layer id="1" name="g" width="20" height="15"><data encoding="csv">)" + csv(20, 15, 0) + R"(</data></layer>
 <imagelayer id="2" name="bg"><image source="../../tiles.png" width="128" height="128"/></imagelayer>
</map>
)");

  // The sheet is 128 x 128; the tileset says 64 x 256.
  put(dir / "declared.tmx", tmxHead(20, 15) +
                                R"( <tileset firstgid="1" name="tiles" tilewidth="32" tileheight="32" tilecount="16" columns="2"><image source="tiles.png" width="64" height="256"/></tileset>
 <layer id="1" name="g" width="20" height="15"><data encoding="csv">)" +
                                csv(20, 15, 3) + R"(</data></layer>
</map>
)");

  // A .tmj map with an external tileset, an image layer and no map properties.
  std::string data = csv(20, 15, 7);
  put(dir / "plain.tmj",
      R"({"type":"map","version":"1.8","tiledversion":"1.8.2","orientation":"orthogonal","renderorder":"right-down",)"
      R"("infinite":false,"width":20,"height":15,"tilewidth":32,"tileheight":32,"nextlayerid":3,"nextobjectid":1,)"
      R"("tilesets":[{"firstgid":1,"source":"tilesets/tiles.tsj"}],"layers":[)"
      R"({"id":1,"name":"g","type":"tilelayer","x":0,"y":0,"width":20,"height":15,"opacity":1,"visible":true,"data":[)" +
          data + R"(]},{"id":2,"name":"bg","type":"imagelayer","x":0,"y":0,"opacity":1,"visible":true,"image":"tiles.png"}]})");

  // A map as Tiled 1.8 writes it with an embedded tileset and no typed property but an object's:
  // its sheet lies beside the map's folder, not in the resource root.
  put(dir / "maps/emb/current.json",
      R"({"type":"map","version":"1.8","tiledversion":"1.8.2","orientation":"orthogonal","renderorder":"right-down",)"
      R"("infinite":false,"width":20,"height":15,"tilewidth":32,"tileheight":32,"nextlayerid":3,"nextobjectid":2,)"
      R"("tilesets":[{"firstgid":1,"name":"tiles","tilewidth":32,"tileheight":32,"tilecount":16,"columns":4,)"
      R"("image":"../../tiles.png","imagewidth":128,"imageheight":128,"margin":0,"spacing":0}],"layers":[)"
      R"({"id":1,"name":"g","type":"tilelayer","x":0,"y":0,"width":20,"height":15,"opacity":1,"visible":true,"data":[)" +
          csv(20, 15, 11) +
          R"(]},{"id":2,"name":"o","type":"objectgroup","draworder":"topdown","x":0,"y":0,"opacity":1,"visible":true,)"
          R"("objects":[{"id":1,"name":"door","type":"","x":32,"y":32,"width":32,"height":32,"rotation":0,"visible":true,)"
          R"("properties":[{"name":"changeMap","type":"string","value":"kingdom"}]}]}]})");

  // JSON templates whose tile comes from a tileset the map does not list.
  put(dir / "templates/crate.tj",
      R"({"type":"template","tileset":{"firstgid":1,"source":"../tilesets/other.tsj"},)"
      R"("object":{"name":"crate","type":"box","gid":6,"width":32,"height":32,"properties":[{"name":"hp","type":"int","value":4}]}})");
  put(dir / "tpl.tmx", tmxHead(20, 15) + R"( <tileset firstgid="1" source="tilesets/tiles.tsj"/>
 <layer id="1" name="g" width="20" height="15"><data encoding="csv">)" + csv(20, 15, 0) + R"(</data></layer>
 <objectgroup id="2" name="o"><object id="1" template="templates/crate.tj" x="64" y="96"/>
  <object id="2" template="templates/crate.tj" name="c2" x="128" y="96"><properties><property name="hp" type="int" value="9"/></properties></object></objectgroup>
</map>
)");

  // A template saved as .json whose tileset the map lacks, beside a map tileset that declares a
  // quarter of its image: the template's tiles are numbered after the image's 16 tiles, not 4.
  put(dir / "templates/barrel.json",
      R"({"type":"template","tileset":{"firstgid":1,"source":"../tilesets/other.tsj"},)"
      R"("object":{"name":"barrel","type":"box","gid":3,"width":32,"height":32}})");
  put(dir / "tplsize.tmx", tmxHead(20, 15) +
                               R"( <tileset firstgid="1" name="tiles" tilewidth="32" tileheight="32" tilecount="4" columns="2"><image source="tiles.png" width="64" height="64"/></tileset>
 <layer id="1" name="g" width="20" height="15"><data encoding="csv">)" +
                               csv(20, 15, 5) + R"(</data></layer>
 <objectgroup id="2" name="o"><object id="1" template="templates/barrel.json" x="64" y="96"/></objectgroup>
</map>
)");

  return {
      {"infinite map", "inf.tmx", true, 24, 16, "--hide-layer o", false},
      {"map in a subfolder with a .tsj tileset and a background", "maps/sub/bg.tmx", true, 8, 6, "", false},
      {"tileset declaring another image size", "declared.tmx", true, 10, 8, "", false},
      {".tmj map with an external tileset", "plain.tmj", true, 10, 8, "", false},
      {"current JSON with an embedded tileset beside its folder", "maps/emb/current.json", true, 10, 8, "--hide-layer o",
       false},
      {"templates bringing in their tileset", "tpl.tmx", false, 10, 8, "", true},
      {".json template bringing in a tileset after one declaring a smaller image", "tplsize.tmx", true, 10, 8,
       "--hide-layer o", true},
  };
}

}  // namespace tiled_fixtures
