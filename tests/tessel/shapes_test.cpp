// Triangulation, ellipse slices, polyline quadrilaterals and the isometric point projection.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics.hpp"
#include "tessel/shapes.hpp"

using namespace tessel;

namespace {

using Pts = std::vector<Point>;
using Tris = std::vector<Triangle>;

// Half the absolute cross product of the two edges leaving t[0], so the corner order does not
// matter. For (0,0), (10,0), (10,10) it gives |10 * 10 - 10 * 0| / 2 = 50.
double area(const Triangle& t) {
  return std::abs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
}

TEST(Triangulate, KnownOutlines) {
  struct Case {
    const char* what;
    Pts in;
    Tris out;
  };
  // The comparison below is exact, so the order of the triangles and the first corner of each one
  // count too. The L shape has six corners and gives 6 - 2 = 4 triangles. A lone triangle comes
  // back with its corners as given, whichever way round they run.
  const std::vector<Case> cases = {
      {"square clockwise", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{{0, 0}, {10, 0}, {10, 10}}}, {{{0, 10}, {0, 0}, {10, 10}}}}},
      {"L shape",
       {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}},
       {{{{0, 0}, {20, 0}, {20, 10}}},
        {{{0, 0}, {20, 10}, {10, 10}}},
        {{{0, 20}, {0, 0}, {10, 10}}},
        {{{10, 20}, {0, 20}, {10, 10}}}}},
      {"straight corner cut without a triangle",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{{{0, 10}, {0, 0}, {10, 0}}}, {{{10, 10}, {0, 10}, {10, 0}}}}},
      {"triangle in either order", {{0, 0}, {0, 10}, {10, 0}}, {{{{0, 0}, {0, 10}, {10, 0}}}}},
      {"three points on a line", {{0, 0}, {5, 0}, {10, 0}}, {}},
      {"too few corners", {{0, 0}, {5, 5}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh string for each case keeps a message from one outline out of the next. Points on a
    // line and too few corners give an empty list without an error.
    std::string error;
    EXPECT_EQ(triangulate(c.in, &error), c.out);
    EXPECT_EQ(error, "");
  }
}

TEST(Triangulate, AnticlockwiseOutlinesAreWalkedBackwards) {
  // Tiled keeps the order the author drew: the same square the other way round is still a square.
  std::string error;
  const auto tris = triangulate({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(tris.size(), 2u);
  // Only the total area is compared, which leaves the order of triangles and corners open here: 50
  // + 50 = 100.
  EXPECT_DOUBLE_EQ(area(tris[0]) + area(tris[1]), 100);
}

TEST(Triangulate, NonFiniteCornersReportTheError) {
  std::string error;
  EXPECT_TRUE(triangulate({{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}, &error).empty());
  EXPECT_EQ(error, kTriangulateError);
}

TEST(Triangulate, ConcaveStarGivesPartsBox2DTakes) {
  Pts star;
  for (int i = 0; i < 10; ++i) {
    // Ten corners, 36 degrees apart, alternate between radius 50 and 20. The inner ones lie well
    // inside the line joining their outer neighbours (about 40 from the centre), so every second
    // corner is concave.
    const double a = i * 3.14159265358979 / 5, r = i % 2 ? 20 : 50;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  std::string error;
  const auto tris = triangulate(star, &error);
  ASSERT_EQ(error, "");
  // No corner is straight, so none is dropped: 10 - 2 = 8.
  EXPECT_EQ(tris.size(), 8u);
  double sum = 0;
  for (const auto& t : tris) {
    sum += area(t);
    EXPECT_FALSE(platform::convexParts(flatten({t[0], t[1], t[2]}), 30).empty());
  }
  // The outline's own area from the shoelace formula, with the modulo closing the last edge back
  // to corner 0. A piece left out or counted twice makes the triangle sum differ from it.
  double shoelace = 0;
  for (std::size_t i = 0; i < star.size(); ++i) {
    const auto& a = star[i];
    const auto& b = star[(i + 1) % star.size()];
    shoelace += a.x * b.y - b.x * a.y;
  }
  EXPECT_NEAR(sum, std::abs(shoelace) / 2, 1e-6);
}

TEST(Triangulate, HelperTests) {
  // 1 * 4 - 2 * 3 = -2.
  EXPECT_EQ(det(1, 2, 3, 4), -2);
  EXPECT_TRUE(ccw({0, 0}, {10, 0}, {10, 10}));   // clockwise on a y-down screen
  EXPECT_FALSE(ccw({0, 0}, {0, 10}, {10, 10}));
  EXPECT_TRUE(areCollinear({0, 0}, {1, 1}, {2, 2}));
  EXPECT_TRUE(onSameSide({0, 1}, {5, 0}, {0, 0}, {10, 0}));  // on the line counts as both sides
  EXPECT_TRUE(pointInTriangle({5, 0}, {0, 0}, {10, 0}, {0, 10}));  // on an edge
  // Inside the bounding box but beyond the slanted edge x + y = 10, since 8 + 8 = 16.
  EXPECT_FALSE(pointInTriangle({8, 8}, {0, 0}, {10, 0}, {0, 10}));
}

TEST(Shapes, IsoProjectPoint) {
  struct Case {
    double x, y, px, py;
  };
  // The expected values follow px = (x - y) / sqrt(2) and py = (x + y) / (2 * sqrt(2)). For (0,
  // 10) that is -7.071 and 3.536, rounded to three decimals, hence the tolerance.
  for (const Case c : {Case{-10, 0, -7.071, -3.536}, Case{10, 0, 7.071, 3.536}, Case{0, 10, -7.071, 3.536}, Case{0, 0, 0, 0}}) {
    const Point p = isoProjectPoint(c.x, c.y);
    EXPECT_NEAR(p.x, c.px, 1e-3);
    EXPECT_NEAR(p.y, c.py, 1e-3);
  }
}

TEST(Shapes, EllipseSlicesStartAndEndOnTheAxis) {
  const auto s = ellipseSlices(60, 30, 3, 1, 1);
  ASSERT_EQ(s.size(), 3u);
  for (const auto& sl : s) EXPECT_EQ(sl.size(), 8u);
  EXPECT_NEAR(s[0][0].x, 0, 1e-12);
  EXPECT_NEAR(s[0][0].y, 15, 1e-12);
  EXPECT_NEAR(s[0][7].x, 0, 1e-12);
  // At its left tip the ellipse has no height, so points 0 and 7 would both fall on (0, 15). The
  // extra 0.1 keeps them apart.
  EXPECT_NEAR(s[0][7].y, 15.1, 1e-12);
  // The middle slice spans x 20..40 with the top of the ellipse above its middle.
  EXPECT_NEAR(s[1][0].x, 20, 1e-12);
  EXPECT_NEAR(s[1][3].x, 40, 1e-12);
  // Scale factors scale both axes; every slice is a valid convex part.
  const auto big = ellipseSlices(60, 30, 5, 2, 2);
  // Five slices share a width of 60 * 2 = 120, so each is 24 wide and the last one ends at 120.
  EXPECT_NEAR(big[4][3].x, 120, 1e-9);
  for (const auto& sl : big) EXPECT_EQ(platform::convexParts(flatten(sl), 30).size(), 1u);
  EXPECT_TRUE(ellipseSlices(0, 30, 3, 1, 1).empty());
}

TEST(Shapes, SegmentQuads) {
  struct Case {
    Point s, e;
    double width;
    Pts out;
  };
  // The corners run start, end, end, start. The first pair is offset by half the width along (dy,
  // -dx) of the unit direction: going right with width 4 gives (0, -2), going up with width 2
  // gives (-1, 0).
  const std::vector<Case> cases = {
      {{0, 0}, {10, 0}, 4, {{0, -2}, {10, -2}, {10, 2}, {0, 2}}},
      {{0, 10}, {0, 0}, 2, {{-1, 10}, {-1, 0}, {1, 0}, {1, 10}}},  // vertical, going up
  };
  for (const auto& c : cases) {
    const auto q = segmentQuad(c.s, c.e, c.width, 1, 1);
    ASSERT_EQ(q.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(q[i].x, c.out[i].x, 1e-12) << i;
      EXPECT_NEAR(q[i].y, c.out[i].y, 1e-12) << i;
    }
  }
}

}  // namespace
