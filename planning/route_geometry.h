#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "planning/capture_point.h"
#include "planning/segment_scan.h"
#include "routes/route_table.h"

namespace korvane::planning {

// A route's points, its segments' lengths and the rides along it.
//
// A route takes two forms in the planning. The RouteRecord is the route as the table holds it;
// the literal searches, which define the answers, read nothing else, and so do the tests of a
// single route (walks, order, repair, score) that run once per route. RouteGeometry is what a
// query measures once from a record for the searches that weigh its segments many times over:
// the fast capture searches (the box, the segments in doubles, their lengths, the running ride)
// and the change search (the same lengths, and the samples at any place along the route).

inline constexpr int32_t kMaxSegments = routes::kMaxRoutePoints - 1;

// A record holds 30 points; a larger pointCount (which the reader never stores) must not lead a
// search past them.
inline int32_t usablePointCount(const routes::RouteRecord& record) {
    return std::min(record.pointCount, routes::kMaxRoutePoints);
}

inline double pointX(const routes::RouteRecord& record, int32_t k) {
    return static_cast<double>(record.x[k]);
}
inline double pointY(const routes::RouteRecord& record, int32_t k) {
    return static_cast<double>(record.y[k]);
}

// The length of segment k, euclidDistance(P[k], P[k + 1]).
inline double segmentLength(const routes::RouteRecord& record, int32_t k) {
    return euclidDistance(pointX(record, k), pointY(record, k), pointX(record, k + 1),
                          pointY(record, k + 1));
}

// The ride sum: `ridden` plus the lengths of segments from to to - 1, added one at a time in
// route order, length(k) giving segment k's length (and free to measure the segment as it goes).
// Every ride the planning adds up comes from here: a position along the route, a route's running
// ride, the ride of a trip or of a change's leg. They all add in the one order, and so agree to
// the bit; another order could round differently. With running, it also keeps the sum at each
// point from `from` to `to`: running[from] = ridden, running[k + 1] = running[k] + length(k).
template <class SegmentLength>
double addUpRide(double ridden, int32_t from, int32_t to, const SegmentLength& length,
                 double* running = nullptr) {
    for (int32_t k = from; k < to; ++k) {
        if (running != nullptr) {
            running[k] = ridden;
        }
        ridden = ridden + length(k);
    }
    if (running != nullptr && to >= from) {
        running[to] = ridden;
    }
    return ridden;
}

// The ride from (x1, y1) on segment `from` to (x2, y2) on segment `to`: on one segment the
// straight distance between the two; else from (x1, y1) to the end of its segment, the whole
// segments between, and from the start of segment `to` to (x2, y2), added in that order.
template <class SegmentLength>
double rideBetween(const routes::RouteRecord& record, double x1, double y1, int32_t from, double x2,
                   double y2, int32_t to, const SegmentLength& length) {
    if (from == to) {
        return euclidDistance(x1, y1, x2, y2);
    }
    const int32_t first = from + 1;
    const double start = euclidDistance(x1, y1, pointX(record, first), pointY(record, first));
    return addUpRide(start, first, to, length) +
           euclidDistance(pointX(record, to), pointY(record, to), x2, y2);
}

// One route as a query measures it, or as a route index (route_index.h) measures it once for
// every query of its table. Only the entries of its segments and points are set (and read): a
// query that measures hundreds of routes would otherwise spend much of its time clearing the
// rest, so the default constructor leaves them as they are.
struct RouteGeometry {
    RouteGeometry() {}  // not = default: value-initialisation would clear every array

    const routes::RouteRecord* record = nullptr;
    int32_t pointCount = 0;    // points in use, at most kMaxRoutePoints
    int32_t segmentCount = 0;  // segments findCapture weighs: 0 to pointCount - 2, at least 0
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // box of every sample of those segments
    // Once measured, segment k runs from P[k] to P[k + 1] (the record's points) and has:
    std::array<double, kMaxSegments> inverseSquaredLength;  // 1 / (dx^2 + dy^2), or 0
    std::array<double, kMaxSegments> length;                // segmentLength(record, k), bit for bit
    std::array<double, routes::kMaxRoutePoints> ridden;     // addUpRide from P[0] to P[k]
    // Once the samples are measured too, for the searches that visit samples anywhere along the
    // route: the points in whole numbers, and segment k's samples as nearestOnSegment takes them,
    // 2 * trunc(length) + 2, sample i lying i / samples of the way from P[k], each coordinate
    // truncated toward P[k].
    std::array<int64_t, routes::kMaxRoutePoints> wholeX, wholeY;
    std::array<int64_t, kMaxSegments> samples;
    // What the scan of each weighed segment needs (segmentSamples), once a route index has
    // measured it; a query that measured the route itself leaves it to the scan.
    bool scansMeasured = false;
    alignas(64) std::array<SegmentSamples, kMaxSegments> scans;
    // With them, from the route index: for a segment that the table has in more than one place
    // (the same start and end point, in this order) its number among those, for the searches'
    // ScanCache; -1 for a segment of its own.
    std::array<int32_t, kMaxSegments> sharedSegment;

    double pointX(int32_t k) const { return planning::pointX(*record, k); }
    double pointY(int32_t k) const { return planning::pointY(*record, k); }

    int32_t lastSample(int32_t s) const { return static_cast<int32_t>(samples[s] - 1); }
    int64_t sampleX(int32_t s, int64_t i) const {
        return wholeX[s] + (i * (wholeX[s + 1] - wholeX[s])) / samples[s];
    }
    int64_t sampleY(int32_t s, int64_t i) const {
        return wholeY[s] + (i * (wholeY[s + 1] - wholeY[s])) / samples[s];
    }
};

// Whether the route's box, and so every sample of it, lies within the scan range.
inline bool scannable(const RouteGeometry& route) {
    return withinScanRange(route.left) && withinScanRange(route.right) &&
           withinScanRange(route.top) && withinScanRange(route.bottom);
}

// The record, the counts and the box: what a route is rejected by before it is measured.
void layOutRoute(const routes::RouteRecord& record, RouteGeometry& route);
// The segments' lengths and the running ride, on a laid out route.
void measureRoute(RouteGeometry& route);
// The whole points and the samples, on a measured route. Only the change search needs them: the
// capture searches, which run for every route of a table, do not pay for them.
void measureSamples(RouteGeometry& route);
// What the scans of the weighed segments need, on a laid out route whose box lies within the scan
// range (on another, the fast searches never scan): a route index measures it once for all
// queries.
void measureScans(RouteGeometry& route);

}  // namespace korvane::planning
