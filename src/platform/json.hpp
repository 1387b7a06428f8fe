// JSON decoding into the project's own value type, and a small encoder.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
// Members in the order the text gives them.
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

class JsonValue {
 public:
  enum class Type { Null, Boolean, Number, String, Array, Object };

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : v_(b) {}
  // Any number type; every number is held as a double.
  template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  JsonValue(T n) : v_(static_cast<double>(n)) {}
  JsonValue(std::string s) : v_(std::move(s)) {}
  JsonValue(const char* s) : v_(std::string(s)) {}
  JsonValue(JsonArray a) : v_(std::move(a)) {}
  JsonValue(JsonObject o) : v_(std::move(o)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Boolean; }
  bool isNumber() const { return type() == Type::Number; }
  bool isString() const { return type() == Type::String; }
  bool isArray() const { return type() == Type::Array; }
  bool isObject() const { return type() == Type::Object; }

  // Each gives the fallback when the value is of another kind.
  bool boolean(bool fallback = false) const;
  double number(double fallback = 0) const;
  const std::string& string() const;  // "" for a non-string
  const JsonArray& array() const;     // empty for a non-array
  const JsonObject& object() const;   // empty for a non-object
  JsonArray* mutableArray() { return std::get_if<JsonArray>(&v_); }
  JsonObject* mutableObject() { return std::get_if<JsonObject>(&v_); }

  // A member of an object (the last of that name, as later members override), or nullptr.
  const JsonValue* find(std::string_view key) const;
  // An array element, or nullptr out of range.
  const JsonValue* at(size_t index) const;
  size_t size() const;  // elements or members; 0 for scalars

  bool operator==(const JsonValue&) const = default;

 private:
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> v_;
};

struct JsonResult {
  JsonValue value;
  std::string error;  // empty on success, else why the text is not JSON
  bool ok() const { return error.empty(); }
};

// Decodes any JSON text (scalars at the top level too). Never throws or aborts.
JsonResult decodeJson(std::string_view text);

// Compact text; numbers in their shortest exact form, whole numbers without a point; a number
// that JSON cannot hold (NaN, infinity) becomes null.
std::string encodeJson(const JsonValue& value);

}  // namespace platform
