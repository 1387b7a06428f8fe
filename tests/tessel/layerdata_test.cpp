/*
 * Checks how the text of a map layer turns into tile numbers, and what is reported when it can't.
 * The tests build their input from number lists with the helpers gidBytes, compress and base64,
 * then pass it to decode together with an encoding, a compression and a cell count. Good input
 * must give back the same list; bad input must give an error and no numbers. The cell count binds
 * compressed data exactly, while plain csv and base64 may hold fewer entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/layer_data.hpp"
#include "tessel/layerdata.hpp"

namespace {

using Gids = std::vector<std::uint32_t>;
using layer_data::base64;
using layer_data::compress;
using layer_data::gidBytes;

// Twelve entries, 48 bytes once packed; the sizes in the refusal cases below depend on that count.
// The two values above 0x7FFFFFFF fail if a decoder goes through a signed 32-bit number.
const Gids kGrid = {1, 2, 0, 3, 0x80000005u, 0, 7, 8, 9, 10, 11, 0xFFFFFFFFu};

}  // namespace

TEST(LayerData, EveryEncodingGivesTheSameGids) {
  std::string raw = gidBytes(kGrid);
  struct Case {
    const char* encoding;
    const char* compression;
    // The csv text is kGrid written out by hand, so change both together: 0x80000005 is 2147483653
    // there.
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

TEST(LayerData, PlainDataKeepsItsOwnLength) {
  // Characters outside the alphabet are skipped, "=" ends the data, a partial gid is dropped.
  std::string text = base64(gidBytes({1, 2})) + "AAAA";
  // Eight bytes encode to twelve characters ending in "=", so the appended "AAAA" comes after the
  // end and must add no third gid. Two gids for nine cells is still no error.
  auto r = tessel::layerdata::decode("*" + text, "base64", "", 9);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.gids, (Gids{1, 2}));
  // Six bytes make one whole gid and two left over.
  r = tessel::layerdata::decode(base64(gidBytes({5}) + "\x01\x02"), "base64", "", 9);
  EXPECT_EQ(r.gids, (Gids{5}));
  r = tessel::layerdata::decode("  \n ", "csv", "", 4);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.gids.empty());
  // One trailing comma is accepted, whereas the gap in "1,,2" is refused below.
  r = tessel::layerdata::decode("1,2,", "csv", "", 4);
  EXPECT_EQ(r.gids, (Gids{1, 2}));
}

TEST(LayerData, RefusesBadOrMisSizedData) {
  std::string raw = gidBytes(kGrid);
  std::string z = compress(raw, "zlib");
  struct Case {
    const char* name;
    std::string text, encoding, compression;
    // Twelve cells fit the grid, so 11 and 13 miss by one on either side.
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
    // This holds even when valid entries come before the bad one, as in "1,two,3".
    EXPECT_TRUE(r.gids.empty()) << c.name;
    // Searching backwards from position 0 can match only at the start, so each expected text is a
    // prefix of the message.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
  }
}
