#pragma once
#include <cmath>
#include <vector>

namespace korvane::democity {

// Plane geometry in map pixels (x to the right, y downwards) for building the demo city.
struct Point {
    double x = 0;
    double y = 0;
};

inline Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
inline Point operator*(Point a, double k) {
    return {a.x * k, a.y * k};
}
inline double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
inline double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
inline double length(Point a) {
    return std::sqrt(dot(a, a));
}
inline double distance(Point a, Point b) {
    return length(b - a);
}
inline Point lerp(Point a, Point b, double t) {
    return a + (b - a) * t;
}

using Polyline = std::vector<Point>;
using Polygon = std::vector<Point>;  // closed implicitly: the last point joins the first

// Distance from p to the segment a-b.
double distanceToSegment(Point p, Point a, Point b);
// Distance from p to the nearest segment of a polyline.
double distanceToPolyline(Point p, const Polyline& line);

// A smooth curve through the control points (centripetal-free, uniform Catmull-Rom), sampled so
// that consecutive points lie about `step` pixels apart.
Polyline smoothCurve(const std::vector<Point>& controls, double step);
// The polyline moved sideways by `offset` (positive to the left of its direction; on the map,
// where y grows downwards, the left of an eastward line is north), each vertex along the mean
// normal of its two segments.
Polyline offsetPolyline(const Polyline& line, double offset);
// Total length of a polyline.
double polylineLength(const Polyline& line);
// The point at distance `along` from the polyline's start, and the direction there.
Point pointAlong(const Polyline& line, double along, Point* direction = nullptr);

// A polyline with its segments sorted into square buckets, for the many "is this point near the
// river?" questions asked while the streets are cut: each question looks only at nearby buckets.
class PolylineIndex {
public:
    explicit PolylineIndex(const Polyline& line, double cell = 48);
    // Whether distanceToPolyline(p, line) < limit, exactly.
    bool within(Point p, double limit) const;

private:
    long key(int cx, int cy) const { return static_cast<long>(cx) * 100003L + cy; }
    int cellOf(double v) const { return static_cast<int>(std::floor(v / m_cell)); }

    Polyline m_line;
    double m_cell;
    std::vector<std::pair<long, std::vector<int>>> m_buckets;  // sorted by key
};

// For a polyline that runs from west to east without turning back (x never decreases): positive
// for points north of it (smaller y at the same x), negative south. Points beyond its ends are
// judged by its first or last segment.
double sideOfWestEastLine(Point p, const Polyline& line);

bool pointInPolygon(Point p, const Polygon& polygon);
// A convex polygon moved inwards by `inset` on every edge (the vertex order may be either way).
// Empty when the polygon is too small for it.
Polygon insetConvexPolygon(const Polygon& polygon, double inset);
double polygonArea(const Polygon& polygon);  // signed
Point polygonCentroid(const Polygon& polygon);
// Every vertex moved `by` towards the centroid, or onto it when it is nearer than that.
Polygon shrinkTowardsMiddle(const Polygon& polygon, double by);

// Where segments a-b and c-d meet, as parameters along each (0 at the start, 1 at the end);
// false for parallel segments or when they do not meet within the tolerance `slack` (a fraction
// of each segment).
bool segmentIntersection(Point a, Point b, Point c, Point d, double slack, double* t, double* u);

}  // namespace korvane::democity
