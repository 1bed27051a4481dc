#pragma once
#include <array>
#include <cmath>
#include <cstdint>

#include "planning/capture_point.h"
#include "planning/route_geometry.h"
#include "planning/route_index.h"
#include "planning/scan_cache.h"
#include "planning/segment_scan.h"
#include "planning/walk_bounds.h"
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

// The steps of RouteQuery::prepare, cheapest first.

// Whether the fast searches may run for this query point: skor must be positive (the bounds
// weigh riding by 1/skor) and q within the scan range.
bool fastPathApplies(const settings::SearchSettings& settings, int32_t qx, int32_t qy);

// No capture of the route walks less than this from q (its box's distance).
double routeBoxFloor(const RouteGeometry& route, int32_t qx, int32_t qy);

// Whether every sample of the route lies at least distance from q along x or along y, so that no
// capture walks less: a test of whole numbers alone.
bool allSegmentsAtLeast(const RouteGeometry& route, int32_t qx, int32_t qy, int64_t distance);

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
    // the last route prepared.
    Prepared prepare(const routes::RouteRecord& record, RouteGeometry& route);
    // The same for a route that is laid out and measured already (by a route index).
    Prepared prepare(const RouteGeometry& route);

    const WalkFloors& firstFloors() const { return m_firstFloors; }    // of the (first) point
    const WalkFloors& secondFloors() const { return m_secondFloors; }  // of a second point

private:
    // The steps after the lay-out; measure() measures the route when it is not yet measured.
    template <class Measure>
    Prepared weigh(const RouteGeometry& route, const Measure& measure);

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
template <class Measure>
inline Prepared RouteQuery::weigh(const RouteGeometry& route, const Measure& measure) {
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
        measure();
        computeWalkFloors(route, m_first.x, m_first.y, m_firstFloors);
        return m_firstFloors.least < m_walkLimit ? Prepared::measured : Prepared::outOfReach;
    }
    if (!(routeBoxFloor(route, m_first.x, m_first.y) +
              routeBoxFloor(route, m_second.x, m_second.y) <
          m_walkLimit)) {
        return Prepared::outOfReach;
    }
    measure();
    computeWalkFloors(route, m_first, m_second, m_firstFloors, m_secondFloors);
    return m_firstFloors.least + m_secondFloors.least < m_walkLimit ? Prepared::measured
                                                                    : Prepared::outOfReach;
}

inline Prepared RouteQuery::prepare(const routes::RouteRecord& record, RouteGeometry& route) {
    if (!m_fast) {
        return Prepared::literal;
    }
    layOutRoute(record, route);
    return weigh(route, [&route] { measureRoute(route); });
}

inline Prepared RouteQuery::prepare(const RouteGeometry& route) {
    if (!m_fast) {
        return Prepared::literal;
    }
    return weigh(route, [] {});
}

// The routes of a table as a query's loop takes them, one at a time: from the route index when
// it describes the table, else laid out and measured by the query itself.
class QueryRoutes {
public:
    QueryRoutes(const routes::RouteTable& routes, const RouteIndex& index)
        : m_routes(routes), m_index(index.describes(routes) ? &index : nullptr) {}

    // RouteQuery::prepare for route i; route() is then the route prepared.
    Prepared prepare(RouteQuery& query, int32_t i) {
        if (m_index != nullptr) {
            m_route = &m_index->route(i);
            return query.prepare(*m_route);
        }
        m_route = &m_scratch;
        return query.prepare(m_routes.records[i], m_scratch);
    }
    const RouteGeometry& route() const { return *m_route; }
    // The query's scans of the index's shared segments, for its capture searches.
    ScanCache* scanCache() { return &m_scans; }

private:
    const routes::RouteTable& m_routes;
    const RouteIndex* m_index;
    const RouteGeometry* m_route = nullptr;
    RouteGeometry m_scratch;
    ScanCache m_scans;
};

// Asks the processor to bring in what the scans of the segments of a capture range need, when a
// route index has measured it: a hint, which changes nothing but the time.
inline void prefetchScans(const RouteGeometry& route, const CaptureRange& range) {
    if (route.scansMeasured) {
        for (int32_t k = range.first; k <= range.last && k < range.first + 4; ++k) {
            __builtin_prefetch(&route.scans[static_cast<size_t>(k)]);
        }
    }
}

// literalSearch on a measured route, with the walk floors of the same query point: the capture
// search from segment s to segment end - 1, the same capture bit for bit. With a cache, the
// route's shared segments (a route index's) are scanned once a query.
CapturePoint fastSearch(const RouteGeometry& route, const WalkFloors& floors,
                        const settings::SearchSettings& settings, int32_t qx, int32_t qy,
                        CaptureMode mode, int32_t s, int32_t end, ScanCache* cache = nullptr);

// findCapture, findBoardingBefore and findAlightingAfter on a measured route, with the walk
// floors of the same query point.
CapturePoint fastFindCapture(const RouteGeometry& route, const WalkFloors& floors,
                             const settings::SearchSettings& settings, int32_t qx, int32_t qy,
                             CaptureMode mode, ScanCache* cache = nullptr);
// fastFindCapture once the capture range of the search is known (captureRanges, with the same
// floors): the same capture. When only one segment can hold the capture at the end, the
// capture is that segment's nearest sample, and the search scans it alone.
CapturePoint fastFindCaptureWithin(const RouteGeometry& route, const WalkFloors& floors,
                                   const CaptureRange& range,
                                   const settings::SearchSettings& settings, int32_t qx, int32_t qy,
                                   CaptureMode mode, ScanCache* cache = nullptr);
CapturePoint fastFindBoardingBefore(const RouteGeometry& route, const WalkFloors& floors,
                                    const settings::SearchSettings& settings, int32_t qx,
                                    int32_t qy, const CapturePoint& limit,
                                    ScanCache* cache = nullptr);
CapturePoint fastFindAlightingAfter(const RouteGeometry& route, const WalkFloors& floors,
                                    const settings::SearchSettings& settings, int32_t qx,
                                    int32_t qy, const CapturePoint& from,
                                    ScanCache* cache = nullptr);

}  // namespace korvane::planning
