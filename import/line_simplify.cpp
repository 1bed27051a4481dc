#include "import/line_simplify.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

namespace korvane::gtfs {

namespace {

struct Foot {
    PixelPoint at;
    double distance = 0;
    double t = 0;  // 0 at a, 1 at b
};

Foot footOnSegment(PixelPoint p, PixelPoint a, PixelPoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0) {
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    }
    const PixelPoint at{a.x + t * dx, a.y + t * dy};
    return {at, std::hypot(p.x - at.x, p.y - at.y), t};
}

PixelPoint toPixel(WholePixel p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// A segment ready for many distances: the nearest segment is found by squared distances without a
// division or a square root, and only its foot is then taken in full.
struct Segment {
    PixelPoint a;
    double dx = 0;
    double dy = 0;
    double inverse = 0;  // 1 / the squared length, 0 for a segment of no length

    Segment(PixelPoint from, PixelPoint to) : a(from), dx(to.x - from.x), dy(to.y - from.y) {
        const double length2 = dx * dx + dy * dy;
        inverse = length2 > 0 ? 1 / length2 : 0;
    }

    double squaredTo(PixelPoint p) const {
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) * inverse, 0.0, 1.0);
        const double ex = p.x - (a.x + t * dx);
        const double ey = p.y - (a.y + t * dy);
        return ex * ex + ey * ey;
    }
};

// For each of points, the segment of a polyline of at least two points nearest to it. The
// longer of the two is walked once, the other held: a record's few points against a shape's
// many segments, or a shape's many points against a record's few segments.
std::vector<size_t> nearestSegments(const std::vector<PixelPoint>& points,
                                    const std::vector<PixelPoint>& line) {
    std::vector<size_t> best(points.size(), 0);
    std::vector<double> bestSquared(points.size(), std::numeric_limits<double>::infinity());
    if (points.size() < line.size()) {
        for (size_t s = 0; s + 1 < line.size(); ++s) {
            const Segment segment(line[s], line[s + 1]);
            for (size_t i = 0; i < points.size(); ++i) {
                const double d = segment.squaredTo(points[i]);
                if (d < bestSquared[i]) {
                    bestSquared[i] = d;
                    best[i] = s;
                }
            }
        }
        return best;
    }
    std::vector<Segment> segments;
    segments.reserve(line.size() - 1);
    for (size_t s = 0; s + 1 < line.size(); ++s) {
        segments.emplace_back(line[s], line[s + 1]);
    }
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t s = 0; s < segments.size(); ++s) {
            const double d = segments[s].squaredTo(points[i]);
            if (d < bestSquared[i]) {
                bestSquared[i] = d;
                best[i] = s;
            }
        }
    }
    return best;
}

// The farthest of points from a polyline, the point and its foot.
void farthestFrom(const std::vector<PixelPoint>& points, const std::vector<PixelPoint>& line,
                  Deviation& worst) {
    std::vector<size_t> nearest;
    if (line.size() > 1) {
        nearest = nearestSegments(points, line);
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const PixelPoint p = points[i];
        Foot best{line[0], std::hypot(p.x - line[0].x, p.y - line[0].y), 0};
        if (line.size() > 1) {
            best = footOnSegment(p, line[nearest[i]], line[nearest[i] + 1]);
        }
        if (best.distance > worst.pixels) {
            worst = {best.distance, p, best.at};
        }
    }
}

}  // namespace

std::vector<WholePixel> simplifyLine(const std::vector<PixelPoint>& line, int maxPoints) {
    std::vector<WholePixel> out;
    if (line.empty()) {
        return out;
    }
    const size_t n = line.size();
    // A point's threshold is the largest tolerance at which Douglas-Peucker still keeps it (it is
    // kept while the tolerance is strictly below): the smallest split distance on its way down
    // the recursion. Thresholds never grow going down, so expanding the recursion best first,
    // largest threshold first, meets them in falling order, and the tolerance wanted is the one
    // met after maxPoints - 2 others. Only those few splits are made, each a scan of its span,
    // where the whole recursion is quadratic on a zigzag (every split just inside one end).
    struct Span {
        size_t first, last, split;
        double threshold;  // of its split point
        bool operator<(const Span& other) const { return threshold < other.threshold; }
    };
    auto open = [&](size_t first, size_t last, double limit) {
        const PixelPoint a = line[first];
        const PixelPoint b = line[last];
        size_t split = first + 1;
        double farthest = -1;
        for (size_t k = first + 1; k < last; ++k) {
            const double d = footOnSegment(line[k], a, b).distance;
            if (d > farthest) {
                farthest = d;
                split = k;
            }
        }
        return Span{first, last, split, std::min(farthest, limit)};
    };
    const size_t interiorAllowed = static_cast<size_t>(std::max(maxPoints - 2, 0));
    std::priority_queue<Span> spans;
    if (n > 2) {
        spans.push(open(0, n - 1, std::numeric_limits<double>::infinity()));
    }
    // The splits made, in falling order of threshold; the one after the last allowed sets the
    // tolerance. The ties with it stay out, as every point whose threshold does not exceed it.
    std::vector<Span> splits;
    while (!spans.empty() && splits.size() <= interiorAllowed) {
        const Span span = spans.top();
        spans.pop();
        splits.push_back(span);
        if (splits.size() > interiorAllowed) {
            break;
        }
        if (span.split - span.first > 1) {
            spans.push(open(span.first, span.split, span.threshold));
        }
        if (span.last - span.split > 1) {
            spans.push(open(span.split, span.last, span.threshold));
        }
    }
    const double tolerance = splits.size() > interiorAllowed ? splits.back().threshold : 0;
    std::vector<size_t> kept{0};
    for (const Span& span : splits) {
        if (span.threshold > tolerance) {
            kept.push_back(span.split);
        }
    }
    if (n > 1) {
        kept.push_back(n - 1);
    }
    std::sort(kept.begin(), kept.end());
    for (const size_t k : kept) {
        const WholePixel p{static_cast<int>(std::lround(line[k].x)),
                           static_cast<int>(std::lround(line[k].y))};
        if (out.empty() || !(out.back() == p)) {
            out.push_back(p);
        }
    }
    return out;
}

Deviation largestDeviation(const std::vector<PixelPoint>& line,
                           const std::vector<WholePixel>& record) {
    Deviation worst;
    if (line.empty() || record.empty()) {
        return worst;
    }
    std::vector<PixelPoint> recordLine;
    recordLine.reserve(record.size());
    for (const WholePixel& p : record) {
        recordLine.push_back(toPixel(p));
    }
    farthestFrom(line, recordLine, worst);
    farthestFrom(recordLine, line, worst);
    return worst;
}

LinePosition locateOnLine(const std::vector<PixelPoint>& line, PixelPoint p) {
    if (line.empty()) {
        LinePosition none;
        none.distance = std::numeric_limits<double>::infinity();
        return none;
    }
    if (line.size() == 1) {
        return {line[0], std::hypot(p.x - line[0].x, p.y - line[0].y), 0};
    }
    size_t best = 0;
    double bestSquared = std::numeric_limits<double>::infinity();
    for (size_t s = 0; s + 1 < line.size(); ++s) {
        const double d = Segment(line[s], line[s + 1]).squaredTo(p);
        if (d < bestSquared) {
            bestSquared = d;
            best = s;
        }
    }
    auto length = [&](size_t s) {
        const double dx = line[s + 1].x - line[s].x;
        const double dy = line[s + 1].y - line[s].y;
        return std::sqrt(dx * dx + dy * dy);
    };
    double walked = 0;
    for (size_t s = 0; s < best; ++s) {
        walked += length(s);
    }
    const Foot foot = footOnSegment(p, line[best], line[best + 1]);
    return {foot.at, foot.distance, walked + foot.t * length(best)};
}

std::vector<PixelPoint> thinLine(const std::vector<PixelPoint>& line, double tolerance) {
    if (line.size() <= 2) {
        return line;
    }
    // Qt has no line simplification, hence this one pass of cone intersection: from each kept
    // point, the directions a segment may take and still pass within tolerance of every point it
    // leaves out narrow with each point, and a point whose direction falls outside them, or that
    // lies nearer than one before it, ends the segment at the point before. Douglas-Peucker would
    // keep fewer points but is quadratic on a zigzag coarser than the tolerance, which a hostile
    // feed may hold.
    tolerance = std::max(tolerance, 0.0);
    std::vector<PixelPoint> out{line.front()};
    size_t k = 1;
    while (k < line.size()) {
        const PixelPoint anchor = out.back();
        double refX = 0;  // the direction the angles are measured from, a unit vector
        double refY = 0;
        double low = -std::numeric_limits<double>::infinity();
        double high = std::numeric_limits<double>::infinity();
        double reach = 0;
        size_t last = k;
        for (; k < line.size(); ++k) {
            const double dx = line[k].x - anchor.x;
            const double dy = line[k].y - anchor.y;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Nearer than a point before: a segment ending here could leave that one behind.
            if (d < reach) {
                break;
            }
            if (d <= tolerance) {
                // Within tolerance of the anchor: near every segment from it, and no constraint.
                reach = d;
                last = k;
                continue;
            }
            if (refX == 0 && refY == 0) {
                refX = dx / d;
                refY = dy / d;
            }
            const double angle = std::atan2(refX * dy - refY * dx, refX * dx + refY * dy);
            if (angle < low || angle > high) {
                break;
            }
            const double spread = std::asin(tolerance / d);
            low = std::max(low, angle - spread);
            high = std::min(high, angle + spread);
            reach = d;
            last = k;
        }
        out.push_back(line[last]);
        k = last + 1;
    }
    return out;
}

}  // namespace korvane::gtfs
