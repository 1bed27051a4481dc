#pragma once
#include <cstdint>

#include "planning/candidate_table.h"
#include "planning/presenter.h"
#include "planning/route_index.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

namespace korvane::planning {

// What the lines of the route list stand for, and so what a choice of line k draws.
enum class RouteListContents {
    nothing,      // no query has filled the list yet
    trips,        // a trip query's direct trips (perhaps none): line k is slot k's trip
    changeTrips,  // its trips with one change instead: line k is change trip k
    wholeRoutes,  // a zone query's routes, or every route: line k is slot k's route, whole
};

// The route list and the trip query between its two clicks. Each of the queries moves them on
// by one of the steps below; nothing else writes them.
struct ListFlags {
    bool awaitingDestination = false;  // between the first and second left click of a trip query
    RouteListContents contents = RouteListContents::nothing;

    // The first click of a trip query placed the start; the list keeps what it holds.
    void awaitDestination() { awaitingDestination = true; }
    // The second click ran the query: its direct trips take the list.
    void holdTrips() {
        awaitingDestination = false;
        contents = RouteListContents::trips;
    }
    // No direct trip was shown and trips with one change were found: they take the list.
    void holdChangeTrips() {
        awaitingDestination = false;
        contents = RouteListContents::changeTrips;
    }
    // A zone query or the listing of every route; a trip query waiting for its destination is
    // abandoned.
    void holdWholeRoutes() {
        awaitingDestination = false;
        contents = RouteListContents::wholeRoutes;
    }
};

// The ranking's two thresholds for one candidate, as rankAndShowTrips applies them: it is shown
// when both pass.
struct ShowingTest {
    double perMille = 0;  // score x 1000, against K1
    bool k1Passed = false;
    double walks = 0;  // boarding walk + alighting walk, against K2
    bool k2Passed = false;
};
ShowingTest showingTest(const TripCandidate& candidate, const settings::SearchSettings& settings);

// Orders slots 0 to count - 1 by ascending score with an exchange sort (every pair i < j, slot i
// and slot j swapped whole when score i > score j: not stable, and a not-a-number score never
// moves), then shows, best first, each slot whose score x 1000 is below K1 and whose two walks
// together are below K2: it is copied to slot shownCount, drawn without its whole route and its
// route number listed. Sets shownCount; count stays. Slots from shownCount to count - 1 keep what
// the sort left there.
void rankAndShowTrips(CandidateTable& table, const settings::SearchSettings& settings,
                      Presenter& presenter, PlanningPath path = PlanningPath::fast);

// Lists and draws every route whose boarding capture from point needs a walk below K3: slot n
// gets routeIndex and routeNumber (nothing else), count becomes n + 1 after each listed route.
// A query that lists nothing leaves count alone; shownCount is never touched. The caller opens
// and empties the route list and clears the drawing first.
void zoneQuery(const routes::RouteTable& routes, const settings::SearchSettings& settings,
               CandidateTable& table, Presenter& presenter, MapPoint point,
               PlanningPath path = PlanningPath::fast);
// The same with the table's route index (see searchTrips).
void zoneQuery(const routes::RouteTable& routes, const RouteIndex& index,
               const settings::SearchSettings& settings, CandidateTable& table,
               Presenter& presenter, MapPoint point, PlanningPath path = PlanningPath::fast);

// Lists every loaded route in table order: opens and empties the route list, which then holds
// whole routes (holdWholeRoutes: a trip query waiting for its destination is abandoned), and
// gives slot i routeIndex i and route i's number (nothing else; count and shownCount stay).
// Draws nothing.
void listAllRoutes(const routes::RouteTable& routes, CandidateTable& table, Presenter& presenter,
                   ListFlags& flags);

}  // namespace korvane::planning
