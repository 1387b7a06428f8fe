// 2D rigid-body physics on Box2D: one world, bodies that move display objects.
//
// Content units (pixels) map to metres by a fixed scale (30 per metre); y grows downwards and
// angles are degrees clockwise, as on the screen. Shapes are given in content units relative to
// the body's origin, which is the position of the object it moves. Every part is checked before
// it reaches Box2D: a polygon that is concave or has more than 8 points is split into convex
// parts; degenerate parts are skipped with a console line.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class b2World;
class b2Body;

namespace platform {

class DisplayObject;

// How a body moves: not at all, under forces, or at the velocity it is given.
enum class BodyType { Static, Dynamic, Kinematic };
// "static", "dynamic", "kinematic"; anything else gives nullopt.
std::optional<BodyType> bodyTypeFromName(std::string_view name);
// The name bodyTypeFromName reads; "static" for a value outside the enum.
const char* bodyTypeName(BodyType type);

// Collision filter fields as map data gives them (numbers, each optional). A value that does not
// fit Box2D's 16-bit fields is dropped with a console line and the default is used.
struct CollisionFilter {
  std::optional<double> categoryBits;  // default 1
  std::optional<double> maskBits;      // default 0xFFFF
  std::optional<double> groupIndex;    // default 0
};

// One part of a body. With a radius it is a circle about the origin; else with a shape (x1, y1,
// x2, y2, ... at least three points) a polygon; else the box of the attached object.
struct BodyPart {
  // Negative or not a number: a console line and the default. Density in kg per square metre,
  // bounce the share of speed kept in a collision.
  double density = 1;
  double friction = 0.1;
  double bounce = 0;
  std::optional<double> radius;  // content units; too small or too large skips the part with a line
  std::vector<double> shape;  // content units, from the body's origin
  std::optional<CollisionFilter> filter;
  bool sensor = false;  // detects contacts, pushes nothing
};

// How a body is made: its type, parts and Box2D's flags; damping per second, gravity as a factor.
struct BodyDef {
  BodyType type = BodyType::Dynamic;
  std::vector<BodyPart> parts;  // none: one default part
  bool awake = true;  // false: starts asleep
  bool active = true;  // false: takes no part in the world until made active
  bool fixedRotation = false;  // never turns
  bool bullet = false;  // checked against tunnelling through thin bodies
  // Damping below 0 or not a number, and a gravity scale not a number: a console line and the default.
  double linearDamping = 0;
  double angularDamping = 0;
  double gravityScale = 1;
};

// Where a body or object stands: position in content units, rotation in degrees.
struct Pose {
  double x = 0, y = 0;
  double rotation = 0;  // degrees clockwise
};

// The box around an object's origin, unrotated, in content units.
struct LocalBox {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // may start left of or above the origin
};

// What a body moves. The world reads the pose before each step (a changed pose moves the body
// there) and writes it after. A body whose target is no longer alive goes at the next step.
class BodyTarget {
 public:
  virtual ~BodyTarget() = default;  // the world holds its targets shared
  virtual bool alive() const = 0;  // false: the body goes at the next step
  virtual Pose pose() const = 0;  // content units, degrees clockwise
  virtual void setPose(const Pose& pose) = 0;  // called after each step with the body's new pose
  virtual LocalBox box() const { return {}; }  // the box of a part with neither radius nor shape
  // Identifies the target for bodyFor() (a display object gives its own address).
  virtual const void* key() const { return this; }
};

// A plain target for headless use and tests.
class PoseTarget : public BodyTarget {
 public:
  Pose current;  // read and written by the world
  LocalBox bounds;  // what box() gives
  bool isAlive = true;  // false: the body goes at the next step
  // The target's calls, on the fields above.
  bool alive() const override { return isAlive; }
  Pose pose() const override { return current; }
  void setPose(const Pose& p) override { current = p; }
  LocalBox box() const override { return bounds; }
};

class DisplayObject;
// A display object as a target: its x, y and rotation; its bounds (scaled) as the default box;
// alive while it exists and is not removed.
std::shared_ptr<BodyTarget> displayTarget(const std::shared_ptr<DisplayObject>& object);

class PhysicsWorld;

// A handle to a body. It stays safe to use after the body is gone: it then reads as invalid and
// its setters do nothing.
class Body {
 public:
  bool valid() const { return body_ != nullptr && !pendingRemoval_; }  // false once removed, even mid-step
  BodyType type() const;  // Static for an invalid body
  void setType(BodyType type);  // a body made dynamic may turn only when its parts give it an inertia
  Pose pose() const;  // content units, degrees clockwise
  // Moves the target too; a position that is not usable prints a line and changes nothing.
  void setPose(const Pose& pose);
  // Velocity in content units per second; 0 for an invalid body. A velocity not a number or far too
  // fast: a console line, nothing changes.
  double vx() const;
  double vy() const;
  void setVelocity(double vx, double vy);  // content units per second
  // Box2D's sleep and enabled flags; false for an invalid body, setting one does nothing.
  bool isAwake() const;
  void setAwake(bool awake);
  bool isActive() const;
  void setActive(bool active);
  int partCount() const;  // parts that reached Box2D
  // Destroys the body; during a step it goes once the step ends.
  void remove();
  BodyTarget* target() const { return target_.get(); }  // null once the body is gone
  b2Body* box2d() const { return body_; }  // the Box2D body, null once gone; its units are metres

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  std::shared_ptr<BodyTarget> target_;
  Pose written_;  // the pose last written to the target
  bool pendingRemoval_ = false;
  bool warnedPose_ = false;
};

using BodyPtr = std::shared_ptr<Body>;

// A convex polygon in the input's units: 3 to 8 points, clockwise on the y-down screen
// (positive shoelace area).
using ConvexPart = std::vector<std::pair<double, double>>;

// Splits a flat point list into convex parts Box2D accepts, in the same units. `unitsPerMetre`
// sets the size below which points merge and parts count as degenerate. Gives no parts and the
// reason when the outline is degenerate or crosses itself.
std::vector<ConvexPart> convexParts(const std::vector<double>& flat, double unitsPerMetre,
                                    std::string* why = nullptr);

// A Box2D world in content units (pixelsPerMetre of them to a metre; a scale not above 0 is 30).
class PhysicsWorld {
 public:
  // The world's start: gravity straight down in metres per second squared, and Box2D's solver
  // iterations a step.
  static constexpr double kDefaultGravityY = 9.8;
  static constexpr int kDefaultVelocityIterations = 8, kDefaultPositionIterations = 3;

  explicit PhysicsWorld(double pixelsPerMetre = 30);  // starts with gravity (0, 9.8)
  ~PhysicsWorld();  // bodies left become invalid handles
  // Bodies point at their world: not copyable.
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  double pixelsPerMetre() const { return ppm_; }  // content units per metre
  // Metres per second squared, y down; default (0, 9.8).
  void setGravity(double gx, double gy);  // not a number or beyond 1e6: a console line, nothing changes
  std::pair<double, double> gravity() const;
  void setIterations(int velocity, int position);  // Box2D's solver passes, each clamped to 1..100

  // Makes a body at the target's pose. Parts that cannot be made are skipped with a line; the
  // body exists even when none is left.
  BodyPtr addBody(std::shared_ptr<BodyTarget> target, const BodyDef& def);
  // A body that moves a display object; the object may have one body, a second replaces it.
  BodyPtr addBody(const std::shared_ptr<DisplayObject>& object, const BodyDef& def);
  // The body of a target key (a display object's address), or nullptr.
  BodyPtr bodyFor(const void* key) const;

  // Once per frame, dt in seconds: drops bodies of dead targets, moves bodies whose target was
  // moved, steps the world, then writes the poses back.
  void step(double dt);
  // Steps once per frame (one frame's time) until stop(). The game's world, physics(), is
  // stepped by the runtime and started by init(); another world listens to "enterFrame", and a
  // restarted runtime forgets that listener: start it again after init().
  void start();
  void stop();
  bool running() const { return running_; }  // between start() and stop()
  // Destroys every body.
  void clear();
  size_t bodyCount() const;  // bodies still valid
  b2World* box2d() { return world_.get(); }  // Box2D's own world, in metres

 private:
  friend class Body;
  void destroy(Body& body);
  void sweep();
  double ppm_;
  std::unique_ptr<b2World> world_;
  std::vector<BodyPtr> bodies_;
  std::unordered_map<const void*, Body*> byKey_;
  int velocityIterations_ = kDefaultVelocityIterations, positionIterations_ = kDefaultPositionIterations;
  bool stepping_ = false;
  bool removals_ = false;
  bool warnedStep_ = false;
  bool running_ = false;
  std::shared_ptr<bool> exists_ = std::make_shared<bool>(true);
};

// The game's one world; the runtime steps it once per frame (after the frame event, delayed
// calls and tweens, before drawing).
PhysicsWorld& physics();

}  // namespace platform
