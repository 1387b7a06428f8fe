// Drawing map objects: tile objects, ellipses, polygons, polylines and rectangles become display
// objects registered as sprites, with an automatic body on physics layers and an optional light.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "tessel/state.hpp"

namespace tessel {

// Removes every sprite of that name, then draws the first drawable object of that name again.
platform::DisplayObjectPtr redrawObject(std::string_view name);
// Draws the first drawable object of that name (again, if drawn before); null when there is none.
platform::DisplayObjectPtr drawObject(std::string_view name);
// Draws every drawable object, layers from 1 upwards, each layer's objects in order.
std::vector<platform::DisplayObjectPtr> drawObjects();

// Draws one object of a layer; null when it cannot be drawn.
platform::DisplayObjectPtr drawMapObject(const MapObjectPtr& object, int layer);

// An object is drawable when it has a gid or any of physics, lineColor, fillColor, lineWidth.
bool isDrawable(const MapObject& object);

// The body an object gets on a physics layer, as built (exposed for tests); none when the object
// asks for no body. `error` is set when the outline cannot be cut into parts.
struct ObjectBody {
  platform::BodyDef def;
  bool keepFlags = false;  // the body's awake and active flags stay as the physics facility sets them
};
std::optional<ObjectBody> objectBody(const MapObject& object, int layer, std::string* error = nullptr);

}  // namespace tessel
