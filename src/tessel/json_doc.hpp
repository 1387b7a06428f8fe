// A JSON map document read in one pass (simdjson On-Demand): the small members as a light tree
// whose strings stay in the parser's buffer, and each layer's or chunk's `data` array of numbers
// written straight into its tile storage. The map readers interpret the tree afterwards, so the
// form of the map (legacy or current Tiled) may depend on any member, wherever it stands.
#pragma once
#include <simdjson.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/model.hpp"

namespace tessel::json {

// The tile numbers of one `data` array, as read.
struct GidArray {
  // In a load, the values go into storage the layer's world grid can take over, without their
  // flip bits (a load into grids has no flip codes); else into gids as written.
  bool intoGrid = false;
  std::vector<std::int32_t> grid;
  std::vector<std::uint32_t> gids;
  std::size_t count = 0;
  // The first value that is no tile number (not a whole number within 32 bits), as simdjson
  // writes it; such values are stored as 0.
  bool bad = false;
  std::string firstBad;
  // The values as gids, moved or (from grid storage) copied.
  std::vector<std::uint32_t> takeGids();
};

struct Node {
  enum class Kind : std::uint8_t { Null, Bool, Int, Uint, Double, String, Array, Object, Gids };
  Kind kind = Kind::Null;
  bool b = false;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  GidArray* gids = nullptr;       // Kind::Gids
  std::string_view text;          // a string's contents
  std::string_view raw;           // the value's JSON text as written (not for null and booleans)
  std::vector<Node> items;        // array elements, or object member values
  std::vector<std::string_view> keys;  // object member names, one per item

  bool isObject() const { return kind == Kind::Object; }
  bool isArray() const { return kind == Kind::Array || kind == Kind::Gids; }
  bool isString() const { return kind == Kind::String; }
  bool isBool() const { return kind == Kind::Bool; }
  bool isNumber() const { return kind == Kind::Int || kind == Kind::Uint || kind == Kind::Double; }
  double number() const {
    return kind == Kind::Int ? static_cast<double>(i) : kind == Kind::Uint ? static_cast<double>(u) : d;
  }
  // The first member of that name (as a parsed document gives), or null; null on a non-object.
  const Node* field(std::string_view key) const;
  // The value as simdjson's minify writes it.
  std::string minified() const;
};

// Arrays and objects nest at most this deep, as in a full parse.
inline constexpr int kMaxJsonDepth = 1024;

// A read document; the nodes' strings live in its parser.
struct Document {
  simdjson::padded_string copy;  // the text, when it came without room for the padding
  simdjson::ondemand::parser parser;
  std::deque<GidArray> gidArrays;
  Node root;
  std::vector<std::pair<MapLayer*, GidArray*>> claims;

  // The layer's data is the array: in a load its grid is made from the array's storage once the
  // map is read (settle), as the grid build would make it; otherwise it becomes the layer's data.
  void claim(MapLayer& layer, GidArray& gids);
  void settle(const MapRecord& map);
};

// Reads a whole document; false with simdjson's reason, the same a full parse of the text gives,
// when the text is not JSON (any value, members no reader looks at included, and trailing text).
// `text` must have SIMDJSON_PADDING bytes of room after it (`capacity`), else it is copied.
// With `intoGrids`, layer data goes into grid storage (see GidArray).
bool readDocument(std::string_view text, std::size_t capacity, Document& doc, bool intoGrids, std::string& error);

}  // namespace tessel::json
