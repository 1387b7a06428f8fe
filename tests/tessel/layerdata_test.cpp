/*
 * Checks that tile layer data decodes to the same gids whichever way it is written, and that bad
 * or mis-sized data is refused with a fixed message. The first tests hand text straight to
 * tessel::layerdata::decode, made by turning a gid list into bytes, compressing them where the
 * case asks for it and writing them as base64. The later ones wrap such text in a small TMX or
 * JSON map, load it with loadMap and then read the grid in the shared state and the printed lines.
 * Because that state outlives a single load, loadFresh resets it before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/layer_data.hpp"
#include "tessel/fixture.hpp"
#include "tessel/layerdata.hpp"

namespace {

using Gids = std::vector<std::uint32_t>;
using layer_data::base64;
using layer_data::compress;
using layer_data::gidBytes;

// Twelve gids, so 48 bytes raw; the size cases below count on that number. It mixes zeros, a value
// with the top bit set and the largest 32-bit value, so a parse that goes through a signed or
// narrower number shows up as a difference.
const Gids kGrid = {1, 2, 0, 3, 0x80000005u, 0, 7, 8, 9, 10, 11, 0xFFFFFFFFu};

}  // namespace

TEST(LayerData, EveryEncodingGivesTheSameGids) {
  std::string raw = gidBytes(kGrid);
  // The csv row spells the gids out by hand, 0x80000005 as 2147483653 and 0xFFFFFFFF as
  // 4294967295, with blanks and both kinds of line end around the numbers. The plain base64 row
  // has the line breaks and indent that map files put around their data.
  struct Case {
    const char* encoding;
    const char* compression;
    std::string text;
  } cases[] = {
      {"csv", "", "1,2,0,\n3,2147483653,0,\r\n 7 , 8,9,10,11,4294967295\n"},
      {"base64", "", "\n   " + base64(raw) + "\n  "},
      {"base64", "zlib", base64(compress(raw, "zlib"))},
      {"base64", "gzip", base64(compress(raw, "gzip"))},
      {"base64", "zstd", base64(compress(raw, "zstd"))},
  };
  for (const auto& c : cases) {
    auto r = tessel::layerdata::decode(c.text, c.encoding, c.compression, kGrid.size());
    EXPECT_TRUE(r.ok()) << c.encoding << " " << c.compression << ": " << r.error;
    EXPECT_EQ(r.gids, kGrid) << c.encoding << " " << c.compression;
  }
}

// The cell count is binding for compressed data only. Here 9 or 4 cells are asked for and fewer
// gids come back without an error, so a caller has to compare the length itself.
TEST(LayerData, PlainDataKeepsItsOwnLength) {
  // Characters outside the alphabet are skipped, "=" ends the data, a partial gid is dropped.
  std::string text = base64(gidBytes({1, 2})) + "AAAA";
  // The two gids are 8 bytes, which base64 writes as 11 digits and one "=", so the added "AAAA"
  // lies behind the end mark while the "*" comes before the first digit.
  auto r = tessel::layerdata::decode("*" + text, "base64", "", 9);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.gids, (Gids{1, 2}));
  // Four bytes of gid 5 and two more make 6 bytes: one whole gid, and a rest too short for
  // another.
  r = tessel::layerdata::decode(base64(gidBytes({5}) + "\x01\x02"), "base64", "", 9);
  EXPECT_EQ(r.gids, (Gids{5}));
  // Blank csv is an empty list and not an error.
  r = tessel::layerdata::decode("  \n ", "csv", "", 4);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.gids.empty());
  // One comma after the last value is allowed, whereas an empty entry between two values, as in
  // "1,,2", is refused in the next test.
  r = tessel::layerdata::decode("1,2,", "csv", "", 4);
  EXPECT_EQ(r.gids, (Gids{1, 2}));
}

TEST(LayerData, RefusesBadOrMisSizedData) {
  std::string raw = gidBytes(kGrid);
  // One good stream serves several rows: whole with a wrong cell count, cut in half, and labelled
  // gzip.
  std::string z = compress(raw, "zlib");
  // The stream holds 48 bytes, so asking for 11 cells (44 bytes) makes it too long and asking for
  // 13 (52 bytes) too short. In the last row the data is small and sound; 2 to the 40th cells
  // alone gets it refused.
  struct Case {
    const char* name;
    std::string text, encoding, compression;
    std::size_t cells;
    std::string error;
  } cases[] = {
      {"zlib too long", base64(z), "base64", "zlib", 11, "zlib data decodes to more than 11 x 4 = 44 bytes"},
      {"zlib too short", base64(z), "base64", "zlib", 13,
       "zlib data decodes to 48 bytes, not 13 x 4 = 52 bytes"},
      {"zlib cut off", base64(z.substr(0, z.size() / 2)), "base64", "zlib", 12,
       "zlib data ends early"},
      {"zlib garbage", base64("not zlib at all"), "base64", "zlib", 12, "zlib data is corrupt"},
      {"gzip given zlib", base64(z), "base64", "gzip", 12, "gzip data is corrupt"},
      {"zstd too long", base64(compress(raw, "zstd")), "base64", "zstd", 11, "zstd data decodes to more than"},
      {"zstd too short", base64(compress(raw, "zstd")), "base64", "zstd", 13, "zstd data decodes to 48 bytes"},
      {"zstd garbage", base64("garbage!"), "base64", "zstd", 12, "zstd data is corrupt"},
      {"unknown compression", "AAAA", "base64", "lz4", 1, "unknown data compression \"lz4\""},
      {"unknown encoding", "AAAA", "base32", "", 1, "unknown data encoding \"base32\""},
      {"compressed csv", "1", "csv", "zlib", 1, "csv data cannot be compressed"},
      {"csv word", "1,two,3", "csv", "", 3, "csv value \"two\" is not a tile number"},
      {"csv negative", "1,-2", "csv", "", 2, "csv value \"-2\" is not a tile number"},
      {"csv too big", "4294967296", "csv", "", 1, "csv value \"4294967296\" is not a tile number"},
      {"csv blank gap", "1 2", "csv", "", 2, "csv data has \"2\" where a comma belongs"},
      {"csv empty entry", "1,,2", "csv", "", 3, "csv data has an empty entry"},
      {"absurd size", base64(z), "base64", "zlib", std::size_t{1} << 40, "layer of 1099511627776 cells"},
  };
  for (const auto& c : cases) {
    auto r = tessel::layerdata::decode(c.text, c.encoding, c.compression, c.cells);
    EXPECT_FALSE(r.ok()) << c.name;
    // A refusal hands back no partial result, even where values before the bad one could be read,
    // as the 1 in "1,two,3".
    EXPECT_TRUE(r.gids.empty()) << c.name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rows may leave off the end of a message.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
  }
}

// Layer data through the loader: every form fills the grid the same (flag bits kept off it), and
// data that does not fill it gets the same line whichever way it is decoded.
namespace {

using tessel::loadMap;
using tessel::state;

class LayerDataLoad : public TesselTest {
 protected:
  // A TMX map of one layer "g" of w x h tiles; its <data> with `attrs` holds `inner`.
  static std::string tmx(int w, int h, const std::string& attrs, const std::string& inner, bool infinite = false) {
    // The size is written into both the map and its layer, so the two agree. The tileset's 128 x
    // 128 image cut into 32 x 32 tiles gives gids 1 to 16, which covers the tiles used below.
    const std::string W = std::to_string(w), H = std::to_string(h);
    // `attrs` is put directly behind "<data", so it must be empty or start with a space.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width=")" + W + R"(" height=")" + H +
           R"(" tilewidth="32" tileheight="32" infinite=")" + (infinite ? "1" : "0") + R"(">
 <tileset firstgid="1" name="basic" tilewidth="32" tileheight="32"><image source="../tiles.png" width="128" height="128"/></tileset>
 <layer name="g" width=")" + W + R"(" height=")" + H + R"("><data)" + attrs + ">" + inner + "</data></layer>\n</map>";
  }
  // An infinite JSON map of one layer "g" made of the given chunks.
  static std::string jsonChunks(const std::string& chunks, const std::string& encoding = "") {
    // The map is fixed at 4 x 2 tiles from 0, 0, so chunks have to lie within that. `encoding`
    // goes in front of the "chunks" key and must bring its own trailing comma.
    return R"({"width":4,"height":2,"tilewidth":32,"tileheight":32,"orientation":"orthogonal","infinite":true,
      "tiledversion":"1.8.2","tilesets":[],"layers":[{"type":"tilelayer","name":"g","startx":0,"starty":0,"width":4,
      "height":2,)" + encoding + R"("chunks":[)" + chunks + "]}]}";
  }
  // Copies the first layer's cells, row by row. It needs a loaded map, which is why the tests
  // assert state().map before they call it; a map without layers gives an empty list, and the
  // comparison then fails instead of reading past the end.
  std::vector<std::int32_t> grid() const {
    const auto& layers = state().map->layers;
    return layers.empty() ? std::vector<std::int32_t>{} : layers[0]->world.cells;
  }
  // A first load of the file, as a fresh game would make it.
  void loadFresh(const std::string& path, const std::string& text) {
    // The cases of a test reuse one path with new text, so maps stored by the case before are
    // dropped first. Emptying `lines` makes later counts cover this load alone.
    state().mapStorage.clear();
    lines.clear();
    put(path, text);
    loadMap(path);
  }
  // Counts lines, not occurrences: each comparison adds 0 or 1, so a line holding the text twice
  // counts once.
  int linesWith(const std::string& part) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace

TEST_F(LayerDataLoad, EveryFormFillsTheGridAlike) {
  // Two gids carry flag bits, 0x80000003 (2147483651 in the csv row) and 0x40000005 (1073741829).
  // The grid must show them as plain 3 and 5.
  const Gids gids = {1, 2, 0x80000003u, 4, 0x40000005u, 6};
  const std::vector<std::int32_t> want = {1, 2, 3, 4, 5, 6};
  const std::string raw = gidBytes(gids);
  struct Case {
    const char* what;
    std::string attrs, inner;
  } cases[] = {
      {"csv", R"( encoding="csv")", "\n1,2,2147483651,\n4,1073741829,6\n"},
      {"base64", R"( encoding="base64")", "\n   " + base64(raw) + "\n  "},
      {"zlib", R"( encoding="base64" compression="zlib")", "\n   " + base64(compress(raw, "zlib")) + "\n  "},
      {"gzip", R"( encoding="base64" compression="gzip")", base64(compress(raw, "gzip"))},
      {"zstd", R"( encoding="base64" compression="zstd")", base64(compress(raw, "zstd"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadFresh("maps/m.tmx", tmx(3, 2, c.attrs, c.inner));
    ASSERT_TRUE(state().map);
    EXPECT_EQ(grid(), want);
    // "layer 1" is common to the refusals, which go on with "(g)", and to the warning about short
    // data, so this rules out both.
    EXPECT_EQ(linesWith("layer 1"), 0);
  }
}

TEST_F(LayerDataLoad, DataThatDoesNotFillTheGridGetsItsLine) {
  // Six gids fill the 3 x 2 grid exactly, in 24 bytes.
  const std::string raw = gidBytes({1, 2, 3, 4, 5, 6});
  const std::string z = compress(raw, "zlib");
  // Refused data leaves the whole grid at 0, even where some values were readable. Short csv is
  // the exception: it only warns, keeps its four values and fills the last two cells with 0. The
  // cut-off row drops 6 bytes, which is the 4-byte checksum ending a zlib stream and the last 2
  // bytes of packed data.
  struct Case {
    const char* what;
    std::string attrs, inner, line;
    std::vector<std::int32_t> grid;
  } cases[] = {
      {"zlib too short", R"( encoding="base64" compression="zlib")", base64(compress(gidBytes({1, 2, 3}), "zlib")),
       "ERROR: layer 1 (g): zlib data decodes to 12 bytes, not 6 x 4 = 24 bytes", {0, 0, 0, 0, 0, 0}},
      {"zlib too long", R"( encoding="base64" compression="zlib")", base64(compress(raw + raw, "zlib")),
       "ERROR: layer 1 (g): zlib data decodes to more than 6 x 4 = 24 bytes", {0, 0, 0, 0, 0, 0}},
      {"zlib cut off", R"( encoding="base64" compression="zlib")", base64(z.substr(0, z.size() - 6)),
       "ERROR: layer 1 (g): zlib data ends early: ", {0, 0, 0, 0, 0, 0}},
      {"gzip given zlib", R"( encoding="base64" compression="gzip")", base64(z),
       "ERROR: layer 1 (g): gzip data is corrupt", {0, 0, 0, 0, 0, 0}},
      {"zstd too short", R"( encoding="base64" compression="zstd")", base64(compress(gidBytes({1, 2}), "zstd")),
       "ERROR: layer 1 (g): zstd data decodes to 8 bytes, not 6 x 4 = 24 bytes", {0, 0, 0, 0, 0, 0}},
      {"csv short", R"( encoding="csv")", "1,2,3,4", "WARNING(loadMap): layer 1 data too short; the rest is empty",
       {1, 2, 3, 4, 0, 0}},
      {"csv word", R"( encoding="csv")", "1,2,x,4,5,6", "ERROR: layer 1 (g): csv value \"x\" is not a tile number",
       {0, 0, 0, 0, 0, 0}},
      {"csv gap", R"( encoding="csv")", "1,2,3 4,5,6", "ERROR: layer 1 (g): csv data has \"4\" where a comma belongs",
       {0, 0, 0, 0, 0, 0}},
      {"csv empty entry", R"( encoding="csv")", "1,2,,4,5,6", "ERROR: layer 1 (g): csv data has an empty entry",
       {0, 0, 0, 0, 0, 0}},
      {"csv too big", R"( encoding="csv")", "1,2,3,4,5,12345678901",
       "ERROR: layer 1 (g): csv value \"12345678901\" is not a tile number", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadFresh("maps/m.tmx", tmx(3, 2, c.attrs, c.inner));
    ASSERT_TRUE(state().map);
    // Some expected lines stop partway, such as "zlib data ends early: ", so only the start is
    // compared.
    EXPECT_TRUE(printedPrefix(c.line)) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(grid(), c.grid);
  }
}

// A chunk that holds fewer tiles than its size is refused with a line naming the layer, as data
// refused for its size is; its neighbour is kept. Data already refused gets no second line.
TEST_F(LayerDataLoad, AShortChunkIsRefusedWithALine) {
  // The neighbour as csv, filling columns 2 and 3 of both rows. The rows in other encodings write
  // the same four tiles in their own form.
  const std::string good = R"(<chunk x="2" y="0" width="2" height="2">5,6,7,8</chunk>)";
  auto chunk = [](const std::string& attrs, const std::string& inner) {
    return R"(<chunk x="0" y="0" width="2" height="2")" + attrs + ">" + inner + "</chunk>";
  };
  // A short chunk gets this one wording however its tiles are written. The zlib row differs
  // because its 12 bytes already fail against 4 x 4 = 16 during decoding, before tiles are
  // counted.
  const std::string shortLine = "ERROR: layer 1 (g): the chunk at 0, 0 holds 3 tiles, not 2 x 2 = 4; it is left empty";
  struct Case {
    const char* what;
    std::string path, text, line;
  } cases[] = {
      {"csv", "maps/c.tmx", tmx(4, 2, R"( encoding="csv")", chunk("", "1,2,3") + good, true), shortLine},
      {"base64", "maps/c.tmx",
       tmx(4, 2, R"( encoding="base64")", chunk("", base64(gidBytes({1, 2, 3}))) +
                                             R"(<chunk x="2" y="0" width="2" height="2">)" +
                                             base64(gidBytes({5, 6, 7, 8})) + "</chunk>", true),
       shortLine},
      {"xml tiles", "maps/c.tmx",
       tmx(4, 2, "", chunk("", R"(<tile gid="1"/><tile gid="2"/><tile gid="3"/>)") +
                         R"(<chunk x="2" y="0" width="2" height="2"><tile gid="5"/><tile gid="6"/><tile gid="7"/><tile gid="8"/></chunk>)",
           true),
       shortLine},
      {"json array", "maps/c.json",
       jsonChunks(R"({"x":0,"y":0,"width":2,"height":2,"data":[1,2,3]},{"x":2,"y":0,"width":2,"height":2,"data":[5,6,7,8]})"),
       shortLine},
      {"json base64", "maps/c.json",
       jsonChunks(R"({"x":0,"y":0,"width":2,"height":2,"data":")" + base64(gidBytes({1, 2, 3})) +
                      R"("},{"x":2,"y":0,"width":2,"height":2,"data":")" + base64(gidBytes({5, 6, 7, 8})) + "\"}",
                  R"("encoding":"base64",)"),
       shortLine},
      {"zlib of the wrong size", "maps/c.tmx",
       tmx(4, 2, R"( encoding="base64" compression="zlib")",
           chunk("", base64(compress(gidBytes({1, 2, 3}), "zlib"))) + R"(<chunk x="2" y="0" width="2" height="2">)" +
               base64(compress(gidBytes({5, 6, 7, 8}), "zlib")) + "</chunk>",
           true),
       "ERROR: layer 1 (g): zlib data decodes to 12 bytes, not 4 x 4 = 16 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadFresh(c.path, c.text);
    ASSERT_TRUE(state().map);
    EXPECT_TRUE(printed(c.line)) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(linesWith("layer 1 (g)"), 1);
    // The top row is 0, 0 from the refused chunk and then 5, 6; the bottom row is 0, 0 and then 7,
    // 8. A refused chunk does not keep the three tiles it had.
    EXPECT_EQ(grid(), (std::vector<std::int32_t>{0, 0, 5, 6, 0, 0, 7, 8}));
  }
}

// Characters in base64 data that are neither base64 nor blanks are skipped, and one line names
// the layer; blanks alone give none.
TEST_F(LayerDataLoad, StrayCharactersInBase64GiveOneLine) {
  const std::string raw = gidBytes({1, 2, 3, 4, 5, 6});
  // Inserts behind the first four digits, so the stray characters have data on both sides. The
  // text must be at least four characters long, or insert throws.
  auto spoil = [](std::string text, const std::string& with) {
    text.insert(4, with);
    return text;
  };
  const std::string one = R"(WARNING(loadMap): layer 1 (g): base64 data holds "*", which is neither base64 nor a blank; it is skipped)";
  // A single stray character is quoted, while several are counted and only the first is shown, as
  // a hex code here because 0x01 cannot be printed. The "-" counts as stray too, since it belongs
  // to the URL form of base64 and not to the standard alphabet.
  struct Case {
    const char* what;
    std::string path, text, line;
  } cases[] = {
      {"plain", "maps/s.tmx", tmx(3, 2, R"( encoding="base64")", spoil(base64(raw), "*")), one},
      {"zlib", "maps/s.tmx", tmx(3, 2, R"( encoding="base64" compression="zlib")", spoil(base64(compress(raw, "zlib")), "*")),
       one},
      {"several", "maps/s.tmx", tmx(3, 2, R"( encoding="base64" compression="zlib")",
                                    spoil(base64(compress(raw, "zlib")), "\x01#-")),
       "WARNING(loadMap): layer 1 (g): base64 data holds 3 characters that are neither base64 nor blanks (the first "
       "0x01); they are skipped"},
      {"json", "maps/s.json",
       jsonMap(3, 2, R"({"name":"g","type":"tilelayer","width":3,"height":2,"encoding":"base64","data":")" +
                         spoil(base64(raw), "*") + "\"}"),
       one},
      {"blanks only", "maps/s.tmx",
       tmx(3, 2, R"( encoding="base64" compression="zlib")", spoil(base64(compress(raw, "zlib")), " \t\r\n")), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadFresh(c.path, c.text);
    ASSERT_TRUE(state().map);
    // Skipping loses no data: the digits around the gap still join up to the same six tiles, also
    // when they have to be decompressed afterwards.
    EXPECT_EQ(grid(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    // An empty `line` marks a case that must print no such message. The others print exactly one,
    // even for three stray characters.
    EXPECT_EQ(linesWith("neither base64"), c.line.empty() ? 0 : 1);
    if (!c.line.empty()) {
      EXPECT_TRUE(printed(c.line));
    }
  }
}
