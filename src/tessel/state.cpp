/*
 * Holds the engine's single state object and the property values and tables that map data is read
 * through. Text properties become numbers on demand through one strict parser, so a property may
 * be stored either way. Tables are searched from the front and keep insertion order, which their
 * equality test depends on.
 */
#include "tessel/state.hpp"

#include "tessel/view_internal.hpp"

#include <charconv>
#include <cmath>

namespace tessel {

std::optional<double> parseNumber(std::string_view t) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  // std::from_chars accepts a leading minus but no plus, so the plus is taken off first.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  // from_chars would take "inf", "nan" and hex with the right format; only plain decimals count.
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+'))
      return std::nullopt;
  }
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // The whole text must be used up: "1-2" stops at the minus and is refused, and "1e999" is out of
  // range.
  if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> PropValue::number() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* s = std::get_if<std::string>(&v_)) return parseNumber(*s);
  return std::nullopt;
}

bool PropValue::operator==(const PropValue& o) const {
  if (v_.index() != o.v_.index()) return false;
  if (auto* r = std::get_if<RecordPtr>(&v_)) {
    const auto& q = std::get<RecordPtr>(o.v_);
    // Records compare by content, but a null one equals only another null, which also keeps the
    // next line from dereferencing it.
    if (!*r || !q) return *r == q;
    return **r == *q;
  }
  return v_ == o.v_;
}

const PropValue* PropertyTable::find(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

PropValue* PropertyTable::find(std::string_view key) {
  for (auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

PropValue& PropertyTable::set(std::string_view key, PropValue value) {
  // Overwriting in place keeps one entry per key, in its old position.
  if (auto* v = find(key)) {
    *v = std::move(value);
    return *v;
  }
  entries_.emplace_back(std::string(key), std::move(value));
  return entries_.back().second;
}

bool PropertyTable::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

bool PropertyTable::operator==(const PropertyTable& o) const { return entries_ == o.entries_; }

State& state() {
  static State s;
  return s;
}

void resetState() {
  // Drawn tiles and overlay texts leave the screen first, while the old state still holds them.
  clearAllWindows(true);
  for (auto& t : state().motion.overlay.texts)
    if (t) t->removeSelf();
  state() = State{};
}

}  // namespace tessel
