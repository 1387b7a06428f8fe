// A structured 1024 x 1024 map of three tile layers and an object layer (regions of ground, walls,
// roofs; optionally a lamp tile every 16 tiles), written in the legacy JSON form or in the form
// current Tiled writes (typed property lists, a tile list in the tileset); and a TMX map of three
// tile layers of scattered gids and an object layer, its data in csv or in base64 + zlib.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/support/layer_data.hpp"

namespace bench {

// Builds map files whose contents depend only on the arguments, so repeated runs load the same
// cells. The JSON writer takes each gid from a pure function of layer and position, while the TMX
// writer takes them from a generator with a fixed seed, so its csv and zlib files of one side hold
// the same grids. Both writers build the whole text in memory and then write it under dir/maps,
// replacing a file of the same name.
enum class MapForm { Legacy, Tiled };

// Ground is made of 16-tile squares of gids 1 to 4 with 5 sprinkled in: (16, 0) gives 112 % 29 =
// 25, so not 5 but 1 + 1 = 2. Walls are lines of 9 every 32 tiles, and roofs fill every third
// diagonal of 64-tile blocks with 13 to 16. 0 is an empty cell.
inline std::uint32_t structuredGid(int layer, int x, int y, bool lamps) {
  switch (layer) {
    case 0: return (x * 7 + y * 13) % 29 == 0 ? 5 : 1 + ((x / 16 + y / 16) % 4);
    case 1:
      // Gid 6 less the firstgid of 1 is tile id 5, the one the tileset gives the light properties.
      // The offset of 8 keeps lamps off the wall lines, which lie on multiples of 32.
      if (lamps && x % 16 == 8 && y % 16 == 8) return 6;
      return x % 32 == 0 || y % 32 == 0 ? 9 : 0;
    default: return (x / 64 + y / 64) % 3 == 0 ? 13 + static_cast<std::uint32_t>(x % 4) : 0;
  }
}

// Writes dir/maps/<name>.json of side x side tiles.
inline void writeStructuredMap(const std::filesystem::path& dir, const std::string& name, int side, MapForm form,
                               bool lamps) {
  std::filesystem::create_directories(dir / "maps");
  const bool tiled = form == MapForm::Tiled;
  const std::string S = std::to_string(side);
  // Tiled form is a list of typed entries, legacy form an object keyed by name. This and props
  // must follow the same flag, or the brackets would not match the entries. Values are strings in
  // both forms, even "1" and "true".
  auto prop = [&](const std::string& k, const std::string& v) {
    return tiled ? "{\"name\":\"" + k + "\",\"type\":\"string\",\"value\":\"" + v + "\"}"
                 : "\"" + k + "\":\"" + v + "\"";
  };
  auto props = [&](const std::string& inner) { return tiled ? "[" + inner + "]" : "{" + inner + "}"; };
  const std::string lamp = prop("lightSource", "[255,220,180]") + "," + prop("lightFalloff", "[25,25,25]") + "," +
                           prop("lightRange", "[5,5,5]");
  std::string text;
  // Room for three layers at three characters a cell, as in "13,"; one-digit gids take two, so the
  // text should not have to grow while the cells are added.
  text.reserve(static_cast<std::size_t>(side) * side * 3 * 3 + 4096);
  text += "{\"width\":" + S + ",\"height\":" + S + ",\"tilewidth\":32,\"tileheight\":32,";
  text += "\"orientation\":\"orthogonal\",\"renderorder\":\"right-down\",";
  if (tiled)
    text += "\"type\":\"map\",\"version\":\"1.10\",\"tiledversion\":\"1.10.2\",\"infinite\":false,"
            "\"compressionlevel\":-1,\"nextlayerid\":5,\"nextobjectid\":1,";
  else
    text += "\"properties\":{},";
  text += "\"tilesets\":[{\"firstgid\":1,\"name\":\"basic\",\"image\":\"\",\"imagewidth\":128,"
          "\"imageheight\":128,\"tilewidth\":32,\"tileheight\":32,\"spacing\":0,\"margin\":0";
  // The lamp tile is declared whether or not lamps is set; without it no cell has gid 6, so the
  // declaration goes unused by the grids.
  if (tiled)
    text += ",\"columns\":4,\"tilecount\":16,\"tiles\":[{\"id\":5,\"properties\":[" + lamp + "]}]}],";
  else
    text += ",\"tileproperties\":{\"5\":{" + lamp + "}}}],";
  text += "\"layers\":[";
  const char* names[3] = {"ground", "walls", "roofs"};
  for (int l = 0; l < 3; ++l) {
    if (l) text += ",";
    text += "{";
    if (tiled) text += "\"id\":" + std::to_string(l + 1) + ",";
    text += "\"name\":\"" + std::string(names[l]) + "\",\"type\":\"tilelayer\",\"width\":" + S + ",\"height\":" + S +
            ",\"x\":0,\"y\":0,\"opacity\":1,\"visible\":true,";
    std::string p = prop("level", "1");
    // Only the ground layer is marked as the sprite layer.
    if (l == 0) p += ',' + prop("spriteLayer", "true");
    text += "\"properties\":" + props(p) + ",\"data\":[";
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // The comma goes before each cell but the first, as JSON allows none after the last.
        if (x || y) text += ',';
        text += std::to_string(structuredGid(l, x, y, lamps));
      }
    text += "]}";
  }
  text += ",{";
  if (tiled) text += "\"id\":4,\"draworder\":\"topdown\",";
  text += "\"name\":\"objects\",\"type\":\"objectgroup\",\"x\":0,\"y\":0,\"opacity\":1,\"visible\":true,\"objects\":[]}]}";
  // The temporary stream is closed at the end of this statement, so the file can be read as soon
  // as the function returns.
  std::ofstream(dir / "maps" / (name + ".json"), std::ios::binary) << text;
}

// The gids of the TMX map's layers: 1-16 at random, the top layer mostly empty.
inline std::vector<std::vector<std::uint32_t>> scatteredLayers(int side) {
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  std::vector<std::vector<std::uint32_t>> layers(3, std::vector<std::uint32_t>(cells));
  // The seed runs on from layer to layer, so changing the order or number of draws changes all
  // later gids.
  std::uint32_t seed = 12345;
  for (int l = 0; l < 3; ++l)
    for (auto& gid : layers[static_cast<std::size_t>(l)]) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits decide whether a top-layer cell is empty, about 15 times in 16. The gid
      // comes from bits 16 to 19, which that test leaves free, so the cells that remain still
      // range over 1 to 16. The lowest bits are avoided because in such a generator they repeat in
      // short cycles.
      gid = l == 2 && (seed >> 28) ? 0 : 1 + (seed >> 16) % 16;
    }
  return layers;
}

enum class TmxData { Csv, Zlib };

// Writes dir/maps/<name>.tmx of side x side tiles, rows of csv one a line as Tiled writes them.
inline void writeTmxMap(const std::filesystem::path& dir, const std::string& name, int side, TmxData form) {
  std::filesystem::create_directories(dir / "maps");
  const std::string S = std::to_string(side);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
      "renderorder=\"right-down\" width=\"" + S + "\" height=\"" + S +
      "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
      " <tileset firstgid=\"1\" name=\"basic\" tilewidth=\"32\" tileheight=\"32\">"
      "<image source=\"none.png\" width=\"128\" height=\"128\"/></tileset>\n";
  const auto layers = scatteredLayers(side);
  for (std::size_t l = 0; l < layers.size(); ++l) {
    text += " <layer id=\"" + std::to_string(l + 1) + "\" name=\"l" + std::to_string(l) + "\" width=\"" + S +
            "\" height=\"" + S + "\">\n";
    if (l == 0) text += "  <properties><property name=\"spriteLayer\" value=\"true\"/></properties>\n";
    if (form == TmxData::Zlib) {
      text += "  <data encoding=\"base64\" compression=\"zlib\">\n   " +
              layer_data::base64(layer_data::compress(layer_data::gidBytes(layers[l]), "zlib", 6)) + "\n  </data>\n";
    } else {
      text += "  <data encoding=\"csv\">\n";
      const auto& gids = layers[l];
      for (std::size_t i = 0; i < gids.size(); ++i) {
        text += std::to_string(gids[i]);
        // The comma comes before the line break and is left out only after the last gid: side 2
        // gives "a,b," and then "c,d".
        if (i + 1 < gids.size()) text += ',';
        if ((i + 1) % static_cast<std::size_t>(side) == 0) text += '\n';
      }
      text += "</data>\n";
    }
    text += " </layer>\n";
  }
  text += " <objectgroup id=\"4\" name=\"objects\"/>\n</map>\n";
  std::ofstream(dir / "maps" / (name + ".tmx"), std::ios::binary) << text;
}

}  // namespace bench
