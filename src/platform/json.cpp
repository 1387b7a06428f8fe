#include "platform/json.hpp"

#include <simdjson.h>

#include <algorithm>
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

JsonValue& JsonValue::operator=(const JsonValue& o) {
  if (this != &o) *this = JsonValue(o);
  return *this;
}

void JsonValue::destroy() noexcept {
  switch (type_) {
    case Type::String: delete static_cast<std::string*>(p_); break;
    case Type::Array: delete static_cast<JsonArray*>(p_); break;
    case Type::Object: delete static_cast<JsonObject*>(p_); break;
    default: break;
  }
}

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

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

// Arrays and objects nest at most this deep, as in a full parse.
constexpr int kMaxDepth = 1024;

// A number's value: simdjson 3.0's get_number reads a fraction with more than 19 digits before
// its point as 0, so fractions go through get_double. Errors as get_number's (an integer past
// 64 bits is refused, as a full parse refuses it).
template <class V>
error_code numberOf(V& v, double& out) {
  od::number n;
  error_code err = v.get_number().get(n);
  if (err != SUCCESS) return err;
  if (n.is_double()) return v.get_double().get(out);
  out = n.as_double();
  return SUCCESS;
}

// Builds a value as the text gives it, every part of it read (and so checked) in one pass.
error_code read(od::value v, JsonValue& out, int depth) {
  od::json_type t;
  error_code err = v.type().get(t);
  if (err != SUCCESS) return err;
  switch (t) {
    case od::json_type::array: {
      if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
      od::array arr;
      if ((err = v.get_array().get(arr)) != SUCCESS) return err;
      JsonArray a;
      for (auto element : arr) {
        od::value e;
        if ((err = std::move(element).get(e)) != SUCCESS) return err;
        // Numbers, which fill the long arrays, are appended at once.
        double d = 0;
        if (numberOf(e, d) == SUCCESS) {
          a.emplace_back(d);
          continue;
        }
        if ((err = read(e, a.emplace_back(), depth + 1)) != SUCCESS) return err;
      }
      out = JsonValue(std::move(a));
      return SUCCESS;
    }
    case od::json_type::object: {
      if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
      od::object obj;
      if ((err = v.get_object().get(obj)) != SUCCESS) return err;
      JsonObject o;
      for (auto member : obj) {
        od::field f;
        std::string_view key;
        if ((err = std::move(member).get(f)) != SUCCESS || (err = f.unescaped_key().get(key)) != SUCCESS) return err;
        o.emplace_back(std::string(key), JsonValue());
        if ((err = read(f.value(), o.back().second, depth + 1)) != SUCCESS) return err;
      }
      out = JsonValue(std::move(o));
      return SUCCESS;
    }
    case od::json_type::string: {
      std::string_view sv;
      if ((err = v.get_string().get(sv)) != SUCCESS) return err;
      out = JsonValue(std::string(sv));
      return SUCCESS;
    }
    case od::json_type::number: {
      double d = 0;
      if ((err = numberOf(v, d)) != SUCCESS) return err;
      out = JsonValue(d);
      return SUCCESS;
    }
    case od::json_type::boolean: {
      bool b = false;
      if ((err = v.get_bool().get(b)) != SUCCESS) return err;
      out = JsonValue(b);
      return SUCCESS;
    }
    case od::json_type::null: {
      bool null = false;
      if ((err = v.is_null().get(null)) != SUCCESS) return err;
      return null ? SUCCESS : simdjson::N_ATOM_ERROR;
    }
  }
  return simdjson::TAPE_ERROR;
}

// The whole text as one value: a container as any other value, a scalar through the document's
// own getters; nothing may follow it.
error_code readRoot(od::document& doc, JsonValue& out) {
  od::json_type t;
  error_code err = doc.type().get(t);
  if (err != SUCCESS) return err;
  switch (t) {
    case od::json_type::object:
    case od::json_type::array: {
      od::value v;
      if ((err = doc.get_value().get(v)) == SUCCESS) err = read(v, out, 1);
      break;
    }
    case od::json_type::string: {
      std::string_view sv;
      if ((err = doc.get_string().get(sv)) == SUCCESS) out = JsonValue(std::string(sv));
      break;
    }
    case od::json_type::number: {
      double d = 0;
      if ((err = numberOf(doc, d)) == SUCCESS) out = JsonValue(d);
      break;
    }
    case od::json_type::boolean: {
      bool b = false;
      if ((err = doc.get_bool().get(b)) == SUCCESS) out = JsonValue(b);
      break;
    }
    case od::json_type::null: {
      bool null = false;
      if ((err = doc.is_null().get(null)) == SUCCESS && !null) err = simdjson::N_ATOM_ERROR;
      break;
    }
  }
  if (err != SUCCESS) return err;
  const char* at = nullptr;
  return doc.current_location().get(at) == simdjson::OUT_OF_BOUNDS ? SUCCESS : simdjson::TRAILING_CONTENT;
}

void encodeString(std::string& out, const std::string& s) {
  out += '"';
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

std::string jsonRefusal(std::string_view text, int walkError) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  const error_code err = parser.parse(text.data(), text.size(), true).get(root);
  return simdjson::error_message(err != SUCCESS ? err : static_cast<error_code>(walkError));
}

JsonResult decodeJson(std::string_view text) {
  thread_local od::parser parser;
  // The parser's buffers take a few bytes per byte of text: given back after a large text.
  constexpr size_t kKeptText = 256 * 1024;
  JsonResult result;
  const simdjson::padded_string padded(text);
  od::document doc;
  // Room for a level past the deepest nesting taken, which the walk refuses itself.
  error_code err = parser.capacity() >= padded.size() && parser.max_depth() == kMaxDepth + 2
                       ? SUCCESS
                       : parser.allocate(std::max(padded.size(), parser.capacity()), kMaxDepth + 2);
  if (err == SUCCESS) err = parser.iterate(padded).get(doc);
  if (err == SUCCESS) err = readRoot(doc, result.value);
  if (err != SUCCESS) {
    result.value = JsonValue();
    result.error = jsonRefusal(text, err);
  }
  if (parser.capacity() > kKeptText) parser = od::parser{};
  return result;
}

std::string encodeJson(const JsonValue& value) {
  std::string out;
  encode(out, value);
  return out;
}

}  // namespace platform
