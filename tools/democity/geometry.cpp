/*
 * Works out distances, curves, offsets and polygon shapes on a map whose y grows downwards. Hence
 * a positive offset from an eastward line goes north, and a positive polygon area means clockwise
 * as seen on the map. The free functions keep no state. PolylineIndex does: it sorts a line's
 * segments into grid cells once, so that within() measures only those near the point, with the
 * same distanceToSegment() that distanceToPolyline() applies to all segments.
 */
#include "tools/democity/geometry.h"

#include <algorithm>
#include <limits>
#include <map>

namespace korvane::democity {

// Projects p onto the segment and clamps the foot to its ends. From (0,0) to (10,0), the point
// (13,4) gives t = 1.3, clamped to 1, and so a distance of 5. A segment of no length counts as the
// point a.
double distanceToSegment(Point p, Point a, Point b) {
    const Point ab = b - a;
    const double lengthSquared = dot(ab, ab);
    double t = lengthSquared > 0 ? dot(p - a, ab) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, a + ab * t);
}

double distanceToPolyline(Point p, const Polyline& line) {
    // A line of fewer than two points has no segments, and the result stays infinite.
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    }
    return best;
}

// A Catmull-Rom spline: the curve passes through every control point, and the neighbours on either
// side set its direction there. At the two ends the outermost point stands in for the missing
// neighbour.
Polyline smoothCurve(const std::vector<Point>& controls, double step) {
    Polyline out;
    if (controls.size() < 2) {
        return controls;
    }
    for (size_t i = 0; i + 1 < controls.size(); ++i) {
        const Point p0 = controls[i == 0 ? 0 : i - 1];
        const Point p1 = controls[i];
        const Point p2 = controls[i + 1];
        const Point p3 = controls[std::min(i + 2, controls.size() - 1)];
        const int pieces = std::max(1, static_cast<int>(std::ceil(distance(p1, p2) / step)));
        // Stops short of p2, because the next span begins with it at t = 0. Only the last control
        // has no span of its own and is added after the loop.
        for (int k = 0; k < pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const Point q = (p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 +
                             (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) *
                            0.5;
            out.push_back(q);
        }
    }
    out.push_back(controls.back());
    return out;
}

// Moves each point along the normal of the line through its two neighbours, which spreads a bend
// evenly over both sides. The result has as many points as the input.
Polyline offsetPolyline(const Polyline& line, double offset) {
    Polyline out;
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const Point before = line[i == 0 ? 0 : i - 1];
        const Point after = line[i + 1 < n ? i + 1 : n - 1];
        const Point direction = after - before;
        const double len = length(direction);
        // The left normal on the map (y downwards) of an eastward direction points north.
        const Point normal = len > 0 ? Point{direction.y / len, -direction.x / len} : Point{};
        out.push_back(line[i] + normal * offset);
    }
    return out;
}

double polylineLength(const Polyline& line) {
    double total = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        total += distance(line[i], line[i + 1]);
    }
    return total;
}

Point pointAlong(const Polyline& line, double along, Point* direction) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double len = distance(line[i], line[i + 1]);
        // The last segment takes whatever distance is left, and the clamp below then holds the
        // result at the line's end. Negative distances give the first point.
        if (along <= len || i + 2 == line.size()) {
            if (direction != nullptr) {
                *direction = len > 0 ? (line[i + 1] - line[i]) * (1.0 / len) : Point{1, 0};
            }
            return len > 0 ? lerp(line[i], line[i + 1], std::clamp(along / len, 0.0, 1.0))
                           : line[i];
        }
        along -= len;
    }
    if (direction != nullptr) {
        *direction = {1, 0};
    }
    return line.empty() ? Point{} : line.front();
}

PolylineIndex::PolylineIndex(const Polyline& line, double cell) : m_line(line), m_cell(cell) {
    std::map<long, std::vector<int>> buckets;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const int x0 = cellOf(std::min(line[i].x, line[i + 1].x));
        const int x1 = cellOf(std::max(line[i].x, line[i + 1].x));
        const int y0 = cellOf(std::min(line[i].y, line[i + 1].y));
        const int y1 = cellOf(std::max(line[i].y, line[i + 1].y));
        // A segment is entered in all cells of its bounding box, also ones that it does not touch.
        // That costs a few extra tests but misses none.
        for (int cx = x0; cx <= x1; ++cx) {
            for (int cy = y0; cy <= y1; ++cy) {
                buckets[key(cx, cy)].push_back(static_cast<int>(i));
            }
        }
    }
    // The map hands over its buckets in key order, which the binary search in within() needs.
    m_buckets.assign(buckets.begin(), buckets.end());
}

bool PolylineIndex::within(Point p, double limit) const {
    // A segment nearer than the limit has its nearest point, and so a bucket, within the limit.
    const int x0 = cellOf(p.x - limit);
    const int x1 = cellOf(p.x + limit);
    const int y0 = cellOf(p.y - limit);
    const int y1 = cellOf(p.y + limit);
    for (int cx = x0; cx <= x1; ++cx) {
        for (int cy = y0; cy <= y1; ++cy) {
            const long k = key(cx, cy);
            const auto it =
                std::lower_bound(m_buckets.begin(), m_buckets.end(), k,
                                 [](const auto& bucket, long v) { return bucket.first < v; });
            if (it == m_buckets.end() || it->first != k) {
                continue;
            }
            for (int i : it->second) {
                // A segment may turn up in several cells and be measured again, which does not
                // change the answer. A distance equal to the limit does not count as within.
                if (distanceToSegment(p, m_line[i], m_line[i + 1]) < limit) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Positive north of the line, negative south of it. The value grows with the segment's length, so
// only its sign is meaningful. The points must be in order of rising x, as the binary search
// requires.
double sideOfWestEastLine(Point p, const Polyline& line) {
    if (line.size() < 2) {
        return 0;
    }
    // The segment whose x range holds p.x.
    auto after = std::upper_bound(line.begin(), line.end(), p.x,
                                  [](double x, const Point& q) { return x < q.x; });
    size_t i = static_cast<size_t>(after - line.begin());
    // Points beyond either end use the nearest end segment: with four points and p.x east of them
    // all, 4 is clamped to 3 and gives segment 2.
    i = std::clamp<size_t>(i, 1, line.size() - 1) - 1;
    return -cross(line[i + 1] - line[i], p - line[i]);
}

bool pointInPolygon(Point p, const Polygon& polygon) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = polygon[i];
        const Point b = polygon[j];
        // Counts the edges crossed by a ray to the right; an odd number means inside. The first
        // condition also rules out level edges, so the division is never by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

double polygonArea(const Polygon& polygon) {
    double area = 0;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        area += cross(polygon[i], polygon[(i + 1) % n]);
    }
    return area / 2;
}

// The mean of the corners, not the centre of the area: extra corners along one side pull it that
// way.
Point polygonCentroid(const Polygon& polygon) {
    Point sum{};
    for (const Point& p : polygon) {
        sum = sum + p;
    }
    return polygon.empty() ? sum : sum * (1.0 / static_cast<double>(polygon.size()));
}

// The distance is measured at the corners, so the sides move less: for a square with sides of 100
// and a shrink of 4, each side moves in by about 2.8. A corner nearer than that to the middle
// lands on it.
Polygon shrinkTowardsMiddle(const Polygon& polygon, double by) {
    const Point middle = polygonCentroid(polygon);
    Polygon out;
    for (const Point& p : polygon) {
        const Point d = p - middle;
        const double len = length(d);
        out.push_back(len > by ? middle + d * ((len - by) / len) : middle);
    }
    return out;
}

bool segmentIntersection(Point a, Point b, Point c, Point d, double slack, double* t, double* u) {
    const Point r = b - a;
    const Point s = d - c;
    const double denominator = cross(r, s);
    // Dividing the cross product by both lengths gives the sine of the angle, so the limit for
    // parallel lines does not depend on how long they are.
    if (std::abs(denominator) < 1e-9 * length(r) * length(s)) {
        return false;
    }
    *t = cross(c - a, s) / denominator;
    *u = cross(c - a, r) / denominator;
    return *t >= -slack && *t <= 1 + slack && *u >= -slack && *u <= 1 + slack;
}

// Shifts each side inwards and intersects neighbouring shifted sides to get the new corners. A
// square from (0,0) to (10,10) with an inset of 2 has shifted sides x = 2 and y = 2, which meet at
// (2,2).
Polygon insetConvexPolygon(const Polygon& polygon, double inset) {
    const size_t n = polygon.size();
    if (n < 3) {
        return {};
    }
    // Inwards is to the left of the edges for one winding and to the right for the other.
    const double sign = polygonArea(polygon) > 0 ? 1.0 : -1.0;
    std::vector<Point> starts(n);
    std::vector<Point> directions(n);
    for (size_t i = 0; i < n; ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % n];
        const Point e = b - a;
        const double len = length(e);
        if (len <= 0) {
            return {};
        }
        const Point inward = Point{-e.y / len, e.x / len} * sign;
        starts[i] = a + inward * inset;
        directions[i] = e;
    }
    Polygon out;
    for (size_t i = 0; i < n; ++i) {
        const size_t previous = (i + n - 1) % n;
        const double denominator = cross(directions[previous], directions[i]);
        // Neighbouring sides in one straight line have no single intersection; the shifted start
        // point already lies on both.
        if (std::abs(denominator) < 1e-9) {
            out.push_back(starts[i]);
            continue;
        }
        const double t = cross(starts[i] - starts[previous], directions[i]) / denominator;
        out.push_back(starts[previous] + directions[previous] * t);
    }
    // A polygon too small for the inset turns inside out: its winding flips.
    if (polygonArea(out) * sign <= 0 ||
        std::abs(polygonArea(out)) > std::abs(polygonArea(polygon))) {
        return {};
    }
    return out;
}

}  // namespace korvane::democity
