/*
 * Checks the trip search against expected candidates worked out beforehand, comparing doubles
 * exactly and never with a tolerance. A test lays out routes in a RouteTable, runs a start and a
 * destination through searchTrips, and reduces the filled CandidateTable to Slot values that
 * compare and print as a whole. The trace test takes the longer way: it finds the boarding and
 * alighting captures itself, hands them to directTrip with and without a trace, and then requires
 * the search to produce the same candidate. Scores stay outside Slot, so the tests that care about
 * them compare them separately.
 */
#include "planning/trip_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "planning/capture.h"
#include "tests/planning/route_fixtures.h"

namespace {

// The part of a candidate that the tables of expected results spell out. The defaulted comparison
// uses == on the doubles, so a walk or ride that differs in its last bit fails. The score is not a
// member: two equal slots say nothing about equal scores.
struct Slot {
    int32_t routeIndex;
    // A capture is written as x, y, walk, sample, segment. {10, 50, 45, 182, 2} is the point
    // (10,50), 45 away from the query point, at sample 182 of segment 2. Samples count from the
    // start of their own segment, so two captures can be ordered by sample only when their
    // segments are the same.
    Capture boarding, alighting;
    double ride;
    bool operator==(const Slot&) const = default;
};

// GoogleTest finds this overload through the type's namespace and calls it when a comparison
// fails. Seventeen significant digits are enough to tell any two doubles apart, so a mismatch in
// the last bit is visible in the message.
void PrintTo(const Slot& s, std::ostream* os) {
    *os << std::setprecision(17) << "route " << s.routeIndex << " boarding ";
    PrintTo(s.boarding, os);
    *os << " alighting ";
    PrintTo(s.alighting, os);
    *os << " ride " << s.ride;
}

// Reads the first count slots and no further, since slots past count may still hold candidates of
// an earlier search. The order of the table is kept, which makes the order of the candidates part
// of what a comparison checks.
std::vector<Slot> slotsOf(const CandidateTable& table) {
    std::vector<Slot> out;
    for (int32_t k = 0; k < table.count; ++k) {
        const TripCandidate& c = table.slots[k];
        out.push_back({c.routeIndex, captureOf(c.boarding), captureOf(c.alighting), c.ride});
    }
    return out;
}

// A table holding the one candidate.
std::unique_ptr<CandidateTable> tableOf(const TripCandidate& candidate) {
    auto table = std::make_unique<CandidateTable>();
    table->slots[0] = candidate;
    table->count = 1;
    return table;
}

// Every call gets a table of its own, so no result can lean on what an earlier search left behind.
// The caller owns the table; in slotsOf(*search(...)) the temporary lives until the full
// expression ends, after the slots have been copied out.
std::unique_ptr<CandidateTable> search(const RouteTable& routes, const SearchSettings& settings,
                                       MapPoint start, MapPoint destination) {
    auto table = std::make_unique<CandidateTable>();
    searchTrips(routes, settings, *table, start, destination);
    return table;
}

// Route along y = 10 from (0,10) to (100,10): boarding for (0,0) walks 10, alighting for (d,0)
// walks 10, so the walks add up to 20 against a limit of d - 1.
TEST(SearchTrips, WalkingTestIsStrict) {
    // A route shape is number, kind, points: here number 1, kind 0 and a single segment.
    const auto routes = makeTable({{1, 0, {{0, 10}, {100, 10}}}});
    struct Case {
        const char* name;
        MapPoint start, destination;
        int32_t count;
    };
    // The third case has both walks at 0, yet 0 is not below -1, so a query that goes nowhere
    // yields no candidate even when it lies right on the route.
    const Case cases[] = {
        {"walks equal the limit", {0, 0}, {21, 0}, 0},
        {"walks just below the limit", {0, 0}, {22, 0}, 1},
        {"start is the destination: limit -1", {50, 10}, {50, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search(*routes, SearchSettings{}, c.start, c.destination)->count, c.count);
    }
}

// One segment (0,0)-(10,7); its samples 3 and 4 are (1,0) and (1,1), each met there first.
TEST(SearchTrips, OrderOnOneSegment) {
    const auto routes = makeTable({{1, 0, {{0, 0}, {10, 7}}}});
    struct Case {
        const char* name;
        MapPoint start, destination;
        std::vector<Slot> expected;
    };
    // The middle case has to pass the walking test for its empty result to mean anything: boarding
    // at (1,1) walks 0, alighting at (1,0) walks sqrt(2), about 1.41, against a limit of 2. What
    // rejects it is the order, sample 4 before sample 3. Equal samples are still in order and give
    // a ride of 0.
    const Case cases[] = {
        {"same sample passes, ride 0", {1, 1}, {-2, 5}, {{0, {1, 1, 0, 4, 0}, {1, 1, 5, 4, 0}, 0}}},
        {"boarding one sample after alighting", {1, 1}, {2, -1}, {}},
        {"boarding one sample before alighting",
         {1, 0},
         {-2, 5},
         {{0, {1, 0, 0, 3, 0}, {1, 1, 5, 4, 0}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slotsOf(*search(*routes, SearchSettings{}, c.start, c.destination)), c.expected);
    }
}

//   P0 (0,0) ------------ P1 (100,0)
//                              |
//   P3 (0,50) ----------- P2 (100,50)
// A start near segment 2 and a destination near segment 0 ride against the route.
const std::vector<std::pair<int32_t, int32_t>> kU = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};

// A boarding on a later segment than the alighting is repaired only for a route of kind 1 whose
// following record has another number. The repair then moves one end to the other's segment,
// whichever leaves the smaller sum of walks, and keeps the other end as it was.
TEST(SearchTrips, ReversedMatch) {
    struct Case {
        const char* name;
        // The number of the record after the route matters even though that record is not a loaded
        // route: 5 after 5 blocks the repair, while 6 or 0 lets it go ahead.
        int32_t kind, followingNumber;  // the route is number 5
        MapPoint start, destination;
        std::vector<Slot> expected;
    };
    const Case cases[] = {
        {"kind 0 is not repaired", 0, 0, {10, 40}, {10, 5}, {}},
        {"kind 2 is not repaired", 2, 0, {10, 40}, {10, 5}, {}},
        {"the same number follows", 1, 5, {10, 40}, {10, 5}, {}},
        // Walks 10 + 5 unrepaired; the constrained alighting would walk 45 instead of 5, the
        // constrained boarding 40 instead of 10: boarding moves to segment 0. The new walks, 45,
        // are not below the limit 34, and the candidate is taken all the same.
        {"boarding moves, no new walking test",
         1,
         6,
         {10, 40},
         {10, 5},
         {{0, {10, 0, 40, 21, 0}, {10, 0, 5, 21, 0}, 0}}},
        // Alighting moves to segment 2, before the boarding sample: the ride is the straight 20.
        {"alighting moves before the boarding",
         1,
         0,
         {10, 45},
         {30, 10},
         {{0, {10, 50, 5, 182, 2}, {30, 50, 40, 142, 2}, 20}}},
        // 45 + 5 against 45 + 5: on equality the alighting moves and the boarding stays.
        {"equal walking moves the alighting",
         1,
         0,
         {10, 45},
         {30, 5},
         {{0, {10, 50, 5, 182, 2}, {30, 50, 45, 142, 2}, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The following record is a leftover past the last loaded route, as the reader leaves it.
        auto routes = makeTable({{5, c.kind, kU}});
        // Set after the table is built, so that the route count stays at 1 and this record is
        // never expected as a candidate itself.
        routes->records[1].number = c.followingNumber;
        EXPECT_EQ(slotsOf(*search(*routes, SearchSettings{}, c.start, c.destination)), c.expected);
    }
}

// A route's weighing with a trace: the values each test computed, the repair's two choices and
// the verdict, while the candidate stays the one made without a trace and by the search.
TEST(DirectTrip, TraceTellsWhatEachTestComputed) {
    // Both ways of repairing are measured before one is chosen, so the trace holds the rejected
    // one too. Each sum pairs a moved end with the unmoved other end: in "boarding moves" that is
    // 10 + 45 = 55 for the alighting and 40 + 5 = 45 for the boarding, and the smaller, 45,
    // replaces the boarding.
    struct Repair {
        Capture boardingBefore, alightingAfter;
        double walksIfAlightingMoved, walksIfBoardingMoved;
        bool boardingReplaced;
    };
    struct Case {
        const char* name;
        RouteShape route;
        int32_t followingNumber;  // the number of the leftover record after the route
        MapPoint start, destination;
        TripVerdict verdict;
        // Both values belong to the walking test, made before any repair: "boarding moves" expects
        // 15, from 10 + 5, although its final walks add up to 45. The limits in this table equal
        // |dx| + |dy| - 1, for example 20 + 35 - 1 = 54 from (10,45) to (30,10).
        double walkSum, walkLimit;
        // True when the boarding lies on a later segment than the alighting, whether or not a
        // repair follows; the two rejected reversals set it and leave repair empty. A wrong order
        // within one segment is not a reversal and ends in TripVerdict::order.
        bool reversed = false;
        std::optional<Repair> repair = std::nullopt;
    };
    const RouteShape line = {1, 0, {{0, 10}, {100, 10}}};
    const Case cases[] = {
        {"walks equal the limit", line, 0, {0, 0}, {21, 0}, TripVerdict::walkLimit, 20, 20},
        {"walks below the limit", line, 0, {0, 0}, {22, 0}, TripVerdict::candidate, 20, 21},
        {"boarding after alighting on one segment",
         {1, 0, {{0, 0}, {10, 7}}},
         0,
         {1, 1},
         {2, -1},
         TripVerdict::order,
         std::sqrt(2.0),
         2},
        {"kind 0 against the direction",
         {5, 0, kU},
         9,
         {10, 40},
         {10, 5},
         TripVerdict::reversedKind,
         15,
         34,
         true},
        {"the same number follows",
         {5, 1, kU},
         5,
         {10, 40},
         {10, 5},
         TripVerdict::reversedTwin,
         15,
         34,
         true},
        // One trace serves every case: the reversal told for the case before is gone.
        {"walks below the limit after a reversal",
         line,
         0,
         {0, 0},
         {22, 0},
         TripVerdict::candidate,
         20,
         21},
        // Moving the alighting on walks 45 + 10, moving the boarding back 40 + 5.
        {"boarding moves",
         {5, 1, kU},
         6,
         {10, 40},
         {10, 5},
         TripVerdict::candidate,
         15,
         34,
         true,
         Repair{{10, 0, 40, 21, 0}, {10, 50, 45, 182, 2}, 55, 45, true}},
        // Moving the alighting on walks 40 + 5, moving the boarding back 45 + 10.
        {"alighting moves",
         {5, 1, kU},
         0,
         {10, 45},
         {30, 10},
         TripVerdict::candidate,
         15,
         54,
         true,
         Repair{{10, 0, 45, 21, 0}, {30, 50, 40, 142, 2}, 45, 55, false}},
    };
    const SearchSettings settings;
    TripTrace trace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto routes = makeTable({c.route});
        routes->records[1].number = c.followingNumber;
        // The two ends are captured independently, with no regard to the route's direction. That
        // is how a reversed pair reaches directTrip, which has to detect it and repair or reject
        // it.
        const CapturePoint boarding =
            findCapture(*routes, settings, 0, c.start.x, c.start.y, kBoarding);
        const CapturePoint alighting =
            findCapture(*routes, settings, 0, c.destination.x, c.destination.y, kAlighting);
        TripCandidate traced;
        TripCandidate plain;
        // The same inputs go in twice, once with a trace and once without. Passing a trace must
        // change neither the return value nor the candidate.
        const bool made = directTrip(*routes, settings, 0, c.start, c.destination, boarding,
                                     alighting, PlanningPath::fast, traced, &trace);
        EXPECT_EQ(made, directTrip(*routes, settings, 0, c.start, c.destination, boarding,
                                   alighting, PlanningPath::fast, plain));
        EXPECT_EQ(made, c.verdict == TripVerdict::candidate);
        EXPECT_TRUE(trace.verdict == c.verdict) << static_cast<int>(trace.verdict);
        EXPECT_EQ(trace.walkSum, c.walkSum);
        EXPECT_EQ(trace.walkLimit, c.walkLimit);
        // An assertion, not an expectation, because the optional is dereferenced below. A mismatch
        // ends the whole test, so the cases after it do not run.
        ASSERT_EQ(trace.reversal.has_value(), c.reversed);
        if (c.reversed) {
            const TripReversal& r = *trace.reversal;
            EXPECT_EQ(r.followingNumber, c.followingNumber);
            ASSERT_EQ(r.repaired, c.repair.has_value());
            if (c.repair) {
                EXPECT_EQ(captureOf(r.boardingBefore), c.repair->boardingBefore);
                EXPECT_EQ(captureOf(r.alightingAfter), c.repair->alightingAfter);
                EXPECT_EQ(r.walksIfAlightingMoved, c.repair->walksIfAlightingMoved);
                EXPECT_EQ(r.walksIfBoardingMoved, c.repair->walksIfBoardingMoved);
                EXPECT_EQ(r.boardingReplaced, c.repair->boardingReplaced);
            }
        }
        // The search makes its own captures for the same query, so this also ties directTrip's
        // result to the complete path through searchTrips.
        const auto table = search(*routes, settings, c.start, c.destination);
        ASSERT_EQ(table->count, made ? 1 : 0);
        if (made) {
            const std::vector<Slot> searched = slotsOf(*table);
            EXPECT_EQ(slotsOf(*tableOf(traced)), searched);
            EXPECT_EQ(slotsOf(*tableOf(plain)), searched);
            // Slot carries no score, so the comparisons above would miss a difference in it.
            EXPECT_EQ(traced.score, table->slots[0].score);
            EXPECT_EQ(plain.score, table->slots[0].score);
        }
    }
}

// The last record of a full table has no record after it to read a number from. It must be treated
// as followed by number 0, which differs from 5 and so allows the repair. The filler routes carry
// number 5 too: taking the number from any record of the table would find 5 and reject the
// reversed match.
TEST(SearchTrips, LastRecordOfAFullTableCountsAsFollowedByZero) {
    auto routes = std::make_unique<RouteTable>();
    for (int32_t i = 0; i < kMaxRoutes; ++i) {
        // Far from the query: no candidate, except the reversed U at the end.
        routes->records[i] = makeRecord({5, 1, {{3000, 3000}, {3100, 3000}}});
    }
    // The same route and query as "boarding moves" in ReversedMatch, so the expected captures are
    // the same and only the route index differs.
    routes->records[kMaxRoutes - 1] = makeRecord({5, 1, kU});
    routes->routeCount = kMaxRoutes;
    const std::vector<Slot> expected = {{kMaxRoutes - 1, {10, 0, 40, 21, 0}, {10, 0, 5, 21, 0}, 0}};
    EXPECT_EQ(slotsOf(*search(*routes, SearchSettings{}, {10, 40}, {10, 5})), expected);
}

TEST(SearchTrips, RideFollowsTheRoute) {
    // Points every 100 pixels along the x axis: segment s runs from x = 100 s to 100 s + 100.
    std::vector<std::pair<int32_t, int32_t>> line;
    for (int32_t k = 0; k < 8; ++k) {
        line.push_back({100 * k, 0});
    }
    const auto routes = makeTable({{1, 0, line}});
    struct Case {
        const char* name;
        MapPoint start, destination;
        Slot expected;
    };
    // The query points sit at the same offset in their segments, so the captures share sample 101
    // and differ only in x and segment. Neighbouring segments are a case of their own because no
    // whole segment lies between the two ends: the ride is 50 + 50, with nothing to add in the
    // middle.
    const Case cases[] = {
        // |boarding P3| + |P3 P4| + |P4 P5| + |P5 alighting|
        {"segment 2 to segment 5",
         {250, 5},
         {550, 5},
         {0, {250, 0, 5, 101, 2}, {550, 0, 5, 101, 5}, 50 + 100 + 100 + 50}},
        // |boarding P3| + |P3 alighting|
        {"segment 2 to segment 3",
         {250, 5},
         {350, 5},
         {0, {250, 0, 5, 101, 2}, {350, 0, 5, 101, 3}, 50 + 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slotsOf(*search(*routes, SearchSettings{}, c.start, c.destination)),
                  std::vector<Slot>{c.expected});
    }
}

// Start (0,0), destination (30,40): directLength 71. The route boards at (0,5) (walk 5), runs
// 14 + 32 + 44 pixels and lets off at (30,37) (walk 3): (90 / 9 + 5 + 3) / 71, 253.5 per mille.
TEST(SearchTrips, Score) {
    // The route first leads away from the destination, so the ride of 90 is clearly longer than
    // the straight way from (0,5) to (30,37). A ride measured point to point would fail here.
    const auto routes = makeTable({{27, 0, {{0, 5}, {-14, 5}, {-14, 37}, {100, 37}}}});
    const auto table = search(*routes, SearchSettings{}, {0, 0}, {30, 40});
    ASSERT_EQ(table->count, 1);
    const TripCandidate& c = table->slots[0];
    EXPECT_EQ(c.routeNumber, 27);
    EXPECT_EQ(c.boarding.walk, 5.0);
    EXPECT_EQ(c.alighting.walk, 3.0);
    EXPECT_EQ(c.ride, 90.0);
    // Exact equality is fair here: 90 / 9, 5 and 3 are whole numbers, so their sum 18 carries no
    // rounding and only the final division rounds, just as it does in this expression. The 71 is
    // 30 + 40 + 1.
    EXPECT_EQ(c.score, 18.0 / 71.0);
    EXPECT_EQ(std::floor(c.score * 10000.0), 2535.0);
}

TEST(SearchTrips, SkorZeroGivesInfiniteOrNotANumberScores) {
    // One segment each, so that skor does not enter the captures: rides 0 and 1 as above.
    const auto routes = makeTable({{1, 0, {{0, 0}, {10, 7}}}, {2, 0, {{0, 0}, {10, 7}}}});
    // The last argument is skor, by which the ride is divided in the score. At 0 the ride of 0
    // gives 0/0, not a number, and the ride of 1 gives infinity. Neither drops the candidate: both
    // routes are still counted.
    const SearchSettings settings = settingsWith(300, 40, 7, 0);
    const auto same = search(*routes, settings, {1, 1}, {-2, 5});
    ASSERT_EQ(same->count, 2);
    // A NaN is unequal to everything, itself included, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(same->slots[0].score));
    const auto onward = search(*routes, settings, {1, 0}, {-2, 5});
    ASSERT_EQ(onward->count, 2);
    EXPECT_EQ(onward->slots[1].score, std::numeric_limits<double>::infinity());
}

// Candidates are stored in route order without gaps: the route at index 1 fails, so the one at
// index 2 lands in slot 1. They are not sorted by score. The lower score is the better one: route
// 9 rides the same 60 as route 7 but walks 2 + 2 instead of 10 + 10.
TEST(SearchTrips, WritesCountAndItsSlotsOnly) {
    const auto routes = makeTable({
        {7, 0, {{0, 10}, {100, 10}}},      // qualifies, score 0.49...
        {8, 0, {{500, 500}, {600, 500}}},  // too far
        {9, 0, {{0, 2}, {100, 2}}},        // qualifies with a better score: still after route 0
    });
    auto table = std::make_unique<CandidateTable>();
    // Values that no correct result would leave or produce by chance: count has to be replaced,
    // not added to, while shownCount has to survive the search.
    table->count = 5;
    table->shownCount = 4;
    // The -1 marks every slot as untouched, so that a write past the second candidate shows up in
    // slot 2.
    for (TripCandidate& slot : table->slots) {
        slot.routeIndex = -1;
        slot.score = -1;
    }
    searchTrips(*routes, SearchSettings{}, *table, {0, 0}, {60, 0});
    ASSERT_EQ(table->count, 2);
    EXPECT_EQ(table->shownCount, 4);
    EXPECT_EQ(table->slots[0].routeIndex, 0);
    EXPECT_EQ(table->slots[0].routeNumber, 7);
    EXPECT_EQ(table->slots[1].routeIndex, 2);
    EXPECT_EQ(table->slots[1].routeNumber, 9);
    EXPECT_GT(table->slots[0].score, table->slots[1].score);
    EXPECT_EQ(table->slots[2].routeIndex, -1);
    EXPECT_EQ(table->slots[2].score, -1);

    // With no routes the search still has to reset count, or the two candidates of the search
    // before would appear to be results.
    auto empty = makeTable({});
    searchTrips(*empty, SearchSettings{}, *table, {0, 0}, {60, 0});
    EXPECT_EQ(table->count, 0);
    // The 0 is left from the first search, not the -1 marker: old slots are not cleared, so a
    // reader must go by count.
    EXPECT_EQ(table->slots[0].routeIndex, 0);
}

// Irregular routes and queries, every value compared bit for bit with an independent model of
// the same arithmetic: any change in the order of the floating-point operations shows here.
TEST(SearchTrips, BitExactOnIrregularRoutes) {
    // clang-format off
    const RouteShape kRoutes[] = {
        {12, 1, {{258, 251}, {300, 229}, {277, 290}, {300, 267}, {254, 300},
                 {261, 266}, {214, 300}, {154, 300}}},
        {40, 0, {{100, 27}, {165, 0}, {110, 0}, {88, 0}, {25, 48},
                 {38, 90}, {18, 152}, {7, 157}, {64, 88}}},
        {3, 1, {{162, 228}, {113, 223}, {123, 211}, {184, 214}, {121, 161},
                 {78, 193}, {35, 197}, {63, 144}}},
        {3, 0, {{129, 127}, {72, 177}, {98, 208}, {135, 156}, {115, 155}}},
        {12, 0, {{190, 27}, {224, 0}, {188, 0}, {143, 0}, {88, 49},
                 {142, 24}, {120, 68}}},
        {12, 1, {{234, 216}, {193, 247}, {230, 231}, {160, 230}, {167, 165},
                 {150, 142}}},
    };
    // A Slot with its score, kept apart in the checks below so that a failure tells whether the
    // captures and ride or only the score went wrong.
    struct Expected {
        int32_t routeIndex;
        Capture boarding, alighting;
        double ride, score;
    };
    // The query from (122,200) to (131,215) with skor 13 shows the arithmetic: (8 / 13 + 11.045 +
    // 4) / (9 + 15 + 1) is about 0.6264. A score may exceed 1, as for (47,185) to (70,230). In
    // (232,65) to (300,247), route 5 alights at sample 0 of the segment it boards at sample 3, the
    // trace of a repaired reversal.
    struct Case {
        MapPoint start, destination;
        int32_t skor;
        std::vector<Expected> slots;
    };
    // start, destination, skor, then per slot: routeIndex, boarding, alighting, ride, score
    const Case cases[] = {
        {{295, 51}, {21, 74}, 9, {
            {1, {165, 0, 139.64598096615597, 0, 1}, {31, 70, 10.770329614269007, 47, 4},
             179.00578119664726, 0.5714961135050232},
            {2, {167, 199, 195.67319693816015, 47, 3}, {62, 145, 81.98780397107853, 118, 6},
             215.04356275827416, 1.0119286245120889},
            {4, {224, 0, 87.41853350405736, 0, 1}, {88, 49, 71.5122367151245, 0, 4},
             154.6613874428116, 0.5909911705501298},
        }},
        {{226, 132}, {4, 168}, 4, {
            {2, {167, 199, 89.27485648266257, 47, 3}, {36, 196, 42.5205832509386, 86, 5},
             155.37311523658937, 0.6588367511303032},
            {5, {167, 164, 67.11929677819934, 3, 4}, {151, 144, 148.94629904767692, 55, 4},
             25.612496949731394, 0.8589525871170235},
        }},
        {{197, 37}, {38, 46}, 9, {
            {1, {165, 0, 48.91829923454004, 0, 1}, {35, 41, 5.830951894845301, 137, 3},
             144.00746227100382, 0.4186395282284496},
            {4, {191, 27, 11.661903789690601, 3, 0}, {88, 49, 50.08991914547278, 0, 4},
             197.29939865346728, 0.49511229787635613},
        }},
        {{298, 124}, {7, 188}, 4, {
            {2, {184, 214, 145.24462124292245, 0, 3}, {35, 196, 29.120439557122072, 3, 6},
             180.11462874741906, 0.6162744887272451},
            {5, {167, 164, 136.97079980784227, 3, 4}, {151, 144, 150.57224179774968, 55, 4},
             25.612496949731394, 0.8256914770871483},
        }},
        {{232, 65}, {300, 247}, 9, {
            {0, {300, 229, 177.53872816937718, 0, 1}, {295, 244, 5.830951894845301, 33, 1},
             15.811388300841896, 0.7375557808228616},
            {5, {233, 216, 151.00331122197287, 3, 0}, {234, 216, 72.91776189653656, 0, 0},
             1, 0.8925585029068548},
        }},
        {{197, 93}, {78, 159}, 9, {
            {2, {121, 161, 101.9803902718557, 0, 4}, {96, 179, 26.90724809414742, 63, 4},
             30.805843601498726, 0.7113468272972084},
        }},
        {{127, 97}, {81, 283}, 9, {
            {3, {128, 127, 30.01666203960727, 3, 0}, {98, 208, 76.90253571892151, 0, 2},
             115.53315416478165, 0.513975171192914},
            {5, {151, 143, 51.884487084291386, 56, 4}, {167, 165, 146.01369798755184, 0, 4},
             27.202941017470888, 0.8623207470977873},
        }},
        {{198, 247}, {40, 215}, 9, {
            {2, {184, 214, 35.84689665786984, 0, 3}, {40, 196, 19, 78, 5},
             174.0472200891325, 0.3884056370040495},
            {5, {197, 246, 1.4142135623730951, 9, 1}, {160, 222, 120.20399327809372, 17, 3},
             114.25628041353227, 0.703211251877681},
        }},
        {{122, 200}, {131, 215}, 13, {
            {2, {123, 211, 11.045361017187261, 0, 2}, {131, 211, 4, 17, 2},
             8, 0.626429825302875},
        }},
        {{150, 266}, {89, 35}, 9, {
            {2, {153, 228, 38.118237105091836, 19, 0}, {120, 161, 129.75746606650424, 3, 4},
             200.33412388272703, 0.648925086244631},
            {5, {161, 231, 36.68787265568828, 140, 2}, {151, 143, 124.53112060846478, 56, 4},
             93.9929910945686, 0.5858793820523118},
        }},
        {{116, 245}, {286, 37}, 4, {
            {0, {258, 251, 142.12670403551894, 0, 0}, {300, 229, 192.50974001333023, 0, 1},
             47.41307836451879, 0.9142208803165669},
            {5, {160, 230, 46.486557196677836, 0, 3}, {166, 166, 176.18456232031227, 130, 3},
             64.28063471995279, 0.6299242168785707},
        }},
        {{210, 228}, {127, 30}, 9, {
            {2, {184, 214, 29.5296461204668, 0, 3}, {121, 161, 131.13733259449805, 0, 4},
             82.3286098510111, 0.6021794398288789},
            {5, {210, 231, 3, 41, 2}, {151, 143, 115.52056094046635, 56, 4},
             142.58877653239546, 0.4764672281310452},
        }},
        {{90, 144}, {188, 271}, 9, {
            {5, {151, 144, 61, 55, 4}, {167, 165, 108.06016842481785, 0, 4},
             26.40075756488817, 0.7610335660709189},
        }},
        {{47, 185}, {70, 230}, 4, {
            {3, {72, 178, 25.96150997149434, 3, 1}, {95, 205, 35.35533905932738, 75, 1},
             35.4682957019364, 1.017158303714577},
        }},
    };
    // clang-format on
    auto routes = std::make_unique<RouteTable>();
    // The order of the shapes is part of the test. It makes an index into kRoutes equal to the
    // routeIndex of a candidate, and it decides which number follows which: the route at index 2
    // is followed by one with the same number 3, which rules out a repair, while the one at index
    // 0 is followed by 40. Appending relies on routeCount starting at 0.
    for (const RouteShape& shape : kRoutes) {
        routes->records[routes->routeCount] = makeRecord(shape);
        routes->routeCount = routes->routeCount + 1;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y << " to "
                                        << c.destination.x << "," << c.destination.y);
        const auto table =
            search(*routes, settingsWith(300, 40, 7, c.skor), c.start, c.destination);
        // Stops before the loop when the counts differ, since slots past count hold no result to
        // compare.
        ASSERT_EQ(table->count, static_cast<int32_t>(c.slots.size()));
        for (size_t k = 0; k < c.slots.size(); ++k) {
            const TripCandidate& got = table->slots[k];
            const Expected& want = c.slots[k];
            // The extra parentheses keep each braced Slot one macro argument; the preprocessor
            // would otherwise split it at the commas.
            EXPECT_EQ(
                (Slot{got.routeIndex, captureOf(got.boarding), captureOf(got.alighting), got.ride}),
                (Slot{want.routeIndex, want.boarding, want.alighting, want.ride}));
            EXPECT_EQ(got.score, want.score) << "slot " << k;
            // The candidate carries the number of the record it came from. Numbers repeat here, 12
            // three times and 3 twice, so the number alone could not identify the route.
            EXPECT_EQ(got.routeNumber, kRoutes[want.routeIndex].number);
        }
    }
}

}  // namespace
