// Named events and listeners, shared by display objects and the runtime.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class DisplayObject;

// An extra field of an event: number, text, flag, display object or any other value.
using EventValue = std::variant<double, bool, std::string, std::shared_ptr<DisplayObject>, std::any>;

// What a listener receives: the name, the touch fields where they apply and named extra fields.
struct Event {
  std::string name;  // "touch", "tap", "enterFrame", or any name a caller dispatches
  std::string phase;             // "began", "moved", "ended", "cancelled" for touches
  double x = 0, y = 0;           // content coordinates
  double xStart = 0, yStart = 0; // where the touch began
  int id = 0;                    // touch id
  double time = 0;               // ms since start
  int numTaps = 0;               // "tap"
  DisplayObject* target = nullptr;  // not owned; valid during the dispatch

  Event() = default;  // no name; touch fields 0, no target
  explicit Event(std::string n) : name(std::move(n)) {}  // named; the rest as the default

  // Sets a named field, replacing one of the same key.
  void setNumber(std::string_view key, double v);
  void setText(std::string_view key, std::string v);
  void setFlag(std::string_view key, bool v);
  void setObject(std::string_view key, std::shared_ptr<DisplayObject> v);
  void setAny(std::string_view key, std::any v);

  const EventValue* field(std::string_view key) const;  // nullptr when absent
  bool has(std::string_view key) const { return field(key) != nullptr; }  // of any kind
  // A field of that kind, or the fallback when it is absent or of another kind.
  double number(std::string_view key, double fallback = 0) const;
  std::string text(std::string_view key, std::string_view fallback = {}) const;
  bool flag(std::string_view key, bool fallback = false) const;
  std::shared_ptr<DisplayObject> object(std::string_view key) const;  // nullptr when absent or of another kind
  const std::any* any(std::string_view key) const;  // nullptr when absent or of another kind

  std::vector<std::pair<std::string, EventValue>> fields;  // the named fields in the order first set
};

// A listener returns true when it handled the event (this stops a touch from going further).
using Listener = std::function<bool(Event&)>;
using ListenerToken = std::uint64_t;  // 0 is never a valid token

// Something listeners can be added to, by event name; display objects and the runtime are ones.
class EventTarget {
 public:
  EventTarget() = default;  // no listeners until the first add
  // Not copyable: listeners capture the target they were added to.
  EventTarget(const EventTarget&) = delete;
  EventTarget& operator=(const EventTarget&) = delete;
  virtual ~EventTarget() = default;

  // With a non-empty key, a second add of the same (name, key) keeps the first registration
  // and returns its token.
  // A null listener adds nothing and gives 0.
  ListenerToken addEventListener(std::string_view name, Listener fn, std::string_view key = {});
  void removeEventListener(ListenerToken token);  // nothing for 0 or a token not registered here
  // Removes the listener registered under (name, key).
  void removeEventListener(std::string_view name, std::string_view key);
  // Removes every listener for name.
  void removeEventListeners(std::string_view name);
  void removeAllEventListeners();  // of every name, also during a dispatch
  bool hasEventListener(std::string_view name) const;  // a listener removed mid-dispatch no longer counts

  // Runs the listeners for e.name that are registered when the dispatch starts; listeners
  // removed meanwhile are skipped. Sets e.target when it is null. True if one returned true.
  virtual bool dispatchEvent(Event& e);

 protected:
  bool dispatchToListeners(Event& e);
  // Called after a listener for name is removed.
  virtual void listenerRemoved(std::string_view /*name*/) {}

 private:
  struct Entry {
    std::string name;
    std::string key;
    Listener fn;
    ListenerToken token = 0;
    bool alive = true;
  };
  // Most targets never get a listener: their table is made on the first one, and the target
  // stays small for the frame's walk over display objects.
  struct Table {
    std::vector<std::shared_ptr<Entry>> entries;
    int dispatching = 0;
    bool needsCompact = false;
  };
  void compact();
  std::unique_ptr<Table> table_;
};

}  // namespace platform
