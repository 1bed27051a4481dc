#pragma once
#include <optional>

#include "planning/candidate_table.h"
#include "planning/route_index.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

namespace korvane::planning {

// For every route, in table order, the best place to board near start and to get off near
// destination; one TripCandidate per route that passes the tests, appended from slot 0:
//
//   start           destination
//     \  walk          walk  /
//      B==== ride ========A          boarding B before alighting A along the route
//
// A route is skipped when its two walks together are not below the Manhattan distance minus 1,
// or when B lies after A on the same segment. B on a later segment than A is a ride against the
// route's direction: skipped unless the route's kind is 1 and the record after it has another
// number (for route 799, the last record, that number counts as 0); then one of the two captures
// is moved to the other side of the other, whichever adds less walking, and the candidate is
// taken without testing it again. time = ride / skor + walks, and
// score = time / (Manhattan distance + 1).
// Sets count and slots 0 to count - 1; later slots and shownCount keep what they held.
void searchTrips(const routes::RouteTable& routes, const settings::SearchSettings& settings,
                 CandidateTable& table, MapPoint start, MapPoint destination,
                 PlanningPath path = PlanningPath::fast);
// The same with the table's route index, which the fast path then measures nothing but the
// query against; an index of other routes is left aside.
void searchTrips(const routes::RouteTable& routes, const RouteIndex& index,
                 const settings::SearchSettings& settings, CandidateTable& table, MapPoint start,
                 MapPoint destination, PlanningPath path = PlanningPath::fast);

// How the weighing of one route ended: with a candidate, or at the first test it failed (in the
// order the tests are made).
enum class TripVerdict : int32_t { walkLimit, order, reversedKind, reversedTwin, candidate };

// A ride against the route's direction, as the weighing met it.
struct TripReversal {
    int32_t followingNumber = 0;       // followingNumber(routes, i), told even when kind is not 1
    bool repaired = false;             // kind 1 and another number following: the repair ran
    CapturePoint boardingBefore;       // constrained boarding, before the unrepaired alighting
    CapturePoint alightingAfter;       // constrained alighting, from the unrepaired boarding on
    double walksIfAlightingMoved = 0;  // alightingAfter walk + boarding walk
    double walksIfBoardingMoved = 0;   // boardingBefore walk + alighting walk
    bool boardingReplaced = false;     // otherwise the alighting was replaced
};

// The values the weighing of one route computed and the verdict they gave, for a caller that
// tells why a route gives a candidate or not; the candidate itself is the trip it writes.
struct TripTrace {
    double walkSum = 0;                    // alighting walk + boarding walk, before any repair
    double walkLimit = 0;                  // Manhattan distance - 1
    std::optional<TripReversal> reversal;  // when boarding lies on a later segment than alighting
    TripVerdict verdict = TripVerdict::walkLimit;
};

// The candidate searchTrips makes for route i, from the route's boarding capture for the start
// and alighting capture for the destination as findCapture finds them (a repair searches again,
// on the path given); false when searchTrips makes none. For a search that has the captures
// already. With a trace, also what the tests computed on the way; without one (the searches'
// case) nothing more is done.
bool directTrip(const routes::RouteTable& routes, const settings::SearchSettings& settings,
                int32_t i, MapPoint start, MapPoint destination, const CapturePoint& boarding,
                const CapturePoint& alighting, PlanningPath path, TripCandidate& trip,
                TripTrace* trace = nullptr);

// The number of the record that follows route i, which decides whether a ride against route i's
// direction can be repaired. Route 799 is the last record of the table and has none; it then
// counts as 0, which no loaded route has, so that a full table reads nothing past its end and
// treats its last route like any route followed by another number.
int32_t followingNumber(const routes::RouteTable& routes, int32_t i);

// The distance ridden from boarding to alighting along the route: from the boarding point to the
// end of its segment, the whole segments between, and from the start of the alighting segment
// to the alighting point, added in that order (another order could round differently); on one
// segment, the straight distance between the two points.
double rideLength(const routes::RouteRecord& record, const CapturePoint& boarding,
                  const CapturePoint& alighting);

}  // namespace korvane::planning
