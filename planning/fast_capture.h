#pragma once
#include <array>
#include <cmath>
#include <cstdint>

#include "planning/capture_point.h"
#include "planning/route_geometry.h"
#include "planning/segment_scan.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

namespace korvane::planning {

// The fast capture searches, for the trip search, the zone query, the change search and the
// capture entry points: they prepare a route once per query and can then reject it, or skip its
// segments, by bounds alone before sampling any.
//
// What each bound is allowed to skip: a segment whose nearest sample, wherever it lies on the
// segment, loses the comparison with the capture held at that moment. Skipping it leaves the
// capture, its position and the ridden length exactly as the full loop leaves them (the loser
// changes nothing), so the loop ends on the same capture. A route is rejected only when no
// capture the search could return passes the caller's test. The bounds are computed so that
// they hold for the rounded doubles the loop compares, not only in exact arithmetic.

// Lower bounds, for one query point, of the walk of each segment's nearest sample: every sample
// lies less than sqrt 2 from its ideal point on the segment.
struct WalkFloors {
    std::array<double, kMaxSegments> segment{};  // no sample of segment k walks less
    double least = 0;  // the least floor of the weighed segments: no capture walks less
};

// The steps of RouteQuery::prepare, cheapest first.

// Whether the fast searches may run for this query point: skor must be positive (the bounds
// weigh riding by 1/skor) and q within the scan range.
bool fastPathApplies(const settings::SearchSettings& settings, int32_t qx, int32_t qy);

// Whether the route's box, and so every sample of it, lies within the scan range.
inline bool scannable(const RouteGeometry& route) {
    return withinScanRange(route.left) && withinScanRange(route.right) &&
           withinScanRange(route.top) && withinScanRange(route.bottom);
}

// No capture of the route walks less than this from q (its box's distance).
double routeBoxFloor(const RouteGeometry& route, int32_t qx, int32_t qy);

// Whether every sample of the route lies at least distance from q along x or along y, so that no
// capture walks less: a test of whole numbers alone.
bool allSegmentsAtLeast(const RouteGeometry& route, int32_t qx, int32_t qy, int64_t distance);

// The walk floors of a measured route for one point, and for two at once.
void computeWalkFloors(const RouteGeometry& route, int32_t qx, int32_t qy, WalkFloors& floors);
void computeWalkFloors(const RouteGeometry& route, MapPoint first, MapPoint second,
                       WalkFloors& firstFloors, WalkFloors& secondFloors);

// What the preparation of one route for a query found.
enum class Prepared : int8_t {
    literal,     // the fast searches do not apply to the query or to this route: search its record
    outOfReach,  // no capture the route could give walks below the query's limit: skip it
    measured,    // measured, with the walk floors of the query's points: search it the fast way
};

// A query's one or two points (a zone query or a capture search; a trip's start and destination),
// with the steps every search takes for a route before it samples any, in the order of their
// cost: lay the route out; take the literal search when the fast searches do not apply (the
// fast path not asked for, skor not positive, a point or the route's box outside the scan
// range); reject the route when the distances from its box to the points, or then the least of
// its walk floors, added up are not below the walk limit; else measure it and take the floors.
// Every capture walks at least its route's floor from its point, and a sum of walks rounds no
// lower than the sum of their floors: a route whose floors fail the walk limit cannot pass it.
class RouteQuery {
public:
    // A query of one point, whose capture must walk less than walkLimit to be of use.
    RouteQuery(const settings::SearchSettings& settings, PlanningPath path, MapPoint point,
               double walkLimit = INFINITY);
    // A query of two points, whose two captures together must walk less than walkLimit.
    RouteQuery(const settings::SearchSettings& settings, PlanningPath path, MapPoint start,
               MapPoint destination, double walkLimit = INFINITY);

    // Prepares the record into route, which keeps pointing at it. The floors below are those of
    // the last route measured.
    Prepared prepare(const routes::RouteRecord& record, RouteGeometry& route);

    const WalkFloors& firstFloors() const { return m_firstFloors; }    // of the (first) point
    const WalkFloors& secondFloors() const { return m_secondFloors; }  // of a second point

private:
    MapPoint m_first;
    MapPoint m_second;
    bool m_twoPoints;
    double m_walkLimit;
    // For one point: no capture walks below walkLimit when every sample lies at least this far
    // from the point along x or y, a test of whole numbers alone; 0 for none.
    int64_t m_axisDistance = 0;
    bool m_fast;
    WalkFloors m_firstFloors;
    WalkFloors m_secondFloors;
};

// Inline, so that the loops over a table's routes keep the query in their registers and call
// out only for the steps themselves.
inline Prepared RouteQuery::prepare(const routes::RouteRecord& record, RouteGeometry& route) {
    if (!m_fast) {
        return Prepared::literal;
    }
    layOutRoute(record, route);
    if (!scannable(route)) {
        return Prepared::literal;
    }
    // The box first, which costs no sampling and no root but one for each point; for one point
    // then the segments' boxes, in whole numbers.
    if (!m_twoPoints) {
        if (!(routeBoxFloor(route, m_first.x, m_first.y) < m_walkLimit) ||
            (m_axisDistance > 0 &&
             allSegmentsAtLeast(route, m_first.x, m_first.y, m_axisDistance))) {
            return Prepared::outOfReach;
        }
        measureRoute(route);
        computeWalkFloors(route, m_first.x, m_first.y, m_firstFloors);
        return m_firstFloors.least < m_walkLimit ? Prepared::measured : Prepared::outOfReach;
    }
    if (!(routeBoxFloor(route, m_first.x, m_first.y) +
              routeBoxFloor(route, m_second.x, m_second.y) <
          m_walkLimit)) {
        return Prepared::outOfReach;
    }
    measureRoute(route);
    computeWalkFloors(route, m_first, m_second, m_firstFloors, m_secondFloors);
    return m_firstFloors.least + m_secondFloors.least < m_walkLimit ? Prepared::measured
                                                                    : Prepared::outOfReach;
}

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
CaptureRange captureRange(const RouteGeometry& route, const WalkFloors& floors,
                          const settings::SearchSettings& settings, CaptureMode mode);

// literalSearch on a measured route, with the walk floors of the same query point: the capture
// search from segment s to segment end - 1, the same capture bit for bit.
CapturePoint fastSearch(const RouteGeometry& route, const WalkFloors& floors,
                        const settings::SearchSettings& settings, int32_t qx, int32_t qy,
                        CaptureMode mode, int32_t s, int32_t end);

// findCapture, findBoardingBefore and findAlightingAfter on a measured route, with the walk
// floors of the same query point.
CapturePoint fastFindCapture(const RouteGeometry& route, const WalkFloors& floors,
                             const settings::SearchSettings& settings, int32_t qx, int32_t qy,
                             CaptureMode mode);
CapturePoint fastFindBoardingBefore(const RouteGeometry& route, const WalkFloors& floors,
                                    const settings::SearchSettings& settings, int32_t qx,
                                    int32_t qy, const CapturePoint& limit);
CapturePoint fastFindAlightingAfter(const RouteGeometry& route, const WalkFloors& floors,
                                    const settings::SearchSettings& settings, int32_t qx,
                                    int32_t qy, const CapturePoint& from);

}  // namespace korvane::planning
