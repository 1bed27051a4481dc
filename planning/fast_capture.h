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

    // The box step for the routes of an index at once: within[i] is 0 for a route that prepare
    // would reject at its box (boxesWithinReach), 1 for the others. Only for a fast query.
    void selectByBox(const RouteBoxes& boxes, int32_t count, uint8_t* within) const {
        boxesWithinReach(boxes, count, m_first, m_twoPoints ? &m_second : nullptr, m_walkLimit,
                         within);
    }
    // prepare for a route of an index that selectByBox left in: the same, without the box step.
    Prepared prepareWithinBox(const RouteGeometry& route);

    // Whether the fast searches apply to the query's points at all.
    bool fast() const { return m_fast; }

    const WalkFloors& firstFloors() const { return m_firstFloors; }    // of the (first) point
    const WalkFloors& secondFloors() const { return m_secondFloors; }  // of a second point

private:
    // The steps after the lay-out; measure() measures the route when it is not yet measured.
    // With boxPassed, the box itself is known to pass (selectByBox).
    template <class Measure>
    Prepared weigh(const RouteGeometry& route, const Measure& measure, bool boxPassed = false);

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
inline Prepared RouteQuery::weigh(const RouteGeometry& route, const Measure& measure,
                                  bool boxPassed) {
    if (!scannable(route)) {
        return Prepared::literal;
    }
    // The box first, which costs no sampling and no root but one for each point; for one point
    // then the segments' boxes, in whole numbers.
    if (!m_twoPoints) {
        if (!(boxPassed || routeBoxFloor(route, m_first.x, m_first.y) < m_walkLimit) ||
            (m_axisDistance > 0 &&
             allSegmentsAtLeast(route, m_first.x, m_first.y, m_axisDistance))) {
            return Prepared::outOfReach;
        }
        measure();
        computeWalkFloors(route, m_first.x, m_first.y, m_firstFloors);
        return m_firstFloors.least < m_walkLimit ? Prepared::measured : Prepared::outOfReach;
    }
    if (!(boxPassed || routeBoxFloor(route, m_first.x, m_first.y) +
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

inline Prepared RouteQuery::prepareWithinBox(const RouteGeometry& route) {
    return weigh(
        route, [] {}, true);
}

// The routes of a table as a query's loop takes them, one at a time: from the route index when
// it describes the table, else laid out and measured by the query itself.
class QueryRoutes {
public:
    // For routes 0 to count - 1 (at most kMaxRoutes). With the index, a fast query takes the box
    // step for all of them at once.
    QueryRoutes(const routes::RouteTable& routes, const RouteIndex& index, const RouteQuery& query,
                int32_t count)
        : m_routes(routes), m_index(index.describes(routes) ? &index : nullptr) {
        m_selected = m_index != nullptr && query.fast();
        if (m_selected) {
            query.selectByBox(m_index->boxes(), count, m_within.data());
        }
    }

    // Whether route i can be of use at all: false when the box step rejects it already.
    bool mayReach(int32_t i) const { return !m_selected || m_within[static_cast<size_t>(i)] != 0; }

    // The first route from i on (below count) that mayReach, or count; with the index, asks the
    // processor to bring in what its bounds read, while the route before it is weighed.
    int32_t nextFrom(int32_t i, int32_t count) const {
        while (i < count && !mayReach(i)) {
            ++i;
        }
        if (m_selected && i < count) {
            const RouteGeometry& route = m_index->route(i);
            const routes::RouteRecord& record = *route.record;
            for (size_t line = 0; line < sizeof record.x; line += 64) {
                __builtin_prefetch(reinterpret_cast<const char*>(record.x.data()) + line);
                __builtin_prefetch(reinterpret_cast<const char*>(record.y.data()) + line);
            }
            for (size_t line = 0; line < sizeof route.ridden; line += 64) {
                __builtin_prefetch(
                    reinterpret_cast<const char*>(route.inverseSquaredLength.data()) + line);
                __builtin_prefetch(reinterpret_cast<const char*>(route.ridden.data()) + line);
            }
        }
        return i;
    }

    // RouteQuery::prepare for route i (one that mayReach); route() is then the route prepared.
    Prepared prepare(RouteQuery& query, int32_t i) {
        if (m_index != nullptr) {
            m_route = &m_index->route(i);
            return m_selected ? query.prepareWithinBox(*m_route) : query.prepare(*m_route);
        }
        RouteGeometry& scratch = m_scratch[m_free];
        m_route = &scratch;
        return query.prepare(m_routes.records[i], scratch);
    }
    // Keeps route() as it is through the next preparation, for a caller that weighs a route
    // after the next one's preparation: the preparation after that may reuse it.
    void keepRoute() { m_free = 1 - m_free; }
    // The route prepared last; it stays valid until the next preparation (see keepRoute).
    const RouteGeometry& route() const { return *m_route; }
    // The query's scans of the index's shared segments, for its capture searches.
    ScanCache* scanCache() { return &m_scans; }

private:
    const routes::RouteTable& m_routes;
    const RouteIndex* m_index;
    bool m_selected;
    std::array<uint8_t, routes::kMaxRoutes> m_within;  // once m_selected
    const RouteGeometry* m_route = nullptr;
    std::array<RouteGeometry, 2> m_scratch;  // without the index: one kept, one to prepare in
    int32_t m_free = 0;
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
// fastFindCapture once the capture range and the keys of the search are known (captureRanges,
// with the same floors): the same capture. When only one segment can hold the capture at the
// end, the capture is that segment's nearest sample, and the search scans it alone.
CapturePoint fastFindCaptureWithin(const RouteGeometry& route, const WalkFloors& floors,
                                   const CaptureRange& range, const SearchKeys& keys,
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
