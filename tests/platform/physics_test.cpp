#include <gtest/gtest.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/physics.hpp"
#include "support/harness.hpp"

using platform::BodyDef;
using platform::BodyPart;
using platform::BodyType;
using platform::PhysicsWorld;
using platform::PoseTarget;

namespace {

// Captures the console for the length of a test.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { platform::setConsoleSink(nullptr); }

  std::shared_ptr<PoseTarget> target(double x, double y, double half = 0) {
    auto t = std::make_shared<PoseTarget>();
    t->current = {x, y, 0};
    t->bounds = {-half, -half, half, half};
    return t;
  }
  static BodyDef polygon(BodyType type, std::vector<double> shape) {
    BodyDef def;
    def.type = type;
    BodyPart part;
    part.shape = std::move(shape);
    def.parts.push_back(part);
    return def;
  }
  PhysicsWorld world;
  std::vector<std::string> lines;
};

double area(const platform::ConvexPart& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    auto [x1, y1] = p[i];
    auto [x2, y2] = p[(i + 1) % p.size()];
    s += x1 * y2 - x2 * y1;
  }
  return s / 2;
}

double area(const std::vector<double>& flat) {
  double s = 0;
  size_t n = flat.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    s += flat[2 * i] * flat[2 * j + 1] - flat[2 * j] * flat[2 * i + 1];
  }
  return std::fabs(s) / 2;
}

// A valley 480 wide: sloping sides and a flat floor at y = 260 between x = 200 and 280.
const std::vector<double> kValley = {0,   180, 20,  188, 40,  195, 80,  210, 120, 225, 160, 240,
                                     200, 260, 280, 260, 320, 240, 360, 225, 400, 210, 440, 195,
                                     460, 188, 480, 180, 480, 320, 0,   320};

}  // namespace

TEST_F(PhysicsTest, ABoxFallsIntoAValleyAndItsObjectFollows) {
  ASSERT_EQ(kValley.size(), 32u);
  auto ground = world.addBody(target(0, 0), polygon(BodyType::Static, kValley));
  EXPECT_GT(ground->partCount(), 1);
  auto box = target(240, 100, 10);
  BodyDef def;
  def.type = BodyType::Dynamic;
  auto body = world.addBody(box, def);
  ASSERT_EQ(body->partCount(), 1);

  double lastY = box->current.y;
  for (int frame = 0; frame < 15; ++frame) {
    world.step(1.0 / 30);
    EXPECT_GT(box->current.y, lastY);  // falling, and the object moves with the body
    lastY = box->current.y;
  }
  for (int frame = 0; frame < 300; ++frame) world.step(1.0 / 30);
  EXPECT_NEAR(box->current.x, 240, 0.5);
  EXPECT_NEAR(box->current.y, 250, 1.0);  // resting on the floor (Box2D keeps a thin skin)
  EXPECT_NEAR(box->current.rotation, 0, 0.5);
  EXPECT_FALSE(body->isAwake());
  EXPECT_NEAR(body->pose().y, box->current.y, 1e-9);
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(PhysicsTest, DegeneratePartsAreSkippedWithALine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { const char* what; std::vector<double> shape; };
  const Case cases[] = {
      {"two points", {0, 0, 10, 10}},
      {"odd count", {0, 0, 10, 0, 10}},
      {"collinear", {0, 0, 10, 0, 20, 0, 30, 0}},
      {"duplicates", {5, 5, 5, 5, 5, 5.01, 5.02, 5}},
      {"tiny area", {0, 0, 100, 0, 100, 0.001}},
      {"not a number", {0, 0, nan, 0, 10, 10}},
      {"infinite", {0, 0, 1e308, 0, 1e308, 1e308}},
      {"bow tie of no area", {0, 0, 10, 10, 10, 0, 0, 10}},
  };
  for (const auto& c : cases) {
    lines.clear();
    auto body = world.addBody(target(0, 0), polygon(BodyType::Static, c.shape));
    ASSERT_TRUE(body) << c.what;
    EXPECT_EQ(body->partCount(), 0) << c.what;
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0].rfind("WARNING: physics: polygon skipped: ", 0), 0u) << lines[0];
  }
  // A star turns the same way at every corner but winds twice: it is no convex part of its own
  // (found by the fuzzer: Box2D aborted on it). Whatever parts it gives turn once round.
  const std::vector<double> star = {8, 4, 4, 32, -12, 0, 8, 36, -52, -8};
  for (const auto& part : platform::convexParts(star, 30)) {
    double turning = 0;
    for (size_t i = 0, n = part.size(); i < n; ++i) {
      auto [x0, y0] = part[i];
      auto [x1, y1] = part[(i + 1) % n];
      auto [x2, y2] = part[(i + 2) % n];
      const double ax = x1 - x0, ay = y1 - y0, bx = x2 - x1, by = y2 - y1;
      turning += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    }
    EXPECT_NEAR(turning, 2 * M_PI, 1e-6);
  }
  EXPECT_TRUE(world.addBody(target(0, 0), polygon(BodyType::Dynamic, star)));

  // Bad circles and an empty default box; the good parts of a body stay.
  BodyDef def;
  def.parts.resize(4);
  def.parts[0].radius = 0.0;
  def.parts[1].radius = -3.0;
  def.parts[2].radius = 8.0;
  def.parts[3].shape = {0, 0, 10, 0, 10, 10};
  lines.clear();
  auto mixed = world.addBody(target(0, 0), def);
  EXPECT_EQ(mixed->partCount(), 2);
  EXPECT_EQ(lines.size(), 2u);
  lines.clear();
  EXPECT_EQ(world.addBody(target(0, 0, 0), BodyDef{})->partCount(), 0);
  EXPECT_EQ(lines.size(), 1u);
  world.step(1.0 / 30);
}

// A sliver far from the body's origin has an inertia about its centre that floats round to 0 or
// below, on which Box2D aborts (found by the fuzzer). Made dynamic at the start or later, such a
// body keeps its part and falls, but does not turn, with a line; a sound body gets no line.
TEST_F(PhysicsTest, ABodyWithoutInertiaInFloatsFallsWithoutTurning) {
  const std::vector<double> sliver = {-6328.62548828125, -6328.72119140625, -6328.72119140625, -6328.72119140625,
                                      -6328.72119140625, -6328.72119140625, -6328.72119140625, -6328.72119140625,
                                      -6328.72119140625, -6328.72119140625, -6328.72119140625, -6328.72119140625,
                                      -6328.72119140625, -6328.72119140625, -6327.72119140625, -6328.72119140625,
                                      -6328.72119140625, -6332.59619140625, -6328.72119140625, -6304.0029296875,
                                      -6328.72119140625, -6328.72119140625, 1.6278183610829238e-40, 9.240302203604276e-41};
  const std::string line = "WARNING: physics: the parts give no inertia in single precision; the body does not turn";
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "made dynamic later" : "dynamic at the start");
    lines.clear();
    auto body = world.addBody(target(0, 0), polygon(later ? BodyType::Static : BodyType::Dynamic, sliver));
    ASSERT_TRUE(body);
    if (later) body->setType(BodyType::Dynamic);
    EXPECT_GT(body->partCount(), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
    for (int i = 0; i < 5; ++i) world.step(1.0 / 30);
    EXPECT_GT(body->pose().y, 0);
    body->remove();
  }
  lines.clear();
  auto sound = world.addBody(target(0, 0), polygon(BodyType::Static, {0, 0, 20, 0, 20, 20, 0, 20}));
  sound->setType(BodyType::Dynamic);
  world.step(1.0 / 30);
  EXPECT_GT(sound->pose().y, 0);
  EXPECT_TRUE(lines.empty());
}

TEST_F(PhysicsTest, PolygonsSplitIntoValidConvexParts) {
  std::vector<double> star, circle, comb;
  for (int i = 0; i < 10; ++i) {
    double r = i % 2 ? 20 : 50, a = i * 3.14159265358979 / 5;
    star.push_back(r * std::cos(a));
    star.push_back(r * std::sin(a));
  }
  for (int i = 0; i < 20; ++i) {
    circle.push_back(40 * std::cos(i * 3.14159265358979 / 10));
    circle.push_back(40 * std::sin(i * 3.14159265358979 / 10));
  }
  for (int t = 0; t < 6; ++t) {  // teeth pointing up, y down
    comb.insert(comb.end(), {t * 20.0, 0, t * 20.0 + 10, 0, t * 20.0 + 10, 30, t * 20.0 + 20, 30});
  }
  comb.insert(comb.end(), {120, 50, 0, 50});
  struct Case { const char* what; std::vector<double> shape; };
  const Case cases[] = {
      {"valley", kValley},
      {"L shape", {0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20}},
      {"L shape the other way round", {0, 20, 10, 20, 10, 10, 20, 10, 20, 0, 0, 0}},
      {"star", star},
      {"20-gon", circle},
      {"comb", comb},
      {"square with a straight corner", {0, 0, 5, 0, 10, 0, 10, 10, 0, 10}},
  };
  for (const auto& c : cases) {
    std::string why;
    auto parts = platform::convexParts(c.shape, 30, &why);
    ASSERT_FALSE(parts.empty()) << c.what << ": " << why;
    double sum = 0;
    for (const auto& p : parts) {
      EXPECT_GE(p.size(), 3u) << c.what;
      EXPECT_LE(p.size(), 8u) << c.what;
      for (size_t i = 0; i < p.size(); ++i) {  // strictly convex, positive winding
        auto [x0, y0] = p[i];
        auto [x1, y1] = p[(i + 1) % p.size()];
        auto [x2, y2] = p[(i + 2) % p.size()];
        EXPECT_GT((x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1), 0) << c.what;
      }
      sum += area(p);
    }
    EXPECT_NEAR(sum, area(c.shape), 1e-3 * area(c.shape)) << c.what;
    // Box2D takes every part.
    auto body = world.addBody(target(0, 0), polygon(BodyType::Static, c.shape));
    EXPECT_EQ(body->partCount(), static_cast<int>(parts.size())) << c.what;
  }
  EXPECT_EQ(platform::convexParts({0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20}, 30).size(), 2u);
  EXPECT_TRUE(lines.empty());
}

TEST_F(PhysicsTest, RandomSimpleOutlinesSplitWithoutLoss) {
  // Star-shaped outlines (simple by construction) with 9 to 60 points, both windings.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> radius(5, 120);
  for (int round = 0; round < 200; ++round) {
    int n = 9 + round % 52;
    std::vector<double> flat;
    for (int i = 0; i < n; ++i) {
      double a = (round % 2 ? -1 : 1) * 2 * 3.14159265358979 * i / n, r = radius(rng);
      flat.push_back(std::round(r * std::cos(a) * 4) / 4);  // quarter pixels make straight runs
      flat.push_back(std::round(r * std::sin(a) * 4) / 4);
    }
    std::string why;
    auto parts = platform::convexParts(flat, 30, &why);
    ASSERT_FALSE(parts.empty()) << round << ": " << why;
    double sum = 0;
    for (const auto& p : parts) {
      ASSERT_LE(p.size(), 8u);
      sum += area(p);
    }
    EXPECT_NEAR(sum, area(flat), 1e-4 * area(flat)) << round;
  }
}

TEST_F(PhysicsTest, BodiesOfDeadOrRemovedObjectsGoSafely) {
  auto a = target(0, 0, 5), b = target(50, 0, 5);
  auto bodyA = world.addBody(a, BodyDef{});
  auto bodyB = world.addBody(b, BodyDef{});
  EXPECT_EQ(world.bodyFor(a.get()), bodyA);
  EXPECT_EQ(world.bodyCount(), 2u);
  a->isAlive = false;
  world.step(1.0 / 30);
  EXPECT_FALSE(bodyA->valid());
  EXPECT_EQ(world.bodyFor(a.get()), nullptr);
  EXPECT_EQ(world.bodyCount(), 1u);
  bodyA->setActive(false);  // a dead handle ignores everything
  bodyA->remove();

  // A target that removes bodies (its own and another) while the world writes poses back.
  struct Remover : PoseTarget {
    std::vector<platform::BodyPtr> victims;
    void setPose(const platform::Pose& p) override {
      PoseTarget::setPose(p);
      for (auto& v : victims) v->remove();
    }
  };
  auto r = std::make_shared<Remover>();
  r->current = {100, 0, 0};
  r->bounds = {-5, -5, 5, 5};
  auto bodyR = world.addBody(r, BodyDef{});
  r->victims = {bodyB, bodyR};
  world.step(1.0 / 30);
  EXPECT_FALSE(bodyB->valid());
  EXPECT_FALSE(bodyR->valid());
  EXPECT_EQ(world.bodyCount(), 0u);
  world.step(1.0 / 30);
  r->victims.clear();

  // Handles outlive their world.
  platform::BodyPtr survivor;
  {
    PhysicsWorld local;
    survivor = local.addBody(target(0, 0, 5), BodyDef{});
  }
  EXPECT_FALSE(survivor->valid());
  survivor->setPose({1, 2, 3});
  EXPECT_EQ(survivor->partCount(), 0);
}

TEST_F(PhysicsTest, MovedObjectsMoveTheirBodiesAndFlagsHold) {
  world.setGravity(0, 0);
  auto t = target(10, 20, 5);
  BodyDef def;
  def.type = BodyType::Kinematic;
  def.awake = false;
  auto body = world.addBody(t, def);
  EXPECT_FALSE(body->isAwake());
  EXPECT_EQ(body->type(), BodyType::Kinematic);
  t->current = {100, 200, 90};
  world.step(1.0 / 30);
  EXPECT_NEAR(body->pose().x, 100, 1e-3);
  EXPECT_NEAR(body->pose().y, 200, 1e-3);
  EXPECT_NEAR(body->pose().rotation, 90, 1e-3);

  body->setVelocity(30, 0);  // one metre per second
  world.step(1.0);
  EXPECT_NEAR(t->current.x, 130, 1e-3);
  body->setActive(false);
  world.step(1.0);
  EXPECT_NEAR(t->current.x, 130, 1e-3);
  EXPECT_FALSE(body->isActive());

  // An object moved somewhere unusable is not followed, and the world goes on.
  lines.clear();
  t->current.x = std::numeric_limits<double>::infinity();
  world.step(1.0 / 30);
  world.step(1.0 / 30);
  EXPECT_EQ(lines.size(), 1u);
  world.step(-1);
  world.step(std::nan(""));
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(PhysicsTest, FiltersAndSettingsAreChecked) {
  BodyDef def;
  BodyPart part;
  part.radius = 10;
  part.filter = platform::CollisionFilter{2.0, 70000.0, -3.0};
  part.density = -1;
  part.friction = std::nan("");
  def.parts = {part};
  auto body = world.addBody(target(0, 0), def);
  ASSERT_EQ(body->partCount(), 1);
  const b2Fixture* f = body->box2d()->GetFixtureList();
  EXPECT_EQ(f->GetFilterData().categoryBits, 2);
  EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);  // 70000 does not fit
  EXPECT_EQ(f->GetFilterData().groupIndex, -3);
  EXPECT_FLOAT_EQ(f->GetDensity(), 1);
  EXPECT_FLOAT_EQ(f->GetFriction(), 0.1f);
  EXPECT_EQ(lines.size(), 3u);
  // Numbers too large for Box2D's floats fall back as well.
  BodyDef big = def;
  big.parts[0].filter.reset();
  big.parts[0].density = 1e300;
  big.parts[0].friction = 1e40;
  big.gravityScale = -1e300;
  auto heavy = world.addBody(target(0, 0), big);
  ASSERT_EQ(heavy->partCount(), 1);
  EXPECT_FLOAT_EQ(heavy->box2d()->GetFixtureList()->GetDensity(), 1);
  EXPECT_FLOAT_EQ(heavy->box2d()->GetFixtureList()->GetFriction(), 0.1f);
  EXPECT_FLOAT_EQ(heavy->box2d()->GetGravityScale(), 1);
  EXPECT_EQ(lines.size(), 6u);

  // Two objects in the same negative group never collide: the ball falls through the floor.
  world.setGravity(0, 9.8);
  BodyDef floor = polygon(BodyType::Static, {-100, 0, 100, 0, 100, 20, -100, 20});
  floor.parts[0].filter = platform::CollisionFilter{std::nullopt, std::nullopt, -1.0};
  world.addBody(target(0, 100), floor);
  BodyDef ball;
  ball.parts.resize(1);
  ball.parts[0].radius = 5;
  ball.parts[0].filter = platform::CollisionFilter{std::nullopt, std::nullopt, -1.0};
  auto falling = target(0, 50);
  world.addBody(falling, ball);
  for (int i = 0; i < 60; ++i) world.step(1.0 / 30);
  EXPECT_GT(falling->current.y, 150);

  EXPECT_EQ(platform::bodyTypeFromName("kinematic"), BodyType::Kinematic);
  EXPECT_FALSE(platform::bodyTypeFromName("Dynamic"));
}

// The world steps with the frames and moves real display objects; removing one ends its body.
TEST(PhysicsDisplay, BodiesMoveDisplayObjectsFrameByFrame) {
  harness::Platform plat;
  PhysicsWorld world;
  auto ground = platform::newRect(nullptr, 0, 200, 480, 40);
  world.addBody(ground, [] {
    BodyDef d;
    d.type = BodyType::Static;
    return d;
  }());
  auto crate = platform::newRect(nullptr, 230, 100, 20, 20);  // top-left anchor: box 0..20
  auto body = world.addBody(crate, BodyDef{});
  ASSERT_EQ(body->partCount(), 1);
  EXPECT_EQ(world.bodyFor(crate.get()), body);
  world.start();
  world.start();
  plat.frames(10);
  EXPECT_GT(crate->y, 100);
  plat.frames(120);
  EXPECT_NEAR(crate->y, 180, 1.0);  // its bottom edge rests on the ground's top at 200
  EXPECT_NEAR(crate->x, 230, 0.5);
  world.stop();
  crate->x = 300;  // moved by hand: the body follows at the next step
  world.step(1.0 / 30);
  EXPECT_NEAR(body->pose().x, 300, 1e-3);

  crate->removeSelf();
  world.step(1.0 / 30);
  EXPECT_FALSE(body->valid());
  EXPECT_EQ(world.bodyCount(), 1u);
  auto ball = platform::newCircle(nullptr, 100, 0, 10);
  BodyDef def;
  def.parts.resize(1);
  def.parts[0].radius = 10;
  auto ballBody = world.addBody(ball, def);
  ball.reset();  // nothing holds the circle but the stage
  platform::resetStage();
  world.step(1.0 / 30);
  EXPECT_FALSE(ballBody->valid());
}

// The runtime steps the game's world each frame: a rectangle with a body (its anchored box as the
// shape) falls onto a static floor and rests on it; removing it takes its body away.
TEST(Physics, DisplayObjectsFallWithTheFrames) {
  harness::Platform p;
  auto& world = platform::physics();
  EXPECT_EQ(world.bodyCount(), 0u);
  auto floor = platform::newRect(nullptr, 240, 300, 480, 20);
  floor->anchorX = floor->anchorY = 0.5;
  BodyDef fixed;
  fixed.type = BodyType::Static;
  world.addBody(floor, fixed);
  auto box = platform::newRect(nullptr, 240, 100, 20, 20);
  box->anchorX = box->anchorY = 0.5;
  BodyDef falling;
  falling.type = BodyType::Dynamic;
  auto body = world.addBody(box, falling);
  ASSERT_EQ(body->partCount(), 1);
  p.frames(10);
  EXPECT_GT(box->y, 100);
  p.advance(3000);
  EXPECT_NEAR(box->y, 300 - 10 - 10, 1);  // resting on the floor's top face
  EXPECT_EQ(world.bodyFor(box.get()), body);
  box->removeSelf();
  p.frames(1);
  EXPECT_FALSE(body->valid());
  EXPECT_EQ(world.bodyCount(), 1u);
}
