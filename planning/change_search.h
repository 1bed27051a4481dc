#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "planning/candidate_table.h"
#include "planning/capture_point.h"
#include "planning/presenter.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"

namespace korvane::planning {

// Trips with one change, for a query that no single route serves:
//
//   start                                          destination
//     \ walk                                          / walk
//      B===== first route =====X                     A
//                               \ change walk       //
//                                Y===== second route
//
// B is the boarding capture of the first route for the start and A the alighting capture of
// the second route for the destination, as the direct trip search finds them. X is a sample of
// the first route strictly after B in route order (a later segment, or B's segment with a
// greater sample) and Y a sample of the second route strictly before A; both routes are ridden
// in their own direction only, so a kind 1 route is never repaired here. The samples are those
// of the capture search (2 * trunc(length) + 2 on every segment from 0 to pointCount - 2), so
// only records of at least 2 points take part, although a record of one point can still give a
// direct trip.
//
// A trip's time is evaluated left to right as
//   time = boarding.walk + firstRide / skor + changeWalk + penalty + secondRide / skor
//          + alighting.walk
// where firstRide runs from B to X and secondRide from Y to A, each added up as a direct trip's
// ride is, and changeWalk is the straight distance X-Y; a penalty below 0 counts as 0.
// A pair of records (first, second) may change at X, Y when
//   - each route is ridden for real: firstRide and secondRide are both at least the ride
//     setting (below 0 it counts as 0);
//   - the passenger walks less than K2 + the walk setting: (boarding.walk + changeWalk) +
//     alighting.walk is below it;
//   - and less than on either route alone: the same walks are below boarding.walk +
//     alighting.walk of each record's own direct trip, when the direct trip search (before K1
//     and K2) finds one for it. Changing is then worth its walk; otherwise the passenger is
//     better told to walk a little more to the one route.
// Among those X, Y, with T the least time, the pair changes at the earliest X in route order
// whose time is at most T + T * 1e-12 (with the earliest Y for that X): changes that tie in
// exact arithmetic (along a street both routes run, say) are decided by the trip, not by the
// last bit of the rounding. The pair's trip is that change, with its own time, and
// score = time / (Manhattan distance start-destination + 1); it is offered when score x 1000 is
// below K1.
//
// Pairs of one record with itself, or of two records with the same route number (the two
// directions of one route), are not trips with a change. Of the pairs with the same two numbers
// (first, second) only the best is offered, so that every line of the list names another change.
// Ties among pairs: the lower score, then the lower first record index, then the lower second
// record index. A skor of 0 or less gives no trip: riding would cost nothing or less.
inline constexpr int32_t kMaxChangeTrips = 10;

// How long a search may keep the window waiting before it is cut short. The demo city's
// queries take a few milliseconds, a table of 800 records along one street about as much; only
// a table made to defeat the search (records running back and forth over one line, where
// changes tie at millions of places) comes near.
inline constexpr std::chrono::milliseconds kChangeSearchBudget{500};

struct ChangeTrip {
    int32_t firstRoute = 0;    // index of the route boarded near the start
    int32_t firstNumber = 0;   // its number
    int32_t secondRoute = 0;   // index of the route that reaches the destination
    int32_t secondNumber = 0;  // its number
    CapturePoint boarding;     // on the first route; walk from the start
    CapturePoint changeOff;    // X on the first route; walk is the change walk
    CapturePoint changeOn;     // Y on the second route; walk is the change walk
    CapturePoint alighting;    // on the second route; walk to the destination
    double firstRide = 0;      // map pixels ridden on the first route, B to X
    double secondRide = 0;     // map pixels ridden on the second route, Y to A
    double changeWalk = 0;     // map pixels walked from X to Y
    double penalty = 0;        // the change penalty in force, map pixels of walking
    double score = 0;          // time / directLength, as for a direct trip
    double time = 0;           // the trip's time as evaluated above, map pixels of walking
};

// The offered trips of the last change search, best first, each with another pair of numbers.
struct ChangeTable {
    std::array<ChangeTrip, kMaxChangeTrips> trips{};
    int32_t count = 0;
    // false: the search ran out of its time budget before it could tell which trips are the
    // best, and offers none (count 0). Nothing the passenger sets would help: stricter or
    // looser thresholds do not make such a table quicker.
    bool complete = true;
};

// Fills the table with up to kMaxChangeTrips trips from start to destination, best first. The
// captures near start and destination follow the path; the choice of X and Y visits the samples
// exactly on either path, skipping only ranges of them that bounds show cannot hold a winner,
// and weighs records of the very same points (and the same direct trip) once. A search that
// takes longer than budget is cut short (see ChangeTable::complete).
void searchChangeTrips(const routes::RouteTable& routes, const settings::SearchSettings& settings,
                       const settings::TransferSettings& transfer, ChangeTable& table,
                       MapPoint start, MapPoint destination, PlanningPath path = PlanningPath::fast,
                       std::chrono::nanoseconds budget = kChangeSearchBudget);

// How the offered trips reach the screen: the shell draws them over the map, tests record them.
class ChangeTripPresenter {
public:
    // Walk pen: start - B, X - Y, A - destination; ride pen: B along the first route to X, Y
    // along the second to A; with the whole routes, the rest of both in black as for a direct
    // trip.
    virtual void drawChangeTrip(const ChangeTrip& trip, bool withWholeRoutes) = 0;

protected:
    ~ChangeTripPresenter() = default;
};

// The route list's line for a trip: first route number, an arrow, second route number, as in
// "27 → 44".
std::string changeLine(const ChangeTrip& trip);

// Appends every trip's line to the route list, best first, so that line k stands for trip k,
// and draws the best trip alone, without the whole routes: ten trips drawn at once over a real
// city are a tangle. Choosing a line draws that trip (drawChangeTrip with the whole routes).
void showChangeTrips(const ChangeTable& table, Presenter& presenter, ChangeTripPresenter& drawer);

}  // namespace korvane::planning
