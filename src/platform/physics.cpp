#include "platform/physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/internal.hpp"
#include "platform/time.hpp"

namespace platform {
namespace {

constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;
// Box2D works in floats; positions beyond this many metres lose all precision.
constexpr double kMaxMetres = 1e7;
// Shape points are local to their body; this bound keeps a float's step well below the weld
// distance, so the checks here and Box2D's own arithmetic agree.
constexpr double kMaxShapeMetres = 4096;
// More points than this are refused rather than split (splitting grows with the square).
constexpr size_t kMaxPolygonPoints = 1000;

struct V {
  double x, y;
};
V sub(V a, V b) { return {a.x - b.x, a.y - b.y}; }
// Positive when b points counter-clockwise of a, taking the x axis towards the y axis as that
// direction. The convexity, ear and area tests all rest on this sign.
double cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double dist2(V a, V b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Twice the signed area by the shoelace sum, positive for a counter-clockwise ring. The square 0,0
// 30,0 30,30 0,30 adds 0 + 900 + 900 + 0 = 1800, an area of 900.
double area2(const std::vector<V>& p) {
  double s = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) s += cross(p[i], p[(i + 1) % n]);
  return s;
}

// Distance of b from the line through a and c (or from a when a and c coincide).
double offLine(V a, V b, V c) {
  // The distance is to the endless line, not to the segment, so a spike that runs out and back
  // along one line also counts as flat.
  double len = std::sqrt(dist2(a, c));
  if (len == 0) return std::sqrt(dist2(a, b));
  return std::fabs(cross(sub(c, a), sub(b, a))) / len;
}

// Geometry tolerances for one scale: points closer than `weld` are one point, a corner within
// `flat` of the line through its neighbours is no corner, parts below `minArea` are nothing.
struct Tolerance {
  // Lengths grow with the scale and the area with its square. With Box2D's slop of 0.005 m and 30
  // units per metre, weld is 0.15, flat is 0.003 and minArea is 0.0225 square units.
  double weld, flat, minArea;
  explicit Tolerance(double unitsPerMetre)
      : weld(b2_linearSlop * unitsPerMetre),
        flat(0.02 * b2_linearSlop * unitsPerMetre),
        minArea(b2_linearSlop * b2_linearSlop * unitsPerMetre * unitsPerMetre) {}
};

// Drops repeated points and straight corners, around the ring, until none is left.
void cleanRing(std::vector<V>& p, const Tolerance& tol) {
  // Both passes repeat because dropping a corner can bring two points together, and welding two
  // points can straighten a corner. Every further round has removed a point, so the loop ends.
  bool changed = true;
  while (changed && p.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < p.size() && p.size() >= 2; ++i) {
      size_t j = (i + 1) % p.size();
      if (dist2(p[i], p[j]) < tol.weld * tol.weld) {
        p.erase(p.begin() + static_cast<long>(j));
        changed = true;
        // Looks at the same point again with its new neighbour. At index 0 the unsigned value
        // wraps round and the loop's increment brings it back to 0.
        --i;
      }
    }
    for (size_t i = 0; p.size() >= 3 && i < p.size(); ++i) {
      size_t n = p.size();
      if (offLine(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) < tol.flat) {
        p.erase(p.begin() + static_cast<long>(i));
        changed = true;
        --i;
      }
    }
  }
}

// Every corner turns left and the outline goes round once: a star turns left at every corner too,
// but winds twice or more.
bool strictlyConvex(const std::vector<V>& p) {
  // Needs a counter-clockwise ring of at least 3 points, which the callers see to; a clockwise one
  // fails at its first corner.
  double turning = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const V a = sub(p[(i + 1) % n], p[i]), b = sub(p[(i + 2) % n], p[(i + 1) % n]);
    const double c = cross(a, b);
    if (c <= 0) return false;
    turning += std::atan2(c, a.x * b.x + a.y * b.y);
  }
  // A simple convex ring turns by 2 pi in all. A five-pointed star turns 144 degrees at each of
  // its 5 corners, which makes 720 degrees or 4 pi, so a limit of 3 pi parts the two with room for
  // rounding.
  return turning < 3 * M_PI;
}

// Takes a counter-clockwise triangle. Points on an edge count as inside, so an ear whose cut would
// run through another corner of the ring is held back.
bool inTriangle(V p, V a, V b, V c) {
  return cross(sub(b, a), sub(p, a)) >= 0 && cross(sub(c, b), sub(p, b)) >= 0 &&
         cross(sub(a, c), sub(p, c)) >= 0;
}

// Ear clipping of a counter-clockwise ring (positive area) into triangles of ring indices.
bool triangulate(const std::vector<V>& p, const Tolerance& tol, std::vector<std::vector<int>>& out) {
  std::vector<int> ring(p.size());
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
  // k is the corner being tried and misses counts the failures since the last cut.
  size_t k = 0, misses = 0;
  while (ring.size() > 3) {
    size_t m = ring.size();
    k %= m;
    int ia = ring[(k + m - 1) % m], ib = ring[k], ic = ring[(k + 1) % m];
    V a = p[ia], b = p[ib], c = p[ic];
    bool cut = false;
    if (offLine(a, b, c) < tol.flat) {
      cut = true;  // a straight corner goes without a triangle
    } else if (cross(sub(b, a), sub(c, b)) > 0) {
      bool blocked = false;
      for (int j : ring) {
        if (j == ia || j == ib || j == ic) continue;
        if (inTriangle(p[j], a, b, c)) {
          blocked = true;
          break;
        }
      }
      if (!blocked) {
        out.push_back({ia, ib, ic});
        cut = true;
      }
    }
    if (cut) {
      ring.erase(ring.begin() + static_cast<long>(k));
      if (k > 0) --k;  // the left neighbour may have become an ear
      misses = 0;
    } else {
      ++k;
      // A whole round without a cut means that no corner of the unchanged ring is an ear, so going
      // on would loop for ever.
      if (++misses > ring.size()) return false;
    }
  }
  // The last three corners are a triangle themselves, unless they are flat. A ring of n corners
  // therefore gives at most n - 2 triangles.
  if (offLine(p[ring[0]], p[ring[1]], p[ring[2]]) >= tol.flat)
    out.push_back({ring[0], ring[1], ring[2]});
  return true;
}

std::vector<V> pointsOf(const std::vector<V>& p, const std::vector<int>& idx) {
  std::vector<V> out;
  out.reserve(idx.size());
  for (int i : idx) out.push_back(p[i]);
  return out;
}

// Joins polygon a (which has the edge u->v) and polygon b (which has v->u) along that edge.
std::vector<int> join(const std::vector<int>& a, const std::vector<int>& b, int u, int v) {
  // Joining a = 0,1,2 and b = 0,2,3 along u = 2, v = 0 first copies a from v round to u, giving
  // 0,1,2, and then adds what b has between u and v, giving 0,1,2,3. The order stays
  // counter-clockwise and the shared edge disappears.
  std::vector<int> out;
  size_t na = a.size(), nb = b.size();
  size_t sa = std::find(a.begin(), a.end(), v) - a.begin();
  for (size_t i = 0; i < na; ++i) out.push_back(a[(sa + i) % na]);  // v ... u
  size_t sb = std::find(b.begin(), b.end(), u) - b.begin();
  for (size_t i = 1; i + 1 < nb; ++i) out.push_back(b[(sb + i) % nb]);  // after u, before v
  return out;
}

// Straight corners leave a joined polygon; it stays only if strictly convex and small enough.
bool acceptable(const std::vector<V>& p, std::vector<int>& idx, const Tolerance& tol) {
  // Changes idx in place, so the caller keeps the polygon without its straight corners. Removing
  // them before the count matters: a join of 9 points with one straight corner still fits the
  // limit of 8.
  for (size_t i = 0; idx.size() > 3 && i < idx.size(); ++i) {
    size_t n = idx.size();
    if (offLine(p[idx[(i + n - 1) % n]], p[idx[i]], p[idx[(i + 1) % n]]) < tol.flat) {
      idx.erase(idx.begin() + static_cast<long>(i));
      --i;
    }
  }
  return idx.size() <= static_cast<size_t>(b2_maxPolygonVertices) && strictlyConvex(pointsOf(p, idx));
}

// Greedy merge of neighbouring convex pieces (Hertel-Mehlhorn).
void mergeConvex(const std::vector<V>& p, std::vector<std::vector<int>>& polys, const Tolerance& tol) {
  // One number for a directed edge; both indices are below p.size(), so no two edges share a key.
  // With 10 points, edge 3 to 7 is 37 and edge 7 to 3 is 73.
  auto key = [&](int a, int b) { return static_cast<long long>(a) * static_cast<long long>(p.size()) + b; };
  std::unordered_map<long long, size_t> owner;
  std::vector<bool> alive(polys.size(), true);
  auto enter = [&](size_t i) {
    for (size_t e = 0, n = polys[i].size(); e < n; ++e) owner[key(polys[i][e], polys[i][(e + 1) % n])] = i;
  };
  auto leave = [&](size_t i) {
    for (size_t e = 0, n = polys[i].size(); e < n; ++e) {
      // Erases only the entries that still name this polygon, as another one may have entered the
      // same edge since.
      auto it = owner.find(key(polys[i][e], polys[i][(e + 1) % n]));
      if (it != owner.end() && it->second == i) owner.erase(it);
    }
  };
  for (size_t i = 0; i < polys.size(); ++i) enter(i);
  bool merged = true;
  // Passes go on until one merges nothing. Each merge retires a polygon, so this ends.
  while (merged) {
    merged = false;
    for (size_t i = 0; i < polys.size(); ++i) {
      if (!alive[i]) continue;
      for (size_t e = 0; e < polys[i].size(); ++e) {
        int u = polys[i][e], v = polys[i][(e + 1) % polys[i].size()];
        // All pieces run counter-clockwise, so a neighbour holds the shared edge in the opposite
        // direction.
        auto it = owner.find(key(v, u));
        if (it == owner.end() || it->second == i || !alive[it->second]) continue;
        size_t j = it->second;
        std::vector<int> joined = join(polys[i], polys[j], u, v);
        if (!acceptable(p, joined, tol)) continue;
        leave(i);
        leave(j);
        polys[i] = std::move(joined);
        alive[j] = false;
        enter(i);
        merged = true;
        e = static_cast<size_t>(-1);  // look at the new polygon's edges again
      }
    }
  }
  // Merged pieces kept their slots until now because owner refers to polygons by index; packing
  // the list earlier would make those indices wrong.
  std::vector<std::vector<int>> kept;
  for (size_t i = 0; i < polys.size(); ++i)
    if (alive[i]) kept.push_back(std::move(polys[i]));
  polys = std::move(kept);
}

// A final part: welded, straight corners gone, convex, 3 to 8 points, some area.
bool finishPart(std::vector<V>& part, const Tolerance& tol) {
  cleanRing(part, tol);
  return part.size() >= 3 && part.size() <= static_cast<size_t>(b2_maxPolygonVertices) &&
         strictlyConvex(part) && area2(part) / 2 >= tol.minArea;
}

bool finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e300; }

void warn(const std::string& what) { print("WARNING: physics: " + what); }

// A map number for a 16-bit filter field, or the default with a line.
template <typename T>
T filterField(const std::optional<double>& v, const char* name, double lo, double hi, T fallback) {
  if (!v) return fallback;
  // The range is tested before the cast because converting a double that does not fit the integer
  // type is undefined. A categoryBits of 65536 or 1.5 is reported and becomes the default 1.
  if (!std::isfinite(*v) || *v != std::trunc(*v) || *v < lo || *v > hi) {
    warn(std::string(name) + " " + fmtNum(*v) + " does not fit, default used");
    return fallback;
  }
  return static_cast<T>(*v);
}

// Settings go to Box2D as floats: anything beyond kMaxSetting would overflow or poison the solver.
constexpr double kMaxSetting = 1e9;

double setting(double v, double lo, double fallback, const char* name) {
  if (std::isfinite(v) && v >= lo && v <= kMaxSetting) return v;
  warn(std::string(name) + " " + fmtNum(v) + " is not usable, " + fmtNum(fallback) + " used");
  return fallback;
}

// The position limit applies in metres, so at 30 units per metre a coordinate must stay below 3e8
// units in size.
bool validPose(const Pose& p, double ppm) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.rotation) &&
         std::fabs(p.x / ppm) < kMaxMetres && std::fabs(p.y / ppm) < kMaxMetres &&
         std::fabs(p.rotation) < 1e9;
}

}  // namespace

std::optional<BodyType> bodyTypeFromName(std::string_view name) {
  if (name == "static") return BodyType::Static;
  if (name == "dynamic") return BodyType::Dynamic;
  if (name == "kinematic") return BodyType::Kinematic;
  return std::nullopt;
}

const char* bodyTypeName(BodyType type) {
  switch (type) {
    case BodyType::Static: return "static";
    case BodyType::Dynamic: return "dynamic";
    case BodyType::Kinematic: return "kinematic";
  }
  return "static";
}

// Takes x, y pairs in content units and gives counter-clockwise convex parts in the same units.
// The outline is cleaned, given one direction, and then either used whole or cut into triangles
// that are merged again. An empty result means failure, with the reason in why when the caller
// passed it; a dropped sliver is not a failure while another part remains.
std::vector<ConvexPart> convexParts(const std::vector<double>& flat, double unitsPerMetre, std::string* why) {
  std::vector<ConvexPart> out;
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return std::vector<ConvexPart>{};
  };
  // Written as a negated comparison so that NaN is refused as well.
  if (!(unitsPerMetre > 0) || !std::isfinite(unitsPerMetre)) return fail("bad scale");
  if (flat.size() % 2 != 0) return fail("odd number of coordinates");
  if (flat.size() / 2 > kMaxPolygonPoints) return fail("too many points");
  Tolerance tol(unitsPerMetre);
  std::vector<V> p;
  p.reserve(flat.size() / 2);
  for (size_t i = 0; i + 1 < flat.size(); i += 2) {
    if (!finite(flat[i]) || !finite(flat[i + 1]) || std::fabs(flat[i] / unitsPerMetre) > kMaxShapeMetres ||
        std::fabs(flat[i + 1] / unitsPerMetre) > kMaxShapeMetres)
      return fail("a coordinate is not a usable number");
    // Rounded as Box2D will store them, so every test below sees Box2D's values.
    p.push_back({static_cast<float>(flat[i] / unitsPerMetre) * unitsPerMetre,
                 static_cast<float>(flat[i + 1] / unitsPerMetre) * unitsPerMetre});
  }
  if (p.size() < 3) return fail("fewer than 3 points");
  cleanRing(p, tol);
  if (p.size() < 3) return fail("fewer than 3 distinct points, or all on one line");
  double a = area2(p);
  if (std::fabs(a) / 2 < tol.minArea) return fail("no area");
  // The convexity test, the ear clipping and the merge all expect counter-clockwise order, so a
  // clockwise outline is turned round before any of them.
  if (a < 0) std::reverse(p.begin(), p.end());

  std::vector<std::vector<V>> parts;
  // An outline that is already convex with few enough points needs no splitting and becomes a
  // single fixture.
  if (p.size() <= static_cast<size_t>(b2_maxPolygonVertices) && strictlyConvex(p)) {
    parts.push_back(p);
  } else {
    std::vector<std::vector<int>> polys;
    if (!triangulate(p, tol, polys)) return fail("cannot split the outline (does it cross itself?)");
    mergeConvex(p, polys, tol);
    for (const auto& idx : polys) parts.push_back(pointsOf(p, idx));
  }
  for (auto& part : parts) {
    if (!finishPart(part, tol)) continue;  // a sliver between proper parts
    ConvexPart cp;
    for (V v : part) cp.emplace_back(v.x, v.y);
    out.push_back(std::move(cp));
  }
  if (out.empty()) return fail("no usable part");
  return out;
}

// --- Body -----------------------------------------------------------------------------------

BodyType Body::type() const {
  if (!body_) return BodyType::Static;
  switch (body_->GetType()) {
    case b2_dynamicBody: return BodyType::Dynamic;
    case b2_kinematicBody: return BodyType::Kinematic;
    default: return BodyType::Static;
  }
}

namespace {
b2BodyType toBox2d(BodyType t) {
  switch (t) {
    case BodyType::Dynamic: return b2_dynamicBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
  }
  return b2_staticBody;
}
// Box2D asserts on a dynamic body whose inertia about its centre of mass is not positive in
// floats: a thin part far from the body's origin loses it to rounding. Its sum over the fixtures
// is replayed first, in its own order and precision.
bool box2dGivesInertia(const b2Body& body) {
  float mass = 0, inertia = 0;
  b2Vec2 centre = b2Vec2_zero;
  for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
    if (f->GetDensity() == 0.0f) continue;
    b2MassData md;
    f->GetMassData(&md);
    mass += md.mass;
    centre += md.mass * md.center;
    inertia += md.I;
  }
  if (mass > 0.0f) centre *= 1.0f / mass;
  if (!(inertia > 0.0f)) return true;  // Box2D leaves such a body without turning, unasked
  inertia -= mass * b2Dot(centre, centre);
  return inertia > 0.0f;
}

// Lets a dynamic body turn only where its inertia is positive in floats, with a line otherwise.
void allowTurning(b2Body& body) {
  if (body.GetType() != b2_dynamicBody || box2dGivesInertia(body))
    body.SetFixedRotation(false);
  else
    warn("the parts give no inertia in single precision; the body does not turn");
}
}  // namespace

void Body::setType(BodyType t) {
  if (!valid()) return;
  const b2BodyType type = toBox2d(t);
  if (type != b2_dynamicBody || body_->GetType() == b2_dynamicBody || body_->IsFixedRotation()) {
    body_->SetType(type);
    return;
  }
  // A body made dynamic here is checked as one made dynamic at the start; it keeps its spin.
  const float spin = body_->GetAngularVelocity();
  body_->SetFixedRotation(true);
  body_->SetType(type);
  allowTurning(*body_);
  if (!body_->IsFixedRotation()) body_->SetAngularVelocity(spin);
}

Pose Body::pose() const {
  // Once the Box2D body is gone, the handle answers with the last pose exchanged with the target.
  // Otherwise 2 m at 30 units per metre reads as 60, and pi / 2 radians as 90 degrees.
  if (!body_) return written_;
  double ppm = world_->ppm_;
  b2Vec2 p = body_->GetPosition();
  return {p.x * ppm, p.y * ppm, body_->GetAngle() * kDegPerRad};
}

void Body::setPose(const Pose& p) {
  if (!valid()) return;
  if (!validPose(p, world_->ppm_)) {
    warn("position " + fmtNum(p.x) + ", " + fmtNum(p.y) + " is not usable");
    return;
  }
  double ppm = world_->ppm_;
  body_->SetTransform(b2Vec2(static_cast<float>(p.x / ppm), static_cast<float>(p.y / ppm)),
                      static_cast<float>(p.rotation / kDegPerRad));
  // Reads the pose back as Box2D rounded it and gives the same numbers to the target. step() takes
  // a target that differs from written_ as moved from outside, and this keeps the call from
  // looking like such a move.
  written_ = pose();
  if (target_) target_->setPose(written_);
}

double Body::vx() const { return body_ ? body_->GetLinearVelocity().x * world_->ppm_ : 0; }
double Body::vy() const { return body_ ? body_->GetLinearVelocity().y * world_->ppm_ : 0; }

void Body::setVelocity(double vx, double vy) {
  if (!valid()) return;
  double ppm = world_->ppm_;
  if (!std::isfinite(vx) || !std::isfinite(vy) || std::fabs(vx / ppm) > kMaxMetres ||
      std::fabs(vy / ppm) > kMaxMetres) {
    warn("velocity " + fmtNum(vx) + ", " + fmtNum(vy) + " is not usable");
    return;
  }
  body_->SetLinearVelocity(b2Vec2(static_cast<float>(vx / ppm), static_cast<float>(vy / ppm)));
}

bool Body::isAwake() const { return body_ && body_->IsAwake(); }
void Body::setAwake(bool awake) {
  if (valid()) body_->SetAwake(awake);
}
bool Body::isActive() const { return body_ && body_->IsEnabled(); }
void Body::setActive(bool active) {
  if (valid()) body_->SetEnabled(active);
}

// Counts Box2D fixtures, not the parts of the definition: a concave outline counts once for each
// convex piece, and a skipped part not at all.
int Body::partCount() const {
  int n = 0;
  if (body_)
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) ++n;
  return n;
}

void Body::remove() {
  if (!body_ || pendingRemoval_) return;
  // step() is walking bodies_ now, so the entry must stay in place. The body is only marked, and
  // the next sweep() destroys it and drops it from the list.
  if (world_->stepping_) {
    pendingRemoval_ = true;
    world_->removals_ = true;
  } else {
    // The world's list may hold the last reference to this handle: touch no member after.
    PhysicsWorld* world = world_;
    world->destroy(*this);
    auto& list = world->bodies_;
    list.erase(std::remove_if(list.begin(), list.end(), [](const BodyPtr& b) { return !b->body_; }),
               list.end());
  }
}

// Box2D builds a polygon in floats: it welds points closer than half a linear slop, wraps their
// hull and asserts on a hull of fewer than 3 or more than 8 points, on a zero-length edge and on a
// tiny area. Parts checked in doubles can still fail there, so its steps are replayed first.
static bool box2dTakesPolygon(const b2Vec2* vertices, int count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  b2Vec2 ps[b2_maxPolygonVertices];
  int n = 0;
  // Squared, because it is compared with squared distances. Half a slop of 0.005 m is 0.0025 m.
  const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  for (int i = 0; i < count; ++i) {
    bool unique = true;
    for (int j = 0; j < n; ++j)
      if (b2DistanceSquared(vertices[i], ps[j]) < weld) unique = false;
    if (unique) ps[n++] = vertices[i];
  }
  if (n < 3) return false;
  // The walk starts at the rightmost point, the lower y winning a tie, which is certain to be a
  // corner of the hull.
  int i0 = 0;
  float x0 = ps[0].x;
  for (int i = 1; i < n; ++i) {
    if (ps[i].x > x0 || (ps[i].x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = ps[i].x;
    }
  }
  int hull[b2_maxPolygonVertices];
  int m = 0, ih = i0;
  for (;;) {
    // Rounding could keep the walk from coming back to its start; this stops it before it writes
    // past the end of hull.
    if (m >= b2_maxPolygonVertices) return false;
    hull[m] = ih;
    int ie = 0;
    for (int j = 1; j < n; ++j) {
      // The candidate is the current corner itself and gives no direction to compare with, so the
      // next point takes its place.
      if (ie == ih) {
        ie = j;
        continue;
      }
      const b2Vec2 r = ps[ie] - ps[hull[m]], v = ps[j] - ps[hull[m]];
      const float c = b2Cross(r, v);
      // A negative cross product puts j further clockwise than the candidate, so j is the better
      // next corner. On a tie the farther point wins, which leaves points in the middle of an edge
      // off the hull.
      if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
    }
    ++m;
    ih = ie;
    if (ie == i0) break;
  }
  if (m < 3) return false;
  float area = 0;
  for (int i = 0; i < m; ++i) {
    const b2Vec2 e = ps[hull[(i + 1) % m]] - ps[hull[i]];
    if (!(e.LengthSquared() > b2_epsilon * b2_epsilon)) return false;
    // Sums a fan of triangles from the first hull corner. With m = 4, i = 1 and i = 2 give the
    // triangles 0,1,2 and 0,2,3.
    if (i >= 1 && i + 1 < m) area += 0.5f * b2Cross(ps[hull[i]] - ps[hull[0]], ps[hull[i + 1]] - ps[hull[0]]);
  }
  return area > b2_epsilon;
}

// --- Display objects ------------------------------------------------------------------------

namespace {
// Links a body to a display object without keeping the object alive. The address is stored apart
// as the key, so the body's entry in byKey_ can still be found once the object has gone.
class DisplayTarget : public BodyTarget {
 public:
  explicit DisplayTarget(const DisplayObjectPtr& o) : object_(o), key_(o.get()) {}
  bool alive() const override {
    auto o = object_.lock();
    return o && !o->removed();
  }
  Pose pose() const override {
    auto o = object_.lock();
    return o ? Pose{o->x, o->y, o->rotation} : Pose{};
  }
  void setPose(const Pose& p) override {
    if (auto o = object_.lock()) {
      o->x = p.x;
      o->y = p.y;
      o->rotation = p.rotation;
    }
  }
  LocalBox box() const override {
    auto o = object_.lock();
    if (!o) return {};
    Bounds b = o->localBounds();
    if (b.empty) return {};
    // The scale is worked into the box because a Box2D body has none; rotation is left out, as the
    // body carries it. A negative scale swaps the ends: 0 to 40 at scale -1 becomes 0 and -40,
    // which min and max put back in order.
    double x1 = b.xMin * o->xScale, x2 = b.xMax * o->xScale;
    double y1 = b.yMin * o->yScale, y2 = b.yMax * o->yScale;
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  }
  const void* key() const override { return key_; }

 private:
  std::weak_ptr<DisplayObject> object_;
  const void* key_;
};
}  // namespace

std::shared_ptr<BodyTarget> displayTarget(const DisplayObjectPtr& object) {
  if (!object) return nullptr;
  return std::make_shared<DisplayTarget>(object);
}

BodyPtr PhysicsWorld::addBody(const DisplayObjectPtr& object, const BodyDef& def) {
  if (!object) {
    warn("a body needs an object to move");
    return nullptr;
  }
  return addBody(displayTarget(object), def);
}

// --- World ----------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(double pixelsPerMetre)
    : ppm_(pixelsPerMetre > 0 && std::isfinite(pixelsPerMetre) ? pixelsPerMetre : 30),
      world_(std::make_unique<b2World>(b2Vec2(0.0f, static_cast<float>(kDefaultGravityY)))) {
  bodies_.reserve(64);
}

PhysicsWorld::~PhysicsWorld() {
  // The runtime may outlive or predecease this world; its listener only checks the flag.
  *exists_ = false;
  // Callers may hold handles for longer than the world lives. With body_ null, their getters give
  // defaults and remove() does nothing, so no handle reaches into the freed world.
  for (auto& b : bodies_) {
    b->body_ = nullptr;
    b->world_ = nullptr;
    b->target_.reset();
  }
}

void PhysicsWorld::setGravity(double gx, double gy) {
  if (!std::isfinite(gx) || !std::isfinite(gy) || std::fabs(gx) > 1e6 || std::fabs(gy) > 1e6) {
    warn("gravity " + fmtNum(gx) + ", " + fmtNum(gy) + " is not usable");
    return;
  }
  // Gravity is passed on in metres per second squared, without the ppm_ factor that positions and
  // velocities get.
  world_->SetGravity(b2Vec2(static_cast<float>(gx), static_cast<float>(gy)));
}

std::pair<double, double> PhysicsWorld::gravity() const {
  b2Vec2 g = world_->GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::setIterations(int velocity, int position) {
  velocityIterations_ = std::clamp(velocity, 1, 100);
  positionIterations_ = std::clamp(position, 1, 100);
}

BodyPtr PhysicsWorld::addBody(std::shared_ptr<BodyTarget> target, const BodyDef& def) {
  if (!target) {
    warn("a body needs an object to move");
    return nullptr;
  }
  if (auto old = byKey_.find(target->key()); old != byKey_.end()) {
    Body* previous = old->second;
    if (previous->target_ && previous->target_->alive()) warn("the object already has a body; it is replaced");
    previous->remove();
  }
  Pose start = target->pose();
  if (!validPose(start, ppm_)) {
    warn("position " + fmtNum(start.x) + ", " + fmtNum(start.y) + " is not usable, 0, 0 used");
    start = {};
  }
  b2BodyDef bd;
  bd.type = toBox2d(def.type);
  bd.position.Set(static_cast<float>(start.x / ppm_), static_cast<float>(start.y / ppm_));
  bd.angle = static_cast<float>(start.rotation / kDegPerRad);
  bd.awake = def.awake;
  bd.enabled = def.active;
  // Fixed until the parts are known to give the body an inertia it can turn with.
  bd.fixedRotation = true;
  bd.bullet = def.bullet;
  bd.linearDamping = static_cast<float>(setting(def.linearDamping, 0, 0, "linear damping"));
  bd.angularDamping = static_cast<float>(setting(def.angularDamping, 0, 0, "angular damping"));
  bd.gravityScale = static_cast<float>(setting(def.gravityScale, -kMaxSetting, 1, "gravity scale"));

  auto body = std::make_shared<Body>();
  body->world_ = this;
  body->target_ = std::move(target);
  bd.userData.pointer = reinterpret_cast<uintptr_t>(body.get());
  body->body_ = world_->CreateBody(&bd);

  static const std::vector<BodyPart> defaultParts(1);
  const auto& parts = def.parts.empty() ? defaultParts : def.parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    const BodyPart& part = parts[i];
    std::string which = parts.size() > 1 ? "part " + std::to_string(i + 1) + ": " : "";
    b2FixtureDef fd;
    fd.density = static_cast<float>(setting(part.density, 0, 1, "density"));
    fd.friction = static_cast<float>(setting(part.friction, 0, 0.1, "friction"));
    fd.restitution = static_cast<float>(setting(part.bounce, 0, 0, "bounce"));
    fd.isSensor = part.sensor;
    if (part.filter) {
      fd.filter.categoryBits = filterField<uint16_t>(part.filter->categoryBits, "categoryBits", 0, 0xFFFF, 1);
      fd.filter.maskBits = filterField<uint16_t>(part.filter->maskBits, "maskBits", 0, 0xFFFF, 0xFFFF);
      fd.filter.groupIndex = filterField<int16_t>(part.filter->groupIndex, "groupIndex", -32768, 32767, 0);
    }
    if (part.radius) {
      double r = *part.radius / ppm_;
      if (!std::isfinite(r) || r < b2_linearSlop || r > kMaxShapeMetres) {
        warn(which + "radius " + fmtNum(*part.radius) + " is not usable, part skipped");
        continue;
      }
      b2CircleShape circle;
      circle.m_radius = static_cast<float>(r);
      fd.shape = &circle;
      body->body_->CreateFixture(&fd);
      continue;
    }
    std::vector<double> outline = part.shape;
    if (outline.empty()) {
      LocalBox b = body->target_->box();
      outline = {b.xMin, b.yMin, b.xMax, b.yMin, b.xMax, b.yMax, b.xMin, b.yMax};
    }
    std::string why;
    auto convex = convexParts(outline, ppm_, &why);
    if (convex.empty()) {
      warn(which + "polygon skipped: " + why);
      continue;
    }
    for (const auto& cp : convex) {
      b2Vec2 pts[b2_maxPolygonVertices];
      int n = 0;
      for (auto [x, y] : cp) pts[n++].Set(static_cast<float>(x / ppm_), static_cast<float>(y / ppm_));
      if (!box2dTakesPolygon(pts, n)) {
        warn(which + "polygon part skipped: degenerate in single precision");
        continue;
      }
      b2PolygonShape poly;
      poly.Set(pts, n);
      fd.shape = &poly;
      body->body_->CreateFixture(&fd);
    }
  }
  if (!def.fixedRotation) allowTurning(*body->body_);
  body->written_ = body->pose();
  byKey_[body->target_->key()] = body.get();
  bodies_.push_back(body);
  return body;
}

BodyPtr PhysicsWorld::bodyFor(const void* key) const {
  auto it = byKey_.find(key);
  if (it == byKey_.end() || !it->second->valid()) return nullptr;
  // byKey_ holds plain pointers, so the shared handle has to be found in the list.
  for (const auto& b : bodies_)
    if (b.get() == it->second) return b;
  return nullptr;
}

void PhysicsWorld::destroy(Body& b) {
  if (!b.body_) return;
  if (b.target_) {
    auto it = byKey_.find(b.target_->key());
    // The entry may already belong to a newer body for the same key, added during a step while
    // this one waited; then it must stay.
    if (it != byKey_.end() && it->second == &b) byKey_.erase(it);
  }
  world_->DestroyBody(b.body_);
  b.body_ = nullptr;
  b.pendingRemoval_ = false;
  b.target_.reset();
}

void PhysicsWorld::sweep() {
  if (!removals_) return;
  removals_ = false;
  for (auto& b : bodies_)
    if (b->pendingRemoval_) destroy(*b);
  bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [](const BodyPtr& b) { return !b->body_; }),
                bodies_.end());
}

// The bodies are brought into line with their targets first, dead ones are swept so that they take
// no part in the simulation, and only then does Box2D advance. A second sweep clears what was
// removed during the write-back.
void PhysicsWorld::step(double dt) {
  if (!std::isfinite(dt) || dt <= 0 || dt > 10) {
    if (!warnedStep_) warn("step of " + fmtNum(dt) + " s ignored");
    warnedStep_ = true;
    return;
  }
  if (stepping_) return;  // a target asked for a step from inside one
  stepping_ = true;
  // Indexes, not iterators: targets may add bodies while they are asked.
  for (size_t i = 0; i < bodies_.size(); ++i) {
    // The reference is to the handle, not to the list's slot, so it stays good when a target adds
    // a body and the list grows.
    Body& b = *bodies_[i];
    if (b.pendingRemoval_ || !b.body_) continue;
    if (!b.target_ || !b.target_->alive()) {
      b.pendingRemoval_ = true;
      removals_ = true;
      continue;
    }
    Pose p = b.target_->pose();
    // An exact match means nobody moved the target since the last exchange, and Box2D's own state
    // is left alone. If written_ has x 60 and the object now says 90, the body is set to 3 m at 30
    // units per metre.
    if (p.x == b.written_.x && p.y == b.written_.y && p.rotation == b.written_.rotation) continue;
    if (!validPose(p, ppm_)) {
      if (!b.warnedPose_) warn("object at " + fmtNum(p.x) + ", " + fmtNum(p.y) + " not followed");
      b.warnedPose_ = true;
      continue;
    }
    b.body_->SetTransform(b2Vec2(static_cast<float>(p.x / ppm_), static_cast<float>(p.y / ppm_)),
                          static_cast<float>(p.rotation / kDegPerRad));
    b.written_ = p;
  }
  sweep();
  world_->Step(static_cast<float>(dt), velocityIterations_, positionIterations_);
  for (size_t i = 0; i < bodies_.size(); ++i) {
    Body& b = *bodies_[i];
    if (b.pendingRemoval_ || !b.body_ || !b.target_) continue;
    if (b.body_->GetType() == b2_staticBody || !b.body_->IsEnabled()) continue;
    Pose p = b.pose();
    // A body at rest has the same pose as before, so its target is not written to.
    if (p.x == b.written_.x && p.y == b.written_.y && p.rotation == b.written_.rotation) continue;
    b.written_ = p;
    b.target_->setPose(p);
  }
  sweep();
  stepping_ = false;
}

void PhysicsWorld::start() {
  running_ = true;
  if (this == &physics()) return;  // the runtime steps the game's world itself
  // Keyed, so a second start keeps one listener; a runtime restart drops it and start adds it again.
  char key[48];
  std::snprintf(key, sizeof key, "physics %p", static_cast<void*>(this));
  std::weak_ptr<bool> exists = exists_;
  runtimeEvents().addEventListener(
      "enterFrame",
      [this, exists](Event&) {
        // The listener can outlive the world, so the flag is read before running_, which goes
        // through this.
        auto e = exists.lock();
        if (e && *e && running_) step(1.0 / kFrameRate);
        return false;
      },
      key);
}

// The frame listener stays registered and does nothing until start() sets the flag again.
void PhysicsWorld::stop() { running_ = false; }

void PhysicsWorld::clear() {
  for (auto& b : bodies_) {
    // In the middle of a step the bodies are only marked and the list is kept, because step() is
    // still indexing into it.
    if (stepping_) {
      b->pendingRemoval_ = true;
      removals_ = true;
    } else {
      destroy(*b);
    }
  }
  if (!stepping_) bodies_.clear();
}

size_t PhysicsWorld::bodyCount() const {
  size_t n = 0;
  for (const auto& b : bodies_)
    if (b->valid()) ++n;
  return n;
}

// Built on the first call, which may be the comparison in start().
PhysicsWorld& physics() {
  static PhysicsWorld world;
  return world;
}

void resetPhysics() {
  PhysicsWorld& w = physics();
  w.clear();
  w.stop();
  w.setGravity(0, PhysicsWorld::kDefaultGravityY);
  w.setIterations(PhysicsWorld::kDefaultVelocityIterations, PhysicsWorld::kDefaultPositionIterations);
}


}  // namespace platform
