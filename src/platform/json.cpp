/*
 * Turns JSON text into a tree of JsonValue and such a tree back into compact text. On decoding,
 * simdjson parses the whole text first; only when that succeeds does a recursive walk over its
 * tape copy numbers and strings out, so the result does not depend on the parser's buffers.
 * Encoding walks the tree the same way and appends to one string. Strings, arrays and objects sit
 * on the heap behind one pointer owned by the value, and the type tag decides how it is copied,
 * compared and freed.
 */
#include "platform/json.hpp"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

JsonValue::JsonValue(std::string s) : type_(Type::String), p_(new std::string(std::move(s))) {}
JsonValue::JsonValue(const char* s) : type_(Type::String), p_(new std::string(s)) {}
JsonValue::JsonValue(JsonArray a) : type_(Type::Array), p_(new JsonArray(std::move(a))) {}
JsonValue::JsonValue(JsonObject o) : type_(Type::Object), p_(new JsonObject(std::move(o))) {}

JsonValue::JsonValue(const JsonValue& o) {
  switch (o.type_) {
    case Type::Null: break;
    case Type::Boolean: b_ = o.b_; break;
    case Type::Number: d_ = o.d_; break;
    case Type::String: p_ = new std::string(o.string()); break;
    case Type::Array: p_ = new JsonArray(o.array()); break;
    case Type::Object: p_ = new JsonObject(o.object()); break;
  }
  type_ = o.type_;
}

// The copy is complete before the old content goes, so a failed allocation leaves this value as it
// was, and a value can be assigned one of its own elements.
JsonValue& JsonValue::operator=(const JsonValue& o) {
  if (this != &o) *this = JsonValue(o);
  return *this;
}

// Leaves type_ and p_ as they are: the caller must give the value a new state or end its life, or
// the pointer would be freed twice.
void JsonValue::destroy() noexcept {
  switch (type_) {
    case Type::String: delete static_cast<std::string*>(p_); break;
    case Type::Array: delete static_cast<JsonArray*>(p_); break;
    case Type::Object: delete static_cast<JsonObject*>(p_); break;
    default: break;
  }
}

// Objects compare member by member in stored order, so {"a":1,"b":2} differs from {"b":2,"a":1}. A
// NaN makes a value unequal even to itself.
bool JsonValue::operator==(const JsonValue& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Null: return true;
    case Type::Boolean: return b_ == o.b_;
    case Type::Number: return d_ == o.d_;
    case Type::String: return string() == o.string();
    case Type::Array: return array() == o.array();
    case Type::Object: return object() == o.object();
  }
  return false;
}

// The shared empty string lets a value of another kind still return a valid reference; array() and
// object() do the same.
const std::string& JsonValue::string() const {
  static const std::string empty;
  return type_ == Type::String ? *static_cast<const std::string*>(p_) : empty;
}

const JsonArray& JsonValue::array() const {
  static const JsonArray empty;
  return type_ == Type::Array ? *static_cast<const JsonArray*>(p_) : empty;
}

const JsonObject& JsonValue::object() const {
  static const JsonObject empty;
  return type_ == Type::Object ? *static_cast<const JsonObject*>(p_) : empty;
}

// A linear search from the back: in {"a":1,"a":2} the key "a" gives 2. The pointer holds only
// while the object is unchanged.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (type_ != Type::Object) return nullptr;
  const JsonObject& o = object();
  for (auto it = o.rbegin(); it != o.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

const JsonValue* JsonValue::at(size_t index) const {
  return type_ == Type::Array && index < array().size() ? &array()[index] : nullptr;
}

size_t JsonValue::size() const {
  if (type_ == Type::Array) return array().size();
  if (type_ == Type::Object) return object().size();
  return 0;
}

namespace {

using simdjson::dom::element;

// The parsed document is read straight from simdjson's tape, its documented DOM layout: a 64-bit
// word per value with the kind in the top byte; a number's value in the next word; an array or
// object opens with its element count (saturated at 0xFFFFFF) and ends with a closing word; a
// string's payload is the offset in the string buffer of a 32-bit length and then the bytes.
struct Tape {
  // Both pointers belong to the parser and hold only until it parses again or is replaced.
  const uint64_t* words;
  const uint8_t* strings;

  static char kind(uint64_t w) { return static_cast<char>(w >> 56); }
  // Good only as a reserve hint, since it saturates; the loops in read() stop at the closing word
  // instead.
  size_t count(size_t i) const { return (words[i] >> 32) & simdjson::internal::JSON_COUNT_MASK; }
  // The word holds the double's bits, so they are copied; a cast would convert them as an integer.
  double numberAfter(size_t i) const {
    double d;
    std::memcpy(&d, &words[i + 1], sizeof d);
    return d;
  }
  std::string string(size_t i) const {
    const uint8_t* p = strings + (words[i] & simdjson::internal::JSON_VALUE_MASK);
    uint32_t length;
    std::memcpy(&length, p, sizeof length);
    return std::string(reinterpret_cast<const char*>(p + sizeof length), length);
  }

  // Builds the value at word i into the null value out; gives the index after it. The parser's
  // depth limit bounds the recursion.
  size_t read(size_t i, JsonValue& out) const {
    switch (kind(words[i])) {
      case '[': {
        JsonArray a;
        a.reserve(count(i));
        ++i;
        // Numbers, which fill the long arrays, are appended without a call.
        for (;;) {
          switch (kind(words[i])) {
            case 'd': a.emplace_back(numberAfter(i)); i += 2; break;
            // Signed first: -1 is stored as all ones and would otherwise read as about 1.8e19.
            // Beyond 2^53 the double rounds, so 9007199254740993 becomes 9007199254740992.
            case 'l': a.emplace_back(static_cast<double>(static_cast<int64_t>(words[i + 1]))); i += 2; break;
            case 'u': a.emplace_back(static_cast<double>(words[i + 1])); i += 2; break;
            case ']': out = JsonValue(std::move(a)); return i + 1;
            // The nested call fills the new element in place. It grows only its own containers, so
            // the reference into a stays valid.
            default: i = read(i, a.emplace_back()); break;
          }
        }
      }
      case '{': {
        JsonObject o;
        o.reserve(count(i));
        ++i;
        // A key takes one word and its value follows. For {"a":1} opening at word 5, the key is at
        // 6, the number at 7 and 8, the closing word at 9, and 10 is returned.
        while (kind(words[i]) != '}') {
          o.emplace_back(string(i), JsonValue());
          i = read(i + 1, o.back().second);
        }
        out = JsonValue(std::move(o));
        return i + 1;
      }
      case '"': out = JsonValue(string(i)); return i + 1;
      case 'd': out = JsonValue(numberAfter(i)); return i + 2;
      case 'l': out = JsonValue(static_cast<int64_t>(words[i + 1])); return i + 2;
      case 'u': out = JsonValue(words[i + 1]); return i + 2;
      case 't': out = JsonValue(true); return i + 1;
      case 'f': out = JsonValue(false); return i + 1;
      default: return i + 1;  // null
    }
  }
};

void encodeString(std::string& out, const std::string& s) {
  out += '"';
  // Unsigned, so that UTF-8 bytes from 0x80 up do not count as negative and fall under the control
  // character test; they pass through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void encode(std::string& out, const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::Null: out += "null"; break;
    case JsonValue::Type::Boolean: out += v.boolean() ? "true" : "false"; break;
    case JsonValue::Type::Number: {
      double d = v.number();
      if (!std::isfinite(d)) {
        out += "null";
        break;
      }
      // The longest shortest-form double takes 24 characters, so to_chars cannot run out of room
      // and its error code is not checked. The plain form picks the shorter notation: 3.0 gives 3,
      // but 100000 gives 1e+05.
      char buf[32];
      // Whole numbers past 2^53 go out in exponent form: readers refuse integers beyond 64 bits.
      auto res = std::fabs(d) >= 9007199254740992.0
                     ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific)
                     : std::to_chars(buf, buf + sizeof buf, d);
      out.append(buf, res.ptr);
      break;
    }
    case JsonValue::Type::String: encodeString(out, v.string()); break;
    case JsonValue::Type::Array: {
      out += '[';
      bool first = true;
      for (const auto& e : v.array()) {
        if (!first) out += ',';
        first = false;
        encode(out, e);
      }
      out += ']';
      break;
    }
    case JsonValue::Type::Object: {
      out += '{';
      bool first = true;
      // Repeated keys are all written, in stored order.
      for (const auto& [k, e] : v.object()) {
        if (!first) out += ',';
        first = false;
        encodeString(out, k);
        out += ':';
        encode(out, e);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

// Parses the text again for the parser's own message; walkError, a simdjson error code, counts
// only when this parse succeeds.
std::string jsonRefusal(std::string_view text, int walkError) {
  simdjson::dom::parser parser;
  element root;
  const auto err = parser.parse(text.data(), text.size(), true).get(root);
  return simdjson::error_message(err != simdjson::SUCCESS ? err : static_cast<simdjson::error_code>(walkError));
}

JsonResult decodeJson(std::string_view text) {
  thread_local simdjson::dom::parser parser;
  // The parser's buffers take about 14 bytes per byte of text: given back after a large text.
  constexpr size_t kKeptText = 256 * 1024;
  JsonResult result;
  element doc;
  // The last argument makes simdjson copy the text into a padded buffer, as it reads past the end
  // and a string_view promises no bytes there.
  auto err = parser.parse(text.data(), text.size(), true).get(doc);
  if (err) {
    result.error = simdjson::error_message(err);
  } else {
    // Word 0 is the root's; the value follows it.
    Tape{parser.doc.tape.get(), parser.doc.string_buf.get()}.read(1, result.value);
  }
  // Must follow the read, which still uses the tape. A 1 MB text would otherwise leave about 14 MB
  // held by this thread.
  if (parser.capacity() > kKeptText) parser = simdjson::dom::parser{};
  return result;
}

std::string encodeJson(const JsonValue& value) {
  std::string out;
  encode(out, value);
  return out;
}

}  // namespace platform
