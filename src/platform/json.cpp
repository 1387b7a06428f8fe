#include "platform/json.hpp"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {

bool JsonValue::boolean(bool fallback) const {
  auto* b = std::get_if<bool>(&v_);
  return b ? *b : fallback;
}

double JsonValue::number(double fallback) const {
  auto* d = std::get_if<double>(&v_);
  return d ? *d : fallback;
}

const std::string& JsonValue::string() const {
  static const std::string empty;
  auto* s = std::get_if<std::string>(&v_);
  return s ? *s : empty;
}

const JsonArray& JsonValue::array() const {
  static const JsonArray empty;
  auto* a = std::get_if<JsonArray>(&v_);
  return a ? *a : empty;
}

const JsonObject& JsonValue::object() const {
  static const JsonObject empty;
  auto* o = std::get_if<JsonObject>(&v_);
  return o ? *o : empty;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  auto* o = std::get_if<JsonObject>(&v_);
  if (!o) return nullptr;
  for (auto it = o->rbegin(); it != o->rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

const JsonValue* JsonValue::at(size_t index) const {
  auto* a = std::get_if<JsonArray>(&v_);
  return a && index < a->size() ? &(*a)[index] : nullptr;
}

size_t JsonValue::size() const {
  if (auto* a = std::get_if<JsonArray>(&v_)) return a->size();
  if (auto* o = std::get_if<JsonObject>(&v_)) return o->size();
  return 0;
}

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Builds in place, element by element; the parser's depth limit bounds this recursion.
void convert(element el, JsonValue& out) {
  switch (el.type()) {
    case element_type::ARRAY: {
      simdjson::dom::array arr = el.get_array().value_unsafe();
      out = JsonValue(JsonArray(arr.size()));
      JsonArray& a = *out.mutableArray();
      size_t i = 0;
      for (element child : arr) convert(child, a[i++]);
      return;
    }
    case element_type::OBJECT: {
      simdjson::dom::object obj = el.get_object().value_unsafe();
      out = JsonValue(JsonObject());
      JsonObject& o = *out.mutableObject();
      o.reserve(obj.size());
      for (simdjson::dom::key_value_pair field : obj) {
        o.emplace_back(std::string(field.key), JsonValue());
        convert(field.value, o.back().second);
      }
      return;
    }
    case element_type::INT64: out = JsonValue(static_cast<double>(el.get_int64().value_unsafe())); return;
    case element_type::UINT64: out = JsonValue(static_cast<double>(el.get_uint64().value_unsafe())); return;
    case element_type::DOUBLE: out = JsonValue(el.get_double().value_unsafe()); return;
    case element_type::STRING: out = JsonValue(std::string(el.get_string().value_unsafe())); return;
    case element_type::BOOL: out = JsonValue(el.get_bool().value_unsafe()); return;
    case element_type::NULL_VALUE: out = JsonValue(); return;
  }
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
      auto res = std::to_chars(buf, buf + sizeof buf, d);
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

JsonResult decodeJson(std::string_view text) {
  thread_local simdjson::dom::parser parser;
  JsonResult result;
  element doc;
  auto err = parser.parse(text.data(), text.size(), true).get(doc);
  if (err) {
    result.error = simdjson::error_message(err);
    return result;
  }
  convert(doc, result.value);
  return result;
}

std::string encodeJson(const JsonValue& value) {
  std::string out;
  encode(out, value);
  return out;
}

}  // namespace platform
