#include "planning/trip_search.h"

#include <algorithm>

#include "planning/capture.h"

namespace {

// The number of the record that follows route i. Route 799 is the last record of the table and
// has none; it then counts as 0, which no loaded route has, so that a full table reads nothing
// past its end and treats its last route like any route followed by another number.
int32_t followingNumber(const RouteTable& routes, int32_t i) {
    return i + 1 < kMaxRoutes ? routes.records[i + 1].number : 0;
}

double pointX(const RouteRecord& record, int32_t k) {
    return static_cast<double>(record.x[k]);
}
double pointY(const RouteRecord& record, int32_t k) {
    return static_cast<double>(record.y[k]);
}

// The distance ridden from boarding to alighting along the route, the additions in route order.
double rideLength(const RouteRecord& record, const CapturePoint& boarding,
                  const CapturePoint& alighting) {
    if (boarding.segment == alighting.segment) {
        return euclidDistance(boarding.x, boarding.y, alighting.x, alighting.y);
    }
    const int32_t first = boarding.segment + 1;
    double ride =
        euclidDistance(boarding.x, boarding.y, pointX(record, first), pointY(record, first));
    for (int32_t j = first; j <= alighting.segment - 1; ++j) {
        ride = ride + euclidDistance(pointX(record, j), pointY(record, j), pointX(record, j + 1),
                                     pointY(record, j + 1));
    }
    const int32_t last = alighting.segment;
    ride =
        ride + euclidDistance(pointX(record, last), pointY(record, last), alighting.x, alighting.y);
    return ride;
}

}  // namespace

void searchTrips(const RouteTable& routes, const SearchSettings& settings, CandidateTable& table,
                 MapPoint start, MapPoint destination) {
    const double sx = static_cast<double>(start.x);
    const double sy = static_cast<double>(start.y);
    const double dx = static_cast<double>(destination.x);
    const double dy = static_cast<double>(destination.y);
    const double directLength = manhattanDistance(sx, sy, dx, dy) + 1.0;
    table.count = 0;
    if (routes.routeCount <= 0) {
        return;
    }
    const double walkLimit = directLength - 2.0;
    const int32_t routeCount = std::min(routes.routeCount, kMaxRoutes);
    for (int32_t i = 0; i < routeCount; ++i) {
        const RouteRecord& record = routes.records[i];
        CapturePoint boarding = findCapture(routes, settings, i, start.x, start.y, kBoarding);
        CapturePoint alighting =
            findCapture(routes, settings, i, destination.x, destination.y, kAlighting);
        if (!(alighting.walk + boarding.walk < walkLimit)) {
            continue;
        }
        if (boarding.segment == alighting.segment && boarding.sample > alighting.sample) {
            continue;
        }
        if (boarding.segment > alighting.segment) {
            if (record.kind != 1) {
                continue;
            }
            if (followingNumber(routes, i) == record.number) {
                continue;
            }
            // Both constrained captures come from the unrepaired pair; on equal walking the
            // boarding stays and the passenger rides on to a later alighting.
            const CapturePoint boardingBefore =
                findBoardingBefore(routes, settings, i, start.x, start.y, alighting);
            const CapturePoint alightingAfter =
                findAlightingAfter(routes, settings, i, destination.x, destination.y, boarding);
            if (alightingAfter.walk + boarding.walk > boardingBefore.walk + alighting.walk) {
                boarding = boardingBefore;
            } else {
                alighting = alightingAfter;
            }
        }
        TripCandidate& slot = table.slots[table.count];
        slot.routeIndex = i;
        slot.routeNumber = record.number;
        slot.boarding = boarding;
        slot.alighting = alighting;
        slot.ride = rideLength(record, boarding, alighting);
        slot.score =
            ((slot.ride / static_cast<double>(settings.skor)) + boarding.walk + alighting.walk) /
            directLength;
        table.count = table.count + 1;
    }
}
