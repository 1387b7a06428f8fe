// JSON decoding into the project's own value type, and a small encoder.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
// Members in the order the text gives them.
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

class JsonValue {
 public:
  enum class Type { Null, Boolean, Number, String, Array, Object };

  JsonValue() noexcept {}
  JsonValue(std::nullptr_t) noexcept {}
  JsonValue(bool b) noexcept : type_(Type::Boolean), b_(b) {}
  // Any number type; every number is held as a double.
  template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  JsonValue(T n) noexcept : type_(Type::Number), d_(static_cast<double>(n)) {}
  JsonValue(std::string s) : type_(Type::String), s_(std::move(s)) {}
  JsonValue(const char* s) : type_(Type::String), s_(s) {}
  JsonValue(JsonArray a);
  JsonValue(JsonObject o);
  JsonValue(const JsonValue& o);
  // Scalars move inline: arrays of numbers grow and shrink quickly.
  JsonValue(JsonValue&& o) noexcept : type_(o.type_) {
    switch (type_) {
      case Type::Null: break;
      case Type::Boolean: b_ = o.b_; break;
      case Type::Number: d_ = o.d_; break;
      default: type_ = Type::Null, moveFrom(std::move(o));
    }
  }
  JsonValue& operator=(const JsonValue& o);
  JsonValue& operator=(JsonValue&& o) noexcept;
  // Scalars need no work: the check stays inline, so large arrays of numbers go quickly.
  ~JsonValue() {
    if (type_ > Type::Number) destroy();
  }

  Type type() const { return type_; }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Boolean; }
  bool isNumber() const { return type() == Type::Number; }
  bool isString() const { return type() == Type::String; }
  bool isArray() const { return type() == Type::Array; }
  bool isObject() const { return type() == Type::Object; }

  // Each gives the fallback when the value is of another kind.
  bool boolean(bool fallback = false) const { return type_ == Type::Boolean ? b_ : fallback; }
  double number(double fallback = 0) const { return type_ == Type::Number ? d_ : fallback; }
  const std::string& string() const;  // "" for a non-string
  const JsonArray& array() const;     // empty for a non-array
  const JsonObject& object() const;   // empty for a non-object
  JsonArray* mutableArray() { return type_ == Type::Array ? &a_ : nullptr; }
  JsonObject* mutableObject() { return type_ == Type::Object ? &o_ : nullptr; }

  // A member of an object (the last of that name, as later members override), or nullptr.
  const JsonValue* find(std::string_view key) const;
  // An array element, or nullptr out of range.
  const JsonValue* at(size_t index) const;
  size_t size() const;  // elements or members; 0 for scalars

  bool operator==(const JsonValue& o) const;

 private:
  void destroy() noexcept;
  void copyFrom(const JsonValue& o);
  void moveFrom(JsonValue&& o) noexcept;

  Type type_ = Type::Null;
  union {
    bool b_;
    double d_;
    std::string s_;
    JsonArray a_;
    JsonObject o_;
  };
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
