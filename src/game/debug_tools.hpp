// Developer tools: one line of text for any value (dir) and an indented listing of a nested
// table on the console (tprint).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace debug_tools {

struct Table;
using TablePtr = std::shared_ptr<Table>;
struct Function {};
struct Userdata {};
struct Thread {};

// A dynamic value: none, flag, number, text, function, platform object, coroutine or table.
struct Value {
  std::variant<std::monostate, bool, double, std::string, Function, Userdata, Thread, TablePtr> v;
  Value() = default;
  Value(bool b) : v(b) {}
  Value(double d) : v(d) {}
  Value(int i) : v(static_cast<double>(i)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(Function f) : v(f) {}
  Value(Userdata u) : v(u) {}
  Value(Thread t) : v(t) {}
  Value(TablePtr t) : v(std::move(t)) {}
};

// Entries keep the order they were added in.
struct Table {
  std::vector<std::pair<Value, Value>> entries;
  Table& set(Value key, Value value) {
    entries.emplace_back(std::move(key), std::move(value));
    return *this;
  }
};
TablePtr newTable();
// A list: keys 1, 2, ...
TablePtr newList(std::vector<Value> items);

inline constexpr const char* kNone = "nil";
// Written where a table comes back inside itself.
inline constexpr const char* kCycle = "{...}";

std::string dir(const Value& value);
// Prints the entries, nested tables indented two blanks a level; ten levels at most.
void tprint(const TablePtr& table, std::optional<int> indent = std::nullopt);

}  // namespace debug_tools
