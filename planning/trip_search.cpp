#include "planning/trip_search.h"

#include <algorithm>
#include <cmath>

#include "planning/capture.h"
#include "planning/fast_capture.h"
#include "planning/route_geometry.h"

namespace korvane::planning {

using routes::kMaxRoutes;
using routes::RouteRecord;
using routes::RouteTable;
using settings::SearchSettings;

namespace {

// The captures of one route for one query, on either path: the literal searches on the record,
// or the fast ones on the route prepared for this query.
class LiteralCaptures {
public:
    LiteralCaptures(const RouteTable& routes, const SearchSettings& settings, int32_t i)
        : m_routes(routes), m_settings(settings), m_index(i) {}

    CapturePoint capture(MapPoint q, CaptureMode mode) const {
        return findCapture(m_routes, m_settings, m_index, q.x, q.y, mode, PlanningPath::literal);
    }
    CapturePoint boardingBefore(MapPoint q, const CapturePoint& limit) const {
        return findBoardingBefore(m_routes, m_settings, m_index, q.x, q.y, limit,
                                  PlanningPath::literal);
    }
    CapturePoint alightingAfter(MapPoint q, const CapturePoint& from) const {
        return findAlightingAfter(m_routes, m_settings, m_index, q.x, q.y, from,
                                  PlanningPath::literal);
    }

private:
    const RouteTable& m_routes;
    const SearchSettings& m_settings;
    int32_t m_index;
};

class ScannedCaptures {
public:
    ScannedCaptures(const RouteGeometry& route, const SearchSettings& settings,
                    const WalkFloors& startFloors, const WalkFloors& destinationFloors,
                    const CaptureRange& boardingRange, const CaptureRange& alightingRange,
                    const SearchKeys& boardingKeys, const SearchKeys& alightingKeys,
                    ScanCache* cache)
        : m_route(route),
          m_settings(settings),
          m_startFloors(startFloors),
          m_destinationFloors(destinationFloors),
          m_boardingRange(boardingRange),
          m_alightingRange(alightingRange),
          m_boardingKeys(boardingKeys),
          m_alightingKeys(alightingKeys),
          m_cache(cache) {}

    // The start is only ever searched in boarding mode and the destination in alighting mode.
    CapturePoint capture(MapPoint q, CaptureMode mode) const {
        const bool boarding = mode == kBoarding;
        return fastFindCaptureWithin(
            m_route, floorsFor(mode), boarding ? m_boardingRange : m_alightingRange,
            boarding ? m_boardingKeys : m_alightingKeys, m_settings, q.x, q.y, mode, m_cache);
    }
    CapturePoint boardingBefore(MapPoint q, const CapturePoint& limit) const {
        return fastFindBoardingBefore(m_route, m_startFloors, m_settings, q.x, q.y, limit, m_cache);
    }
    CapturePoint alightingAfter(MapPoint q, const CapturePoint& from) const {
        return fastFindAlightingAfter(m_route, m_destinationFloors, m_settings, q.x, q.y, from,
                                      m_cache);
    }

private:
    const WalkFloors& floorsFor(CaptureMode mode) const {
        return mode == kBoarding ? m_startFloors : m_destinationFloors;
    }

    const RouteGeometry& m_route;
    const SearchSettings& m_settings;
    const WalkFloors& m_startFloors;
    const WalkFloors& m_destinationFloors;
    const CaptureRange& m_boardingRange;
    const CaptureRange& m_alightingRange;
    const SearchKeys& m_boardingKeys;
    const SearchKeys& m_alightingKeys;
    ScanCache* m_cache;
};

// A bound below every alighting walk that bounds nothing, for the literal path.
constexpr double kNoFloor = -INFINITY;

// The searches a repair makes for directTrip, on the path given; the two captures themselves
// come from its caller.
class PathCaptures {
public:
    PathCaptures(const RouteTable& routes, const SearchSettings& settings, int32_t i,
                 PlanningPath path)
        : m_routes(routes), m_settings(settings), m_index(i), m_path(path) {}

    CapturePoint boardingBefore(MapPoint q, const CapturePoint& limit) const {
        return findBoardingBefore(m_routes, m_settings, m_index, q.x, q.y, limit, m_path);
    }
    CapturePoint alightingAfter(MapPoint q, const CapturePoint& from) const {
        return findAlightingAfter(m_routes, m_settings, m_index, q.x, q.y, from, m_path);
    }

private:
    const RouteTable& m_routes;
    const SearchSettings& m_settings;
    int32_t m_index;
    PlanningPath m_path;
};

// A test of the weighing failed: the trace, if any, is told which.
bool refuse(TripTrace* trace, TripVerdict verdict) {
    if (trace != nullptr) {
        trace->verdict = verdict;
    }
    return false;
}

// The tests of one route once its two captures are known and, when it passes, its candidate.
// With a trace, what the tests compute and how they end is written to it as well; the searches
// give none, and then nothing is written but the slot.
template <class Captures>
bool completeTrip(const RouteTable& routes, const SearchSettings& settings, int32_t i,
                  const Captures& captures, MapPoint start, MapPoint destination,
                  double directLength, double walkLimit, CapturePoint boarding,
                  CapturePoint alighting, TripCandidate& slot, TripTrace* trace = nullptr) {
    const RouteRecord& record = routes.records[i];
    const double walkSum = alighting.walk + boarding.walk;
    if (trace != nullptr) {
        trace->walkSum = walkSum;
        trace->walkLimit = walkLimit;
        trace->reversal.reset();
    }
    if (!(walkSum < walkLimit)) {
        return refuse(trace, TripVerdict::walkLimit);
    }
    if (boarding.segment == alighting.segment && boarding.sample > alighting.sample) {
        return refuse(trace, TripVerdict::order);
    }
    if (boarding.segment > alighting.segment) {
        TripReversal* reversal = trace != nullptr ? &trace->reversal.emplace() : nullptr;
        if (reversal != nullptr) {
            // Only kind 1 needs it, but the trace tells it for every ride against the direction.
            reversal->followingNumber = followingNumber(routes, i);
        }
        if (record.kind != 1) {
            return refuse(trace, TripVerdict::reversedKind);
        }
        if (followingNumber(routes, i) == record.number) {
            return refuse(trace, TripVerdict::reversedTwin);
        }
        // Both constrained captures come from the unrepaired pair; on equal walking the
        // boarding stays and the passenger rides on to a later alighting.
        const CapturePoint boardingBefore = captures.boardingBefore(start, alighting);
        const CapturePoint alightingAfter = captures.alightingAfter(destination, boarding);
        const double walksIfAlightingMoved = alightingAfter.walk + boarding.walk;
        const double walksIfBoardingMoved = boardingBefore.walk + alighting.walk;
        const bool boardingReplaced = walksIfAlightingMoved > walksIfBoardingMoved;
        if (reversal != nullptr) {
            reversal->repaired = true;
            reversal->boardingBefore = boardingBefore;
            reversal->alightingAfter = alightingAfter;
            reversal->walksIfAlightingMoved = walksIfAlightingMoved;
            reversal->walksIfBoardingMoved = walksIfBoardingMoved;
            reversal->boardingReplaced = boardingReplaced;
        }
        if (boardingReplaced) {
            boarding = boardingBefore;
        } else {
            alighting = alightingAfter;
        }
    }
    slot.routeIndex = i;
    slot.routeNumber = record.number;
    slot.boarding = boarding;
    slot.alighting = alighting;
    slot.ride = rideLength(record, boarding, alighting);
    slot.time = (slot.ride / static_cast<double>(settings.skor)) + boarding.walk + alighting.walk;
    slot.score = slot.time / directLength;
    if (trace != nullptr) {
        trace->verdict = TripVerdict::candidate;
    }
    return true;
}

// The tests of one route and, when it passes, its candidate in the next slot. With a
// destinationFloor (a bound below the alighting walk) the route is dropped as soon as the
// boarding walk shows that the walking test must fail, before the alighting is searched.
template <class Captures>
void weighRoute(const RouteTable& routes, const SearchSettings& settings, CandidateTable& table,
                int32_t i, const Captures& captures, MapPoint start, MapPoint destination,
                double directLength, double walkLimit, double destinationFloor) {
    const CapturePoint boarding = captures.capture(start, kBoarding);
    if (!(destinationFloor + boarding.walk < walkLimit)) {
        return;
    }
    const CapturePoint alighting = captures.capture(destination, kAlighting);
    if (completeTrip(routes, settings, i, captures, start, destination, directLength, walkLimit,
                     boarding, alighting, table.slots[table.count])) {
        table.count = table.count + 1;
    }
}

double directLengthOf(MapPoint start, MapPoint destination) {
    return manhattanDistance(static_cast<double>(start.x), static_cast<double>(start.y),
                             static_cast<double>(destination.x),
                             static_cast<double>(destination.y)) +
           1.0;
}

}  // namespace

int32_t followingNumber(const RouteTable& routes, int32_t i) {
    return i + 1 < kMaxRoutes ? routes.records[i + 1].number : 0;
}

double rideLength(const RouteRecord& record, const CapturePoint& boarding,
                  const CapturePoint& alighting) {
    return rideBetween(record, boarding.x, boarding.y, boarding.segment, alighting.x, alighting.y,
                       alighting.segment,
                       [&record](int32_t k) { return segmentLength(record, k); });
}

bool directTrip(const RouteTable& routes, const SearchSettings& settings, int32_t i, MapPoint start,
                MapPoint destination, const CapturePoint& boarding, const CapturePoint& alighting,
                PlanningPath path, TripCandidate& trip, TripTrace* trace) {
    const double directLength = directLengthOf(start, destination);
    return completeTrip(routes, settings, i, PathCaptures(routes, settings, i, path), start,
                        destination, directLength, directLength - 2.0, boarding, alighting, trip,
                        trace);
}

void searchTrips(const RouteTable& routes, const SearchSettings& settings, CandidateTable& table,
                 MapPoint start, MapPoint destination, PlanningPath path) {
    searchTrips(routes, RouteIndex(), settings, table, start, destination, path);
}

void searchTrips(const RouteTable& routes, const RouteIndex& index, const SearchSettings& settings,
                 CandidateTable& table, MapPoint start, MapPoint destination, PlanningPath path) {
    const double directLength = directLengthOf(start, destination);
    table.count = 0;
    if (routes.routeCount <= 0) {
        return;
    }
    const double walkLimit = directLength - 2.0;
    const int32_t routeCount = std::min(routes.routeCount, kMaxRoutes);
    // A route whose two captures cannot walk less than the walking test allows cannot pass it.
    RouteQuery query(settings, path, start, destination, walkLimit);
    QueryRoutes queryRoutes(routes, index, query, routeCount);
    // The loop prepares each route (its bounds and the tests they settle) one route ahead of
    // its weighing, so that what the searches of a route will scan has come in from memory by
    // the time they run: while one route is weighed, the next one's capture ranges are asked
    // for. Each route's preparation is kept until its weighing; the routes are weighed in
    // table order, as the slots must be filled.
    struct Pending {
        int32_t route = -1;  // -1: none
        bool literal = false;
        const RouteGeometry* geometry = nullptr;
        CaptureRange boardingRange;
        CaptureRange alightingRange;
        SearchKeys boardingKeys;
        SearchKeys alightingKeys;
        WalkFloors startFloors;
        WalkFloors destinationFloors;
    };
    std::array<Pending, 2> pending;
    const auto prepareRoute = [&](int32_t i, Pending& p) {
        p.route = -1;
        const Prepared prepared = queryRoutes.prepare(query, i);
        if (prepared == Prepared::literal) {
            p.route = i;
            p.literal = true;
            return;
        }
        if (prepared == Prepared::outOfReach) {
            return;
        }
        const RouteGeometry& route = queryRoutes.route();
        // Only the segments each capture can end on count: their floors for the walking test,
        // and their order for a ride against the route's direction that cannot be repaired.
        captureRanges(route, query.firstFloors(), query.secondFloors(), settings, p.boardingRange,
                      p.alightingRange, &p.boardingKeys, &p.alightingKeys);
        if (!(p.boardingRange.leastWalk + p.alightingRange.leastWalk < walkLimit)) {
            return;
        }
        const RouteRecord& record = routes.records[i];
        if (p.boardingRange.first > p.alightingRange.last &&
            (record.kind != 1 || followingNumber(routes, i) == record.number)) {
            return;
        }
        // The searches begin with the segments the captures can end on.
        prefetchScans(route, p.boardingRange);
        prefetchScans(route, p.alightingRange);
        p.route = i;
        p.literal = false;
        p.geometry = &route;
        queryRoutes.keepRoute();
        p.startFloors = query.firstFloors();
        p.destinationFloors = query.secondFloors();
    };
    const auto weigh = [&](const Pending& p) {
        if (p.literal) {
            weighRoute(routes, settings, table, p.route, LiteralCaptures(routes, settings, p.route),
                       start, destination, directLength, walkLimit, kNoFloor);
            return;
        }
        weighRoute(routes, settings, table, p.route,
                   ScannedCaptures(*p.geometry, settings, p.startFloors, p.destinationFloors,
                                   p.boardingRange, p.alightingRange, p.boardingKeys,
                                   p.alightingKeys, queryRoutes.scanCache()),
                   start, destination, directLength, walkLimit, p.alightingRange.leastWalk);
    };
    size_t current = 0;  // the route prepared and not yet weighed, if any
    for (int32_t i = queryRoutes.nextFrom(0, routeCount); i < routeCount;) {
        const int32_t next = queryRoutes.nextFrom(i + 1, routeCount);
        Pending& coming = pending[1 - current];
        prepareRoute(i, coming);
        if (coming.route >= 0) {
            if (pending[current].route >= 0) {
                weigh(pending[current]);
            }
            current = 1 - current;
        }
        i = next;
    }
    if (pending[current].route >= 0) {
        weigh(pending[current]);
    }
}

}  // namespace korvane::planning
