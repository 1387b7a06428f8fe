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

// Sixteen bytes: a kind and a scalar, or the text, array or object held apart, so that large
// arrays of numbers stay compact and move as plain bytes.
class JsonValue {
 public:
  enum class Type { Null, Boolean, Number, String, Array, Object };

  // Null by default; a string, array or object goes into storage of its own.
  JsonValue() noexcept {}
  JsonValue(std::nullptr_t) noexcept {}
  JsonValue(bool b) noexcept : type_(Type::Boolean), b_(b) {}
  // Any number type; every number is held as a double.
  template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  JsonValue(T n) noexcept : type_(Type::Number), d_(static_cast<double>(n)) {}
  JsonValue(std::string s);
  JsonValue(const char* s);
  JsonValue(JsonArray a);
  JsonValue(JsonObject o);
  // Copies deep, moves in constant time; a moved-from value is null.
  JsonValue(const JsonValue& o);
  JsonValue(JsonValue&& o) noexcept { take(o); }
  JsonValue& operator=(const JsonValue& o);
  JsonValue& operator=(JsonValue&& o) noexcept {
    // A value may be given one of its own members: take it before letting go of the old one.
    JsonValue taken(std::move(o));
    if (type_ > Type::Number) destroy();
    type_ = Type::Null;
    take(taken);
    return *this;
  }
  // Scalars need no work: the check stays inline, so large arrays of numbers go quickly.
  ~JsonValue() {
    if (type_ > Type::Number) destroy();
  }

  Type type() const { return type_; }  // fixed by the constructor or assignment
  // The value's kind.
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
  // The array or object to change in place; nullptr for any other kind.
  JsonArray* mutableArray() { return type_ == Type::Array ? static_cast<JsonArray*>(p_) : nullptr; }
  JsonObject* mutableObject() { return type_ == Type::Object ? static_cast<JsonObject*>(p_) : nullptr; }

  // A member of an object (the last of that name, as later members override), or nullptr.
  const JsonValue* find(std::string_view key) const;
  // An array element, or nullptr out of range.
  const JsonValue* at(size_t index) const;
  size_t size() const;  // elements or members; 0 for scalars

  bool operator==(const JsonValue& o) const;  // deep; objects member by member, in order

 private:
  void destroy() noexcept;
  // Takes what o holds into this null value and leaves o null.
  void take(JsonValue& o) noexcept {
    switch (o.type_) {
      case Type::Null: break;
      case Type::Boolean: b_ = o.b_; break;
      case Type::Number: d_ = o.d_; break;
      default: p_ = o.p_;
    }
    type_ = o.type_;
    o.type_ = Type::Null;
  }

  Type type_ = Type::Null;
  union {
    bool b_;
    double d_;
    void* p_ = nullptr;  // std::string, JsonArray or JsonObject, by the type
  };
};

// A decoded value, or why the text is not JSON.
struct JsonResult {
  JsonValue value;
  std::string error;  // empty on success, else why the text is not JSON
  bool ok() const { return error.empty(); }  // text was JSON
};

// Decodes any JSON text (scalars at the top level too). Never throws or aborts.
JsonResult decodeJson(std::string_view text);

// Why a full parse (simdjson's DOM) refuses `text`; when it takes it, the message of `walkError`
// (a simdjson error code). A one-pass reader's refusal reads as a full parse's would.
std::string jsonRefusal(std::string_view text, int walkError);

// Compact text; numbers in their shortest exact form, whole numbers without a point; a number
// that JSON cannot hold (NaN, infinity) becomes null.
std::string encodeJson(const JsonValue& value);

}  // namespace platform
