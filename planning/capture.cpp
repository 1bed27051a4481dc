/*
 * Finds where a passenger gets on or off one route by choosing a range of its segments and running
 * one capture search over it. The three public searches differ only in that range and in the mode,
 * and share one helper that picks the fast or the literal search. They keep no state between
 * calls, and routeIndex must be a valid index into the records.
 */
#include "planning/capture.h"

#include <algorithm>

#include "planning/fast_capture.h"
#include "planning/route_geometry.h"

namespace korvane::planning {

using routes::RouteRecord;
using routes::RouteTable;
using settings::SearchSettings;

namespace {

// One capture search from segment s to segment end - 1 on the path given: the fast one when it
// applies to the point and the route, else the literal one.
CapturePoint searchOnPath(const RouteRecord& record, const SearchSettings& settings, int32_t qx,
                          int32_t qy, CaptureMode mode, int32_t s, int32_t end, PlanningPath path) {
    // The query carries the path asked for, and prepare fills in the geometry the fast search
    // works on. Any result other than measured falls through to the literal search, which reads
    // the record itself and takes the same segment range.
    RouteQuery query(settings, path, MapPoint{qx, qy});
    RouteGeometry route;
    if (query.prepare(record, route) == Prepared::measured) {
        return fastSearch(route, query.firstFloors(), settings, qx, qy, mode, s, end);
    }
    return literalSearch(record, settings, qx, qy, mode, s, end);
}

}  // namespace

CapturePoint findCapture(const RouteTable& routes, const SearchSettings& settings,
                         int32_t routeIndex, int32_t qx, int32_t qy, CaptureMode mode,
                         PlanningPath path) {
    const RouteRecord& record = routes.records[routeIndex];
    // One less than the points, as a segment joins two of them: 5 usable points give end 4, so
    // segments 0 to 3.
    const int32_t end = usablePointCount(record) - 1;
    return searchOnPath(record, settings, qx, qy, mode, 0, end, path);
}

CapturePoint findBoardingBefore(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& limit, PlanningPath path) {
    const RouteRecord& record = routes.records[routeIndex];
    // end is exclusive, so the limit's own segment stays out: with 5 usable points and
    // limit.segment 2, end is 2.
    const int32_t end = std::min(usablePointCount(record) - 1, limit.segment);
    return searchOnPath(record, settings, qx, qy, kBoarding, 0, end, path);
}

CapturePoint findAlightingAfter(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& from, PlanningPath path) {
    const RouteRecord& record = routes.records[routeIndex];
    const int32_t end = usablePointCount(record) - 1;
    return searchOnPath(record, settings, qx, qy, kAlighting, alightingStart(from), end, path);
}

}  // namespace korvane::planning
