// Automatic body shapes of map objects: ear-clipping triangulation, ellipse slices, polyline
// quadrilaterals and the isometric projection of object outlines.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tessel/model.hpp"

namespace tessel {

using Triangle = std::array<Point, 3>;

// Tests of the ear clipper (y grows downwards).
double det(double x1, double y1, double x2, double y2);
bool ccw(Point p, Point q, Point r);  // clockwise on the screen, or straight
bool areCollinear(Point p, Point q, Point r);
bool onSameSide(Point a, Point b, Point c, Point d);  // a, b against the line through c, d
bool pointInTriangle(Point p, Point a, Point b, Point c);  // edges count as inside

inline constexpr const char* kTriangulateError = "Cannot triangulate polygon (is the polygon intersecting itself?)";

// Cuts a simple polygon into triangles by ear clipping, in the order found. Corners may run either
// way round (an anticlockwise outline is walked backwards). Fewer than three corners give no
// triangles; an outline with no ear left gives none and sets `error`.
std::vector<Triangle> triangulate(const std::vector<Point>& vertices, std::string* error = nullptr);

// The isometric projection of a point about the object's own origin.
Point isoProjectPoint(double x, double y);

// The eight points of each of n slices of an ellipse of the given size, relative to its top-left
// corner, in scaled units (the upper arc left to right, then the lower arc back).
std::vector<std::vector<Point>> ellipseSlices(double width, double height, int n, double sfX, double sfY);

// The quadrilateral of a polyline segment from s to e of the given line width, scaled.
std::vector<Point> segmentQuad(Point s, Point e, double lineWidth, double sfX, double sfY);

// Flat x, y list of points.
std::vector<double> flatten(const std::vector<Point>& points);

}  // namespace tessel
