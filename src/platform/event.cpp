/*
 * Stores an event's extra fields and runs the listeners registered for its name. Fields sit in a
 * list searched by key, and the typed getters answer only when the stored type matches. Listeners
 * are shared entries in registration order; removing one clears its alive flag, and the entry
 * leaves the list at once or, while a dispatch is running, when the outermost dispatch ends.
 * Removal then reports the name through listenerRemoved.
 */
#include "platform/event.hpp"

#include <algorithm>

namespace platform {

namespace {
// Counts up before returning, so the first token is 1 and 0 stays free to mean no listener. One
// counter serves all targets.
ListenerToken nextToken() {
  static ListenerToken n = 0;
  return ++n;
}
}  // namespace

// ---- Event fields -----------------------------------------------------------------------------

namespace {
void put(std::vector<std::pair<std::string, EventValue>>& fields, std::string_view key, EventValue v) {
  // Setting a key again replaces its value in place, even with one of another type.
  for (auto& [k, val] : fields)
    if (k == key) {
      val = std::move(v);
      return;
    }
  fields.emplace_back(std::string(key), std::move(v));
}
}  // namespace

// The index picks the variant alternative outright, in EventValue's order. The getters test the
// same numbers, so reordering the variant means changing both sides.
void Event::setNumber(std::string_view key, double v) { put(fields, key, EventValue(std::in_place_index<0>, v)); }
void Event::setFlag(std::string_view key, bool v) { put(fields, key, EventValue(std::in_place_index<1>, v)); }
void Event::setText(std::string_view key, std::string v) { put(fields, key, EventValue(std::in_place_index<2>, std::move(v))); }
void Event::setObject(std::string_view key, std::shared_ptr<DisplayObject> v) {
  put(fields, key, EventValue(std::in_place_index<3>, std::move(v)));
}
void Event::setAny(std::string_view key, std::any v) { put(fields, key, EventValue(std::in_place_index<4>, std::move(v))); }

// The result points into the fields vector, so adding another field can invalidate it.
const EventValue* Event::field(std::string_view key) const {
  for (const auto& [k, v] : fields)
    if (k == key) return &v;
  return nullptr;
}

double Event::number(std::string_view key, double fallback) const {
  const EventValue* v = field(key);
  if (v && v->index() == 0) return std::get<0>(*v);
  return fallback;
}

std::string Event::text(std::string_view key, std::string_view fallback) const {
  const EventValue* v = field(key);
  if (v && v->index() == 2) return std::get<2>(*v);
  return std::string(fallback);
}

bool Event::flag(std::string_view key, bool fallback) const {
  const EventValue* v = field(key);
  if (v && v->index() == 1) return std::get<1>(*v);
  return fallback;
}

std::shared_ptr<DisplayObject> Event::object(std::string_view key) const {
  const EventValue* v = field(key);
  if (v && v->index() == 3) return std::get<3>(*v);
  return nullptr;
}

const std::any* Event::any(std::string_view key) const {
  const EventValue* v = field(key);
  if (v && v->index() == 4) return &std::get<4>(*v);
  return nullptr;
}

// ---- Listeners --------------------------------------------------------------------------------

ListenerToken EventTarget::addEventListener(std::string_view name, Listener fn, std::string_view key) {
  if (!fn) return 0;
  if (!table_) table_ = std::make_unique<Table>();
  if (!key.empty()) {
    // A live duplicate wins and the new fn is dropped. A dead entry still awaiting compaction does
    // not block adding the pair again.
    for (const auto& e : table_->entries)
      if (e->alive && e->name == name && e->key == key) return e->token;
  }
  auto e = std::make_shared<Entry>();
  e->name = std::string(name);
  e->key = std::string(key);
  e->fn = std::move(fn);
  e->token = nextToken();
  ListenerToken t = e->token;
  table_->entries.push_back(std::move(e));
  return t;
}

void EventTarget::compact() {
  // Erasing now would shift the indices that a running dispatch walks by.
  if (table_->dispatching > 0) {
    table_->needsCompact = true;
    return;
  }
  std::erase_if(table_->entries, [](const std::shared_ptr<Entry>& e) { return !e->alive; });
  table_->needsCompact = false;
}

void EventTarget::removeEventListener(ListenerToken token) {
  if (token == 0 || !table_) return;
  for (auto& e : table_->entries)
    if (e->alive && e->token == token) {
      e->alive = false;
      // compact may destroy the entry and invalidate the loop, so the name is copied first and the
      // function returns without going on.
      std::string name = e->name;
      compact();
      listenerRemoved(name);
      return;
    }
}

void EventTarget::removeEventListener(std::string_view name, std::string_view key) {
  if (!table_) return;
  for (auto& e : table_->entries)
    if (e->alive && e->name == name && e->key == key) {
      e->alive = false;
      compact();
      listenerRemoved(name);
      return;
    }
}

void EventTarget::removeEventListeners(std::string_view name) {
  if (!table_) return;
  bool any = false;
  for (auto& e : table_->entries)
    if (e->alive && e->name == name) {
      e->alive = false;
      any = true;
    }
  if (!any) return;
  compact();
  listenerRemoved(name);
}

void EventTarget::removeAllEventListeners() {
  if (!table_) return;
  std::vector<std::string> names;
  for (auto& e : table_->entries)
    if (e->alive) {
      e->alive = false;
      // Names are gathered once each before compact can free the entries, so listenerRemoved runs
      // once per name rather than per listener.
      if (std::find(names.begin(), names.end(), e->name) == names.end()) names.push_back(e->name);
    }
  compact();
  for (const auto& n : names) listenerRemoved(n);
}

bool EventTarget::hasEventListener(std::string_view name) const {
  if (!table_) return false;
  for (const auto& e : table_->entries)
    if (e->alive && e->name == name) return true;
  return false;
}

bool EventTarget::dispatchEvent(Event& e) { return dispatchToListeners(e); }

bool EventTarget::dispatchToListeners(Event& e) {
  if (!table_) return false;
  // Listeners added during the dispatch sit beyond `count` and wait for the next one. The table
  // stays where it is: it is made once and kept.
  Table& t = *table_;
  const std::size_t count = t.entries.size();
  bool handled = false;
  ++t.dispatching;
  for (std::size_t i = 0; i < count && i < t.entries.size(); ++i) {
    std::shared_ptr<Entry> entry = t.entries[i];  // keeps the callable alive while it runs
    // Checked just before each call, so a listener removed by an earlier one in this same dispatch
    // is skipped.
    if (!entry->alive || entry->name != e.name) continue;
    if (entry->fn(e)) handled = true;
  }
  --t.dispatching;
  // A listener may dispatch on the same target again, taking the counter to 2. Only the outer
  // call, back at 0, erases the dead entries.
  if (t.dispatching == 0 && t.needsCompact) compact();
  return handled;
}

}  // namespace platform
