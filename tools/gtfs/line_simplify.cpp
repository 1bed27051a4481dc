/*
 * Cuts a polyline down to a limited number of whole-pixel points, measures how far two lines lie
 * apart, and finds where a point falls along a line. The distances to segments in all three tasks
 * come from one projection onto a segment, clamped to its ends. The functions keep no state
 * between calls, so they can run in any order.
 */
#include "tools/gtfs/line_simplify.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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
    // A segment of zero length leaves t at 0, so its foot is a and nothing is divided by zero.
    if (length2 > 0) {
        // Clamping keeps the foot on the segment: with a (0,0), b (10,0) and p (13,4), 130 / 100 =
        // 1.3 becomes 1, so the foot is (10,0) and the distance 5.
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    }
    const PixelPoint at{a.x + t * dx, a.y + t * dy};
    return {at, std::hypot(p.x - at.x, p.y - at.y), t};
}

PixelPoint toPixel(WholePixel p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// The farthest point of p from a polyline, the point and its foot.
void farthestFrom(const std::vector<PixelPoint>& points, const std::vector<PixelPoint>& line,
                  Deviation& worst) {
    for (const PixelPoint& p : points) {
        Foot best{p, std::numeric_limits<double>::infinity(), 0};
        // One point forms no segment, so without this case the distance would stay infinite.
        if (line.size() == 1) {
            best = {line[0], std::hypot(p.x - line[0].x, p.y - line[0].y), 0};
        }
        for (size_t s = 0; s + 1 < line.size(); ++s) {
            const Foot foot = footOnSegment(p, line[s], line[s + 1]);
            if (foot.distance < best.distance) {
                best = foot;
            }
        }
        // worst carries over between calls, so a second pass replaces it only with a strictly
        // larger distance.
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
    // threshold[k]: the largest tolerance at which interior point k is still kept (it is kept
    // while the tolerance is strictly below it).
    std::vector<double> threshold(n, std::numeric_limits<double>::infinity());
    struct Span {
        size_t first, last;
        double limit;  // the threshold of the split that made this span
    };
    // An explicit stack replaces recursion. The order of spans does not matter, because each
    // carries its own limit.
    std::vector<Span> spans;
    if (n > 2) {
        spans.push_back({0, n - 1, std::numeric_limits<double>::infinity()});
    }
    while (!spans.empty()) {
        const Span span = spans.back();
        spans.pop_back();
        size_t split = span.first + 1;
        // Starting below zero lets a point exactly on the chord still become the split.
        double farthest = -1;
        for (size_t k = span.first + 1; k < span.last; ++k) {
            const double d = footOnSegment(line[k], line[span.first], line[span.last]).distance;
            if (d > farthest) {
                farthest = d;
                split = k;
            }
        }
        // Capping by the parent's threshold keeps a point from outlasting the split that exposed
        // it: a distance of 5 under a parent limit of 3 gives 3.
        threshold[split] = std::min(farthest, span.limit);
        if (split - span.first > 1) {
            spans.push_back({span.first, split, threshold[split]});
        }
        if (span.last - split > 1) {
            spans.push_back({split, span.last, threshold[split]});
        }
    }
    // The two ends use up two places and are kept even when maxPoints is below 2.
    const size_t interiorAllowed = static_cast<size_t>(std::max(maxPoints - 2, 0));
    double tolerance = 0;
    if (n > 2 && n - 2 > interiorAllowed) {
        std::vector<double> sorted(threshold.begin() + 1, threshold.end() - 1);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(interiorAllowed),
                         sorted.end(), std::greater<>());
        // This is the largest threshold that must go, and ties go with it. For thresholds 9, 4, 4,
        // 1 and maxPoints 4, the tolerance is 4 and only 9 survives, leaving three points.
        tolerance = sorted[interiorAllowed];
    }
    for (size_t k = 0; k < n; ++k) {
        const bool end = k == 0 || k == n - 1;
        // With the tolerance at 0, points of threshold 0 are dropped even if the line already
        // fits.
        if (!end && !(threshold[k] > tolerance)) {
            continue;
        }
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
    LinePosition best;
    // An empty line returns this infinite distance.
    best.distance = std::numeric_limits<double>::infinity();
    if (line.size() == 1) {
        return {line[0], std::hypot(p.x - line[0].x, p.y - line[0].y), 0};
    }
    double walked = 0;
    for (size_t s = 0; s + 1 < line.size(); ++s) {
        const double length = std::hypot(line[s + 1].x - line[s].x, line[s + 1].y - line[s].y);
        const Foot foot = footOnSegment(p, line[s], line[s + 1]);
        // The strict comparison keeps the earliest of equally near places, so along is the smaller
        // one.
        if (foot.distance < best.distance) {
            best = {foot.at, foot.distance, walked + foot.t * length};
        }
        walked += length;
    }
    return best;
}
