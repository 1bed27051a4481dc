#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "planning/candidate_table.h"
#include "planning/capture.h"
#include "planning/presenter.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"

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
// of the capture search (2 * trunc(length) + 2 on every segment from 0 to pointCount - 2).
//
// For one pair of routes, X and Y minimise the trip's time, evaluated left to right as
//   time = boarding.walk + firstRide / skor + changeWalk + penalty + secondRide / skor
//          + alighting.walk
// among the X, Y whose walks (boarding.walk + changeWalk) + alighting.walk are below
// K2 + transfer walk: a change further than the passenger will walk is no trip, and the best one
// he will walk is offered instead. firstRide runs from B to X and secondRide from Y to A, each
// added up as a direct trip's ride is; changeWalk is the straight distance X-Y.
// score = time / (Manhattan distance start-destination + 1), and the trip is offered when
// score x 1000 is below K1.
//
// Ties: within a pair the earlier X in route order wins, then the earlier Y; among pairs the
// lower score, then the lower first route index, then the lower second route index.
// Pairs of one route with itself, or of two records with the same route number (the two
// directions of one route), are not trips with a change. Routes of fewer than 2 points have no
// segment to ride. A skor of 0 or less gives no trip: riding would cost nothing or less.
inline constexpr int32_t kMaxChangeTrips = 10;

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
};

// The offered trips of the last change search, best first.
struct ChangeTable {
    std::array<ChangeTrip, kMaxChangeTrips> trips{};
    int32_t count = 0;
    bool complete = true;  // false: the search gave up, and offers nothing (see below)
};

// Fills the table with up to kMaxChangeTrips trips from start to destination, best first. The
// captures near start and destination follow the path; the choice of X and Y visits the samples
// exactly on either path, skipping only ranges of them that bounds show cannot hold a winner.
// A search that would have to weigh more than a million ranges of samples gives up rather than
// keep the window waiting: count 0 and complete false. Only tables made to defeat it come near
// (hundreds of routes over the very same line, all tied); the demo city needs a tenth of that
// with thresholds ten times looser than the defaults.
void searchChangeTrips(const RouteTable& routes, const SearchSettings& settings,
                       const TransferSettings& transfer, ChangeTable& table, MapPoint start,
                       MapPoint destination, PlanningPath path = PlanningPath::fast);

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

// Draws every trip of the table, best first, without the whole routes, and appends its line to
// the route list; line k then stands for trip k.
void showChangeTrips(const ChangeTable& table, Presenter& presenter, ChangeTripPresenter& drawer);
