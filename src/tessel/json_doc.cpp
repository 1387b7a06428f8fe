#include "tessel/json_doc.hpp"

#include <type_traits>

#include "platform/json.hpp"
#include "tessel/internal.hpp"
#include "tessel/layerdata.hpp"

namespace tessel::json {
namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

// Where a value stands, for what its `data` member holds.
enum class Role { Other, Root, LayerList, Layer, ChunkList, Chunk };

std::string_view trimmedRight(const char* begin, const char* end) {
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) --end;
  return {begin, static_cast<std::size_t>(end - begin)};
}

struct Walker {
  Document& doc;
  od::document& odoc;
  bool intoGrids;
  std::string_view text;
  std::size_t lastCount = 0;  // the previous data array's length: layers mostly share a size

  // Cells a width and a height member already read give, or 0.
  static std::size_t cellsOf(const Node& obj) {
    const Node* w = obj.field("width");
    const Node* h = obj.field("height");
    if (!w || !h || w->kind != Node::Kind::Int || h->kind != Node::Kind::Int) return 0;
    if (w->i < 1 || h->i < 1 || w->i > kMaxMapSide || h->i > kMaxMapSide) return 0;
    const auto n = static_cast<std::size_t>(w->i * h->i);
    return n <= layerdata::kMaxCells ? n : 0;
  }

  static std::string_view token(od::value& v) {
    const std::string_view t = v.raw_json_token();
    return trimmedRight(t.data(), t.data() + t.size());
  }

  // The end of the value just read: the next token, less the blanks before it.
  const char* endOfValue() {
    const char* at = nullptr;
    if (odoc.current_location().get(at) != SUCCESS) return text.data() + text.size();
    return at;
  }

  // The array's values into `out` (room for `expected` reserved); in grid storage the flip bits
  // go at once, as the grid keeps none without flip codes.
  template <class T>
  error_code fill(od::array arr, std::vector<T>& out, GidArray& g, int depth, std::size_t expected) {
    constexpr std::uint32_t keep = std::is_same_v<T, std::int32_t> ? kGidMask : 0xFFFFFFFFu;
    out.reserve(expected);
    for (auto element : arr) {
      std::uint64_t u = 0;
      error_code err = element.get_uint64().get(u);
      if (err != SUCCESS || u > 0xFFFFFFFFu) {
        if ((err = notATile(element, err, u, g, depth)) != SUCCESS) return err;
        u = 0;
      }
      out.push_back(static_cast<T>(static_cast<std::uint32_t>(u) & keep));
    }
    return SUCCESS;
  }

  // A value of a data array that is no tile number: read as any other, which also checks it is
  // JSON, and named when it is the first.
  error_code notATile(simdjson::simdjson_result<od::value> element, error_code err, std::uint64_t u, GidArray& g,
                      int depth) {
    std::string why;
    if (err == SUCCESS) {
      why = std::to_string(u);
    } else {
      if (err != simdjson::INCORRECT_TYPE) return err;
      od::value v;
      Node bad;
      if ((err = std::move(element).get(v)) != SUCCESS) return err;
      if ((err = read(v, bad, Role::Other, depth + 1, 0)) != SUCCESS) return err;
      if (!g.bad) why = bad.minified();
    }
    if (!g.bad) {
      g.bad = true;
      g.firstBad = std::move(why);
    }
    return SUCCESS;
  }

  error_code readGids(od::array arr, Node& out, int depth, std::size_t expected) {
    GidArray& g = doc.gidArrays.emplace_back();
    out.kind = Node::Kind::Gids;
    out.gids = &g;
    if (expected == 0) expected = lastCount;
    error_code err;
    g.intoGrid = intoGrids;
    // Room given by a size the array does not fill goes back, so that no number of short arrays
    // holds more than twice their values.
    auto fitted = [](auto& v) {
      if (v.capacity() / 2 > v.size()) v.shrink_to_fit();
      return v.size();
    };
    if (intoGrids) {
      g.grid = takeCells(expected);
      err = fill(arr, g.grid, g, depth, expected);
      g.count = fitted(g.grid);
    } else {
      err = fill(arr, g.gids, g, depth, expected);
      g.count = fitted(g.gids);
    }
    lastCount = g.count;
    return err;
  }

  error_code readObject(od::object obj, Node& out, Role role, int depth, std::size_t hint) {
    out.kind = Node::Kind::Object;
    for (auto member : obj) {
      od::field f;
      error_code err = std::move(member).get(f);
      if (err != SUCCESS) return err;
      std::string_view key;
      if ((err = f.unescaped_key().get(key)) != SUCCESS) return err;
      Role inner = Role::Other;
      if ((role == Role::Root || role == Role::Layer) && key == "layers") inner = Role::LayerList;
      else if (role == Role::Layer && key == "chunks") inner = Role::ChunkList;
      out.keys.push_back(key);
      Node& value = out.items.emplace_back();
      od::value v = f.value();
      if ((role == Role::Layer || role == Role::Chunk) && key == "data") {
        od::json_type t;
        if ((err = v.type().get(t)) != SUCCESS) return err;
        if (t == od::json_type::array) {
          od::array arr;
          if ((err = v.get_array().get(arr)) != SUCCESS) return err;
          const std::size_t own = cellsOf(out);
          if ((err = readGids(arr, value, depth + 1, own ? own : role == Role::Layer ? hint : 0)) != SUCCESS)
            return err;
          continue;
        }
      }
      std::size_t innerHint = hint;
      if (inner == Role::LayerList) {
        if (const std::size_t own = cellsOf(out)) innerHint = own;
      }
      if ((err = read(v, value, inner, depth + 1, innerHint)) != SUCCESS) return err;
    }
    return SUCCESS;
  }

  error_code read(od::value v, Node& out, Role role, int depth, std::size_t hint) {
    od::json_type t;
    error_code err = v.type().get(t);
    if (err != SUCCESS) return err;
    switch (t) {
      case od::json_type::object: {
        if (depth > kMaxJsonDepth) return simdjson::DEPTH_ERROR;
        const char* start = v.raw_json_token().data();
        od::object obj;
        if ((err = v.get_object().get(obj)) != SUCCESS) return err;
        if ((err = readObject(obj, out, role, depth, hint)) != SUCCESS) return err;
        out.raw = trimmedRight(start, endOfValue());
        return SUCCESS;
      }
      case od::json_type::array: {
        if (depth > kMaxJsonDepth) return simdjson::DEPTH_ERROR;
        const char* start = v.raw_json_token().data();
        od::array arr;
        if ((err = v.get_array().get(arr)) != SUCCESS) return err;
        out.kind = Node::Kind::Array;
        const Role inner = role == Role::LayerList ? Role::Layer : role == Role::ChunkList ? Role::Chunk : Role::Other;
        for (auto element : arr) {
          od::value e;
          if ((err = std::move(element).get(e)) != SUCCESS) return err;
          if ((err = read(e, out.items.emplace_back(), inner, depth + 1, hint)) != SUCCESS) return err;
        }
        out.raw = trimmedRight(start, endOfValue());
        return SUCCESS;
      }
      default:
        out.raw = token(v);
        return readScalar(v, t, out);
    }
  }

  // A string, number, boolean or null, from a value or from the document's root.
  template <class V>
  static error_code readScalar(V& v, od::json_type t, Node& out) {
    switch (t) {
      case od::json_type::string:
        out.kind = Node::Kind::String;
        return v.get_string().get(out.text);
      case od::json_type::number: {
        od::number n;
        if (error_code err = v.get_number().get(n); err != SUCCESS) return err;
        switch (n.get_number_type()) {
          case od::number_type::signed_integer: out.kind = Node::Kind::Int; out.i = n.get_int64(); return SUCCESS;
          case od::number_type::unsigned_integer: out.kind = Node::Kind::Uint; out.u = n.get_uint64(); return SUCCESS;
          // simdjson 3.0's get_number reads a fraction of over 19 whole digits as 0.
          default: out.kind = Node::Kind::Double; return v.get_double().get(out.d);
        }
      }
      case od::json_type::boolean:
        out.kind = Node::Kind::Bool;
        return v.get_bool().get(out.b);
      case od::json_type::null: {
        bool null = false;
        if (error_code err = v.is_null().get(null); err != SUCCESS) return err;
        return null ? SUCCESS : simdjson::N_ATOM_ERROR;
      }
      default: return simdjson::TAPE_ERROR;
    }
  }

  // The root: a container as any other value, a scalar through the document's own getters.
  error_code readRoot() {
    od::json_type t;
    error_code err = odoc.type().get(t);
    if (err != SUCCESS) return err;
    Node& out = doc.root;
    switch (t) {
      case od::json_type::object:
      case od::json_type::array: {
        od::value v;
        if ((err = odoc.get_value().get(v)) != SUCCESS) return err;
        err = read(v, out, Role::Root, 1, 0);
        break;
      }
      default:
        err = readScalar(odoc, t, out);
        break;
    }
    if (err != SUCCESS) return err;
    // Nothing may follow the root value.
    const char* at = nullptr;
    if (odoc.current_location().get(at) != simdjson::OUT_OF_BOUNDS) return simdjson::TRAILING_CONTENT;
    return SUCCESS;
  }
};

}  // namespace

std::vector<std::uint32_t> GidArray::takeGids() {
  if (!intoGrid) return std::move(gids);
  std::vector<std::uint32_t> out(grid.begin(), grid.end());
  grid = {};
  return out;
}

void Document::claim(MapLayer& layer, GidArray& gids) {
  if (gids.intoGrid) claims.emplace_back(&layer, &gids);
  else layer.data = gids.takeGids();
}

void Document::settle(const MapRecord& map) {
  for (auto [layer, gids] : claims)
    if (!adoptGridEarly(map, *layer, gids->grid)) layer->data = gids->takeGids();
  claims.clear();
}

const Node* Node::field(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  for (std::size_t n = 0; n < keys.size(); ++n)
    if (keys[n] == key) return &items[n];
  return nullptr;
}

std::string Node::minified() const {
  if (kind == Kind::Null) return "null";
  if (kind == Kind::Bool) return b ? "true" : "false";
  // simdjson's own text of the value as a full parse reads it (small values, on cold paths).
  simdjson::dom::parser parser;
  simdjson::dom::element e;
  if (parser.parse(raw.data(), raw.size(), true).get(e) != SUCCESS) return std::string(raw);
  return simdjson::minify(e);
}

bool readDocument(std::string_view text, std::size_t capacity, Document& doc, bool intoGrids, std::string& error) {
  simdjson::padded_string_view view;
  if (capacity >= text.size() + simdjson::SIMDJSON_PADDING) {
    view = simdjson::padded_string_view(text.data(), text.size(), capacity);
  } else {
    doc.copy = simdjson::padded_string(text);
    view = doc.copy;
  }
  od::document odoc;
  // Room for a level past the deepest nesting taken, which the walk refuses itself.
  error_code err = doc.parser.allocate(view.size(), kMaxJsonDepth + 2);
  if (err == SUCCESS) err = doc.parser.iterate(view).get(odoc);
  if (err == SUCCESS) {
    Walker walker{doc, odoc, intoGrids, std::string_view(view.data(), view.size())};
    err = walker.readRoot();
  }
  if (err != SUCCESS) {
    error = platform::jsonRefusal(text, err);
    return false;
  }
  return true;
}

}  // namespace tessel::json
