#include "planning/route_geometry.h"

#include <cmath>

namespace korvane::planning {

using routes::RouteRecord;

void layOutRoute(const RouteRecord& record, RouteGeometry& route) {
    route.record = &record;
    route.scansMeasured = false;
    route.pointCount = usablePointCount(record);
    route.segmentCount = std::max(route.pointCount - 1, 1);
    // Every sample lies between the end points of its segment, so within the box of the points
    // that the weighed segments join (points 0 and 1 even when the record has fewer).
    route.left = route.right = record.x[0];
    route.top = route.bottom = record.y[0];
    for (int32_t k = 1; k <= route.segmentCount; ++k) {
        route.left = std::min(route.left, record.x[k]);
        route.right = std::max(route.right, record.x[k]);
        route.top = std::min(route.top, record.y[k]);
        route.bottom = std::max(route.bottom, record.y[k]);
    }
}

void measureRoute(RouteGeometry& route) {
    const RouteRecord& r = *route.record;
    // Each segment is measured as the ride reaches it: the sum's additions then overlap the
    // roots, as they would not in a loop of their own.
    const auto measure = [&route, &r](int32_t k) {
        const double dx = pointX(r, k + 1) - pointX(r, k);
        const double dy = pointY(r, k + 1) - pointY(r, k);
        // The length exactly as euclidDistance takes it: squares and sums of whole numbers are
        // exact, and the root is correctly rounded.
        const double squared = dy * dy + dx * dx;
        route.length[k] = std::sqrt(squared);
        route.inverseSquaredLength[k] = squared > 0 ? 1.0 / squared : 0.0;
        return route.length[k];
    };
    addUpRide(0.0, 0, route.segmentCount, measure, route.ridden.data());
}

void measureSamples(RouteGeometry& route) {
    const RouteRecord& r = *route.record;
    for (int32_t k = 0; k <= route.segmentCount; ++k) {
        route.wholeX[k] = r.x[k];
        route.wholeY[k] = r.y[k];
    }
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        route.samples[k] = 2 * static_cast<int64_t>(route.length[k]) + 2;
    }
}

void measureScans(RouteGeometry& route) {
    const RouteRecord& r = *route.record;
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        route.scans[k] = segmentSamples(r.x[k], r.y[k], r.x[k + 1], r.y[k + 1]);
    }
    route.scansMeasured = true;
}

}  // namespace korvane::planning
