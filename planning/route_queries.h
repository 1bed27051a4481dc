#pragma once
#include <cstdint>

#include "planning/candidate_table.h"
#include "planning/presenter.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

// The map window's two list flags. The map window owns them; listAllRoutes sets them itself.
struct ListFlags {
    bool awaitingDestination = false;   // between the first and second left click of a trip query
    bool listShowsWholeRoutes = false;  // while the route list holds whole routes, not trips
};

// The ranking's two thresholds for one candidate, as rankAndShowTrips applies them: it is shown
// when both pass.
struct ShowingTest {
    double perMille = 0;  // score x 1000, against K1
    bool k1Passed = false;
    double walks = 0;  // boarding walk + alighting walk, against K2
    bool k2Passed = false;
};
ShowingTest showingTest(const TripCandidate& candidate, const SearchSettings& settings);

// Orders slots 0 to count - 1 by ascending score with an exchange sort (every pair i < j, slot i
// and slot j swapped whole when score i > score j: not stable, and a not-a-number score never
// moves), then shows, best first, each slot whose score x 1000 is below K1 and whose two walks
// together are below K2: it is copied to slot shownCount, drawn without its whole route and its
// route number listed. Sets shownCount; count stays. Slots from shownCount to count - 1 keep what
// the sort left there.
void rankAndShowTrips(CandidateTable& table, const SearchSettings& settings, Presenter& presenter,
                      PlanningPath path = PlanningPath::fast);

// Lists and draws every route whose boarding capture from point needs a walk below K3: slot n
// gets routeIndex and routeNumber (nothing else), count becomes n + 1 after each listed route.
// A query that lists nothing leaves count alone; shownCount is never touched. The caller opens
// and empties the route list and clears the drawing first.
void zoneQuery(const RouteTable& routes, const SearchSettings& settings, CandidateTable& table,
               Presenter& presenter, MapPoint point, PlanningPath path = PlanningPath::fast);

// Lists every loaded route in table order: clears awaitingDestination, sets listShowsWholeRoutes,
// opens and empties the route list, and gives slot i routeIndex i and route i's number (nothing
// else; count and shownCount stay). Draws nothing.
void listAllRoutes(const RouteTable& routes, CandidateTable& table, Presenter& presenter,
                   ListFlags& flags);
