#pragma once
#include <array>
#include <cstdint>

#include "planning/candidate_table.h"
#include "planning/capture.h"
#include "routes/route_table.h"

// The fast capture searches, for the trip search and the zone query: they prepare a route once
// per query and can then reject it, or skip its segments, by bounds alone before sampling any.
//
// What each bound is allowed to skip: a segment whose nearest sample, wherever it lies on the
// segment, loses the comparison with the capture held at that moment. Skipping it leaves the
// capture, its position and the ridden length exactly as the full loop leaves them (the loser
// changes nothing), so the loop ends on the same capture. A route is rejected only when no
// capture the search could return passes the caller's test. The bounds are computed so that
// they hold for the rounded doubles the loop compares, not only in exact arithmetic.

inline constexpr int32_t kMaxSegments = kMaxRoutePoints - 1;

// One route as the fast searches see it: the record's segments laid out for loops over them.
struct RouteSegments {
    const RouteRecord* record = nullptr;
    int32_t pointCount = 0;    // points in use, at most kMaxRoutePoints
    int32_t segmentCount = 0;  // segments findCapture weighs: 0 to pointCount - 2, at least 0
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // box of every sample of those segments
    bool scannable = false;                            // the box lies within the scan range
    // Segment k runs from (x[k], y[k]) by (dx[k], dy[k]); once measured:
    std::array<double, kMaxSegments> x{}, y{}, dx{}, dy{};
    std::array<double, kMaxSegments> inverseSquaredLength{};  // 1 / (dx^2 + dy^2), or 0
    std::array<double, kMaxSegments> length{};     // euclidDistance(P[k], P[k + 1]), bit for bit
    std::array<double, kMaxRoutePoints> ridden{};  // route length from P[0] to P[k], added in
                                                   // the capture search's order
};

// Lower bounds, for one query point, of the walk of each segment's nearest sample: every sample
// lies less than sqrt 2 from its ideal point on the segment.
struct WalkFloors {
    std::array<double, kMaxSegments> segment{};  // no sample of segment k walks less
    double least = 0;  // the least floor of the weighed segments: no capture walks less
};

// Where a capture search over the whole route can end, from the bounds alone: the segments whose
// least weighed quantity (walk - position / skor when boarding, walk + position / skor when
// alighting) is not clearly above the greatest that some segment's candidate is sure to reach.
// A segment clearly above it never holds the capture at the end: if it held it, the better
// segment would take it at its own turn, and if the better segment came first, the capture held
// from then on stays at least as good, up to a rounding far below the margin.
struct CaptureRange {
    int32_t first = 0;     // the first segment that can hold the capture at the end
    int32_t last = 0;      // the last
    double leastWalk = 0;  // the least walk floor among those segments
};
CaptureRange captureRange(const RouteSegments& route, const WalkFloors& floors,
                          const SearchSettings& settings, CaptureMode mode);

// The box and the scan-range check; the lengths come with measureRoute.
void prepareRoute(const RouteRecord& record, RouteSegments& route);
void measureRoute(RouteSegments& route);

// No capture of the route walks less than this from q (its box's distance).
double routeBoxFloor(const RouteSegments& route, int32_t qx, int32_t qy);

// Whether every sample of the route lies at least distance from q along x or along y, so that no
// capture walks less: a test of whole numbers alone.
bool allSegmentsAtLeast(const RouteSegments& route, int32_t qx, int32_t qy, int64_t distance);

void computeWalkFloors(const RouteSegments& route, int32_t qx, int32_t qy, WalkFloors& floors);
// The same for two points at once, the way the trip search needs them.
void computeWalkFloors(const RouteSegments& route, MapPoint first, MapPoint second,
                       WalkFloors& firstFloors, WalkFloors& secondFloors);

// Whether the fast searches may run for this query point: skor must be positive (the bounds
// weigh riding by 1/skor) and q within the scan range. The route must be scannable and measured.
bool fastPathApplies(const SearchSettings& settings, int32_t qx, int32_t qy);

// findCapture, findBoardingBefore and findAlightingAfter on a prepared, measured route, with the
// walk floors of the same query point.
CapturePoint fastFindCapture(const RouteSegments& route, const WalkFloors& floors,
                             const SearchSettings& settings, int32_t qx, int32_t qy,
                             CaptureMode mode);
CapturePoint fastFindBoardingBefore(const RouteSegments& route, const WalkFloors& floors,
                                    const SearchSettings& settings, int32_t qx, int32_t qy,
                                    const CapturePoint& limit);
CapturePoint fastFindAlightingAfter(const RouteSegments& route, const WalkFloors& floors,
                                    const SearchSettings& settings, int32_t qx, int32_t qy,
                                    const CapturePoint& from);
