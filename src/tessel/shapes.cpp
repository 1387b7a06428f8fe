// Automatic body shapes of map objects.
#include "tessel/shapes.hpp"

#include <algorithm>
#include <cmath>

namespace tessel {

// Turns object outlines into simple pieces for bodies: polygons into triangles, ellipses into
// vertical slices and polyline segments into quadrilaterals. The orientation tests rest on one
// determinant, whose sign tells which way three points turn; triangulate uses them to find corners
// it can cut off. The remaining functions project a point isometrically and write points out as a
// flat number list. Nothing is shared between calls, so each result depends on the arguments
// alone.
double det(double x1, double y1, double x2, double y2) { return x1 * y2 - y1 * x2; }

namespace {
double turn(Point p, Point q, Point r) { return det(q.x - p.x, q.y - p.y, r.x - p.x, r.y - p.y); }
}  // namespace

bool ccw(Point p, Point q, Point r) { return turn(p, q, r) >= 0; }

// The compared value is twice the triangle's area, so the tolerance is an area and not an angle.
bool areCollinear(Point p, Point q, Point r) { return std::abs(turn(p, q, r)) <= 1e-32; }

// The product of the two side values is negative only when the points lie on opposite sides. A
// point on the line gives 0 and so agrees with either side.
bool onSameSide(Point a, Point b, Point c, Point d) {
  const double ux = d.x - c.x, uy = d.y - c.y;
  return det(ux, uy, a.x - c.x, a.y - c.y) * det(ux, uy, b.x - c.x, b.y - c.y) >= 0;
}

bool pointInTriangle(Point p, Point a, Point b, Point c) {
  return onSameSide(p, a, b, c) && onSameSide(p, b, a, c) && onSameSide(p, c, a, b);
}

std::vector<Triangle> triangulate(const std::vector<Point>& input, std::string* error) {
  std::vector<Triangle> out;
  const int n = static_cast<int>(input.size());
  if (n < 3) return out;
  for (const Point& p : input)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      if (error) *error = kTriangulateError;
      return out;
    }
  if (n == 3) {
    // Three corners in a line give no triangle and no error.
    if (!areCollinear(input[0], input[1], input[2])) out.push_back({input[0], input[1], input[2]});
    return out;
  }
  // The clipper wants corners clockwise on the screen; an outline drawn the other way round is
  // the same polygon, so walk it backwards.
  double area = 0;
  // Sums twice the signed area, positive for a clockwise outline as y grows downwards: (0,0),
  // (4,0), (4,4), (0,4) gives 32.
  for (int i = 0; i < n; ++i) {
    const Point& a = input[static_cast<std::size_t>(i)];
    const Point& b = input[static_cast<std::size_t>((i + 1) % n)];
    area += a.x * b.y - b.x * a.y;
  }
  std::vector<Point> V = input;
  if (area < 0) std::reverse(V.begin(), V.end());
  std::vector<int> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
  std::vector<char> concave(static_cast<std::size_t>(n));
  auto at = [&](int i) -> const Point& { return V[static_cast<std::size_t>(i)]; };
  auto L = [&](int i) -> int& { return left[static_cast<std::size_t>(i)]; };
  auto R = [&](int i) -> int& { return right[static_cast<std::size_t>(i)]; };
  // The corners form a ring linked by index, so clipping one only relinks its two neighbours and V
  // keeps its size.
  for (int i = 0; i < n; ++i) {
    L(i) = i == 0 ? n - 1 : i - 1;
    R(i) = i == n - 1 ? 0 : i + 1;
  }
  std::vector<int> concaveList;
  for (int i = 0; i < n; ++i) {
    concave[static_cast<std::size_t>(i)] = !ccw(at(L(i)), at(i), at(R(i)));
    if (concave[static_cast<std::size_t>(i)]) concaveList.push_back(i);
  }
  // Only concave corners can spoil an ear, so only they are tested. The list is never shortened;
  // corners that have since turned convex are skipped by their flag.
  auto isEar = [&](int p1, int p2, int p3) {
    if (!ccw(at(p1), at(p2), at(p3))) return false;
    for (int c : concaveList) {
      if (!concave[static_cast<std::size_t>(c)] || c == p1 || c == p2 || c == p3) continue;
      if (pointInTriangle(at(c), at(p1), at(p2), at(p3))) return false;
    }
    return true;
  };
  int remaining = n, skipped = 0, cur = 1;
  while (remaining > 3) {
    const int l = L(cur), r = R(cur);
    if (!concave[static_cast<std::size_t>(cur)] && isEar(l, cur, r)) {
      if (!areCollinear(at(l), at(cur), at(r))) out.push_back({at(l), at(cur), at(r)});
      // Clipping can turn a concave neighbour convex, so both are tested again against the
      // neighbours they are about to have. A convex one needs no new test.
      if (concave[static_cast<std::size_t>(l)] && ccw(at(L(l)), at(l), at(r))) concave[static_cast<std::size_t>(l)] = 0;
      if (concave[static_cast<std::size_t>(r)] && ccw(at(l), at(r), at(R(r)))) concave[static_cast<std::size_t>(r)] = 0;
      R(l) = r;
      L(r) = l;
      --remaining;
      skipped = 0;
      cur = l;
    } else {
      cur = r;
      // More steps than corners left means a full round without an ear. The triangles found so far
      // are dropped, so callers never get part of a polygon.
      if (++skipped > remaining) {
        if (error) *error = kTriangulateError;
        out.clear();
        return out;
      }
    }
  }
  // The last three corners are the final triangle. A square thus gives two, one from the loop and
  // one here.
  if (!areCollinear(at(L(cur)), at(cur), at(R(cur)))) out.push_back({at(L(cur)), at(cur), at(R(cur))});
  return out;
}

// This is a turn by 45 degrees followed by halving the height: (10, 0) becomes about (7.07, 3.54).
Point isoProjectPoint(double x, double y) {
  const double r = std::sqrt(2.0);
  return {(x - y) * r / 2, (x + y) * r / 4};
}

std::vector<std::vector<Point>> ellipseSlices(double width, double height, int n, double sfX, double sfY) {
  std::vector<std::vector<Point>> out;
  if (n < 1 || !(width > 0) || !(height > 0)) return out;
  const double a = width / 2, b = height / 2, L = width / n;
  // Half the ellipse's height at x, measured from the centre. At or beyond the tips it is 0, as
  // rounding could otherwise put a negative number under the root.
  auto yAt = [&](double x) { return std::abs(x) >= a ? 0.0 : b * std::sqrt(1 - x * x / (a * a)); };
  for (int k = 1; k <= n; ++k) {
    const double x0 = -a + (k - 1) * L;
    std::vector<Point> s;
    s.reserve(8);
    for (int j = 0; j <= 3; ++j) {
      const double x = x0 + j * L / 3;
      s.push_back({(x + a) * sfX, (b - yAt(x)) * sfY});
    }
    for (int j = 0; j <= 3; ++j) {
      const double x = x0 + L - j * L / 3;
      // The 0.1 is added after scaling and keeps the arcs apart at the tips, where both have
      // height 0 and their points would coincide.
      s.push_back({(x + a) * sfX, (b + yAt(x)) * sfY + 0.1});
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<Point> segmentQuad(Point S, Point E, double lineWidth, double sfX, double sfY) {
  constexpr double kHalfPi = 1.5707963267948966;
  // The angle is taken with y pointing up, and a vertical segment gets its own case to avoid
  // dividing by zero. For (0,0) to (10,0) with width 4 and no scaling, theta is 0 and the corners
  // are (0,-2), (10,-2), (10,2), (0,2).
  double theta = 0;
  if (E.x == S.x)
    theta = S.y > E.y ? kHalfPi : (S.y < E.y ? -kHalfPi : 0);
  else
    theta = std::atan((S.y - E.y) / (E.x - S.x));
  const double hw = lineWidth / 2;
  const double offX = std::sin(theta) * hw, offY = std::cos(theta) * hw;
  return {{(S.x - offX) * sfX, (S.y - offY) * sfY},
          {(E.x - offX) * sfX, (E.y - offY) * sfY},
          {(E.x + offX) * sfX, (E.y + offY) * sfY},
          {(S.x + offX) * sfX, (S.y + offY) * sfY}};
}

std::vector<double> flatten(const std::vector<Point>& points) {
  std::vector<double> out;
  out.reserve(points.size() * 2);
  for (const Point& p : points) {
    out.push_back(p.x);
    out.push_back(p.y);
  }
  return out;
}

}  // namespace tessel
