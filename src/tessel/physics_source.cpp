// Body shape sources: registered in code, or read from checked JSON files; never code from data.
#include "platform/console.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"

namespace tessel {
namespace {

std::map<std::string, std::shared_ptr<ShapeSource>, std::less<>>& registry() { return state().shapeSources; }

// Accepts 1 to 128 ASCII letters, digits, underscores, dots and hyphens. With no slash allowed,
// the name can only fill a single file name inside the physics folder.
bool safeName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

PropertyTablePtr ShapeSource::get(std::string_view shapeId) const {
  auto it = shapes.find(shapeId);
  return it == shapes.end() ? nullptr : it->second;
}

// A source replaces the one already registered under the name. A null source removes the name, and
// does nothing if it is not registered.
void registerShapeSource(std::string_view name, std::shared_ptr<ShapeSource> source) {
  if (source)
    registry()[std::string(name)] = std::move(source);
  else if (auto it = registry().find(name); it != registry().end())
    registry().erase(it);
}

std::shared_ptr<ShapeSource> findShapeSource(std::string_view name) {
  // The registry is asked first, so a name registered in code need not pass safeName, and a file
  // already loaded is not read again while its entry stays.
  if (auto it = registry().find(name); it != registry().end()) return it->second;
  if (!safeName(name)) {
    platform::print("ERROR: physicsSource \"" + std::string(name) + "\" is not a shape source name");
    return nullptr;
  }
  const std::string path = "physics/" + std::string(name) + ".json";
  std::string reason;
  auto text = fileSource()("Resource", path, reason);
  if (!text) {
    platform::print("ERROR: shape source " + path + " not found");
    return nullptr;
  }
  auto value = decodeJsonText(*text);
  RecordPtr top = value ? value->record() : nullptr;
  if (!top) {
    platform::print("ERROR: shape source " + path + " is not a JSON object of shapes");
    return nullptr;
  }
  auto src = std::make_shared<ShapeSource>();
  for (auto& [id, v] : *top) {
    // A bad shape costs only itself; the rest of the file still loads.
    if (auto rec = v.record())
      src->shapes[id] = rec;
    else
      platform::print("WARNING(findShapeSource): shape " + id + " of " + path + " is not an object; ignored");
  }
  // Only a successful read is stored. After a failure the next call tries the file again and
  // prints its error again.
  registry()[std::string(name)] = src;
  return src;
}

}  // namespace tessel
