/*
 * Turns dynamic values into text. dir builds a single line by recursing through dirIn, while
 * tprint sends a nested table to the console, one line per entry; both use plain for whatever is
 * not a table. dir stops at a table that is already on its path and tprint only at its depth
 * limit, so a table inside itself ends both.
 */
#include "game/debug_tools.hpp"

#include <algorithm>

#include "platform/console.hpp"

namespace debug_tools {
namespace {

// Merges the lambdas' call operators into one overload set, from which std::visit picks by the
// type held.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// The plain text form of anything but a table.
std::string plain(const Value& value) {
  return std::visit(Overload{[](std::monostate) { return std::string(kNone); },
                             [](bool b) { return std::string(b ? "true" : "false"); },
                             [](double d) { return platform::fmtNum(d); },
                             [](const std::string& s) { return s; },
                             [](Function) { return std::string("function"); },
                             [](Userdata) { return std::string("userdata"); },
                             [](Thread) { return std::string("thread"); },
                             [](const TablePtr& t) { return std::string(t ? "table" : kNone); }},
                    value.v);
}

// `path` holds the tables being written, so a table inside itself ends the descent.
std::string dirIn(const Value& value, std::vector<const Table*>& path) {
  if (const auto* s = std::get_if<std::string>(&value.v)) return "\"" + *s + "\"";
  const auto* tp = std::get_if<TablePtr>(&value.v);
  if (!tp || !*tp) return plain(value);
  const Table* t = tp->get();
  // Only the tables still open above this one count, so a table shared by two siblings is written
  // in full both times.
  if (std::find(path.begin(), path.end(), t) != path.end()) return kCycle;
  path.push_back(t);
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : t->entries) {
    if (!first) out += ", ";
    first = false;
    // Text keys are bracketed and quoted, others stay bare: "a" holding "x" and true holding false
    // give {["a"] = "x", true = false}.
    if (const auto* ks = std::get_if<std::string>(&k.v)) out += "[\"" + *ks + "\"]";
    else out += plain(k);
    out += " = ";
    out += dirIn(v, path);
  }
  path.pop_back();
  return out + "}";
}

}  // namespace

TablePtr newTable() { return std::make_shared<Table>(); }

TablePtr newList(std::vector<Value> items) {
  auto t = newTable();
  int i = 1;
  for (auto& item : items) t->set(i++, std::move(item));
  return t;
}

std::string dir(const Value& value) {
  std::vector<const Table*> path;
  return dirIn(value, path);
}

void tprint(const TablePtr& table, std::optional<int> indent) {
  const int level = indent.value_or(0);
  // Levels 0 to 9 print. A larger starting indent leaves fewer levels, and a negative one prints
  // nothing.
  if (level >= 10 || level < 0 || !table) return;
  std::string blanks;
  for (int i = 0; i < level; ++i) blanks += "  ";
  for (const auto& [k, v] : table->entries) {
    const std::string prefix = blanks + plain(k) + ": ";
    // A null table fails this test and goes to plain, which writes nil.
    if (const auto* t = std::get_if<TablePtr>(&v.v); t && *t) {
      platform::print(prefix);
      tprint(*t, level + 1);
    } else {
      platform::print(prefix + plain(v));
    }
  }
}

}  // namespace debug_tools
