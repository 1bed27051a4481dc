#include "planning/route_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "planning/recording_presenter.h"
#include "planning/trip_search.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TripCandidate candidate(int32_t routeIndex, double score, double walks = 10) {
    TripCandidate c;
    c.routeIndex = routeIndex;
    c.routeNumber = 100 + routeIndex;
    c.boarding.walk = walks / 2;
    c.boarding.segment = routeIndex;  // marks the captures as belonging to this candidate
    c.alighting.walk = walks / 2;
    c.alighting.sample = routeIndex;
    c.ride = routeIndex * 10.0;
    c.score = score;
    return c;
}

std::unique_ptr<CandidateTable> tableOf(const std::vector<TripCandidate>& candidates) {
    auto table = std::make_unique<CandidateTable>();
    for (const TripCandidate& c : candidates) {
        table->slots[table->count] = c;
        table->count = table->count + 1;
    }
    return table;
}

std::vector<int32_t> routeIndices(const CandidateTable& table, int32_t slots) {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < slots; ++k) {
        out.push_back(table.slots[k].routeIndex);
    }
    return out;
}

// Trips drawn and listed for the given route indices, in that order.
std::string shownTranscript(std::initializer_list<int32_t> routeIndices) {
    std::string out;
    for (int32_t i : routeIndices) {
        out += "drawTrip " + std::to_string(i) + " false\naddRouteLine " + std::to_string(100 + i) +
               "\n";
    }
    return out;
}

TEST(RankAndShowTrips, SortsByExchangeAndShowsThePassing) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<TripCandidate> candidates;
        int32_t K1, K2;
        std::vector<int32_t> order;  // routeIndex of slots 0 to count - 1 afterwards
        int32_t shownCount;
        std::string calls;
    };
    const Case cases[] = {
        {"count 0", {}, 300, 40, {}, 0, ""},
        {"count 1 shown", {candidate(0, 0.1)}, 300, 40, {0}, 1, shownTranscript({0})},
        {"count 1 not shown", {candidate(0, 0.4)}, 300, 40, {0}, 0, ""},
        // p, q, r with 2.0, 2.0, 1.0: r swaps with p, so q and p change places (not stable).
        {"r, q, p",
         {candidate(0, 2.0), candidate(1, 2.0), candidate(2, 1.0)},
         3000,
         40,
         {2, 1, 0},
         3,
         shownTranscript({2, 1, 0})},
        // Equal scores as a queue in table order, each smaller score after the first of them
        // sending the front one to the back: 0 | 1 turns it, 0 2 3 | 4 and 5 turn it twice,
        // 3 0 2 6.
        {"equal scores turned by smaller ones",
         {candidate(0, 3.0), candidate(1, 1.0), candidate(2, 3.0), candidate(3, 3.0),
          candidate(4, 1.0), candidate(5, 2.0), candidate(6, 3.0)},
         10000,
         40,
         {1, 4, 5, 3, 0, 2, 6},
         7,
         shownTranscript({1, 4, 5, 3, 0, 2, 6})},
        // Four smaller scores turn a queue of three: 1 2 0.
        {"a queue turned more than once round",
         {candidate(0, 5.0), candidate(1, 5.0), candidate(2, 5.0), candidate(3, 1.0),
          candidate(4, 1.0), candidate(5, 1.0), candidate(6, 1.0)},
         10000,
         40,
         {3, 4, 5, 6, 1, 2, 0},
         7,
         shownTranscript({3, 4, 5, 6, 1, 2, 0})},
        // A not-a-number never compares greater, nor anything greater than it: it stays first.
        {"not-a-number stays",
         {candidate(0, kNaN), candidate(1, 1.0), candidate(2, 0.5)},
         3000,
         40,
         {0, 2, 1},
         2,
         shownTranscript({2, 1})},
        {"infinity is never shown",
         {candidate(0, inf), candidate(1, 0.2)},
         300,
         40,
         {1, 0},
         1,
         shownTranscript({1})},
        {"score x 1000 equal to K1", {candidate(0, 0.3)}, 300, 40, {0}, 0, ""},
        {"score x 1000 just below K1",
         {candidate(0, 0.2999)},
         300,
         40,
         {0},
         1,
         shownTranscript({0})},
        {"walks equal to K2", {candidate(0, 0.1, 40)}, 300, 40, {0}, 0, ""},
        {"walks just below K2", {candidate(0, 0.1, 39.5)}, 300, 40, {0}, 1, shownTranscript({0})},
        {"K2 of 0 shows nothing", {candidate(0, 0.1, 0)}, 300, 0, {0}, 0, ""},
        {"negative score under K1 0", {candidate(0, -0.5)}, 0, 40, {0}, 1, shownTranscript({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = tableOf(c.candidates);
        table->shownCount = 77;
        RecordingPresenter presenter;
        rankAndShowTrips(*table, settingsWith(c.K1, c.K2, 7, 9), presenter);
        EXPECT_EQ(table->count, static_cast<int32_t>(c.candidates.size()));
        EXPECT_EQ(table->shownCount, c.shownCount);
        if (c.shownCount == static_cast<int32_t>(c.candidates.size())) {
            EXPECT_EQ(routeIndices(*table, table->count), c.order);
        }
        EXPECT_EQ(presenter.transcript(), c.calls);
    }
}

// The two thresholds each candidate is weighed by, with the values they compare: a candidate
// alone in its table is shown exactly when both pass.
TEST(ShowingTest, TellsBothThresholdsAsTheRankingAppliesThem) {
    struct Case {
        const char* name;
        double score, walks;
        int32_t K1, K2;
        double perMille;
        bool k1Passed, k2Passed;
    };
    const Case cases[] = {
        {"both pass", 0.25, 20, 300, 40, 250, true, true},
        {"score x 1000 equal to K1", 0.3, 20, 300, 40, 300, false, true},
        {"walks equal to K2", 0.25, 40, 300, 40, 250, true, false},
        {"both fail", 0.5, 50, 300, 40, 500, false, false},
        // The value compared is the rounded product, which is told as it is.
        {"rounded product", 0.2999, 20, 300, 40, 0.2999 * 1000.0, true, true},
        {"not-a-number score", kNaN, 20, 300, 40, kNaN, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TripCandidate weighed = candidate(0, c.score, c.walks);
        const SearchSettings settings = settingsWith(c.K1, c.K2, 7, 9);
        const ShowingTest test = showingTest(weighed, settings);
        if (std::isnan(c.perMille)) {
            EXPECT_TRUE(std::isnan(test.perMille));
        } else {
            EXPECT_EQ(test.perMille, c.perMille);
        }
        EXPECT_EQ(test.k1Passed, c.k1Passed);
        EXPECT_EQ(test.walks, c.walks);
        EXPECT_EQ(test.k2Passed, c.k2Passed);
        auto table = tableOf({weighed});
        RecordingPresenter presenter;
        rankAndShowTrips(*table, settings, presenter);
        EXPECT_EQ(table->shownCount, c.k1Passed && c.k2Passed ? 1 : 0);
    }
}

TEST(RankAndShowTrips, SortOrderBeforeFiltering) {
    // With K2 0 nothing is shown, so the slots show the sort alone.
    auto table = tableOf({candidate(0, 2.0), candidate(1, kNaN), candidate(2, 2.0),
                          candidate(3, 1.0), candidate(4, 0.5)});
    RecordingPresenter presenter;
    rankAndShowTrips(*table, settingsWith(300, 0, 7, 9), presenter);
    // i = 0: 2.0 > 1.0 brings route 3 to slot 0, which 0.5 then replaces: 4 N 2 0 3.
    // i = 1: the not-a-number exchanges with nothing. i = 2: 2.0 > 1.0 gives 4 N 3 0 2, and the
    // two 2.0 scores end in the opposite order to the one they started in.
    EXPECT_EQ(routeIndices(*table, 5), (std::vector<int32_t>{4, 1, 3, 0, 2}));
}

TEST(RankAndShowTrips, CopiesShownSlotsToTheFront) {
    // Sorted already; only slots 1 and 3 pass (slots 0 and 2 walk too much).
    auto table = tableOf(
        {candidate(0, 0.10, 50), candidate(1, 0.11), candidate(2, 0.12, 50), candidate(3, 0.13)});
    RecordingPresenter presenter;
    rankAndShowTrips(*table, SearchSettings{}, presenter);
    EXPECT_EQ(table->shownCount, 2);
    EXPECT_EQ(table->count, 4);
    // Whole slots moved: slot 1 is the former slot 3 with all its fields.
    EXPECT_EQ(routeIndices(*table, 4), (std::vector<int32_t>{1, 3, 2, 3}));
    EXPECT_EQ(table->slots[1].routeNumber, 103);
    EXPECT_EQ(table->slots[1].boarding.segment, 3);
    EXPECT_EQ(table->slots[1].alighting.sample, 3);
    EXPECT_EQ(table->slots[1].ride, 30.0);
    EXPECT_EQ(table->slots[1].score, 0.13);
    EXPECT_EQ(presenter.transcript(), shownTranscript({1, 3}));
    ASSERT_EQ(presenter.calls().size(), 4u);
    EXPECT_EQ(presenter.calls()[2].boarding.segment, 3);
    EXPECT_EQ(presenter.calls()[2].alighting.sample, 3);
}

TEST(RankAndShowTrips, AllSlotsTakePart) {
    std::vector<TripCandidate> candidates;
    for (int32_t i = 0; i < kMaxRoutes; ++i) {
        candidates.push_back(candidate(i, ((i * 317) % kMaxRoutes) / 1000.0));
    }
    auto table = tableOf(candidates);
    RecordingPresenter presenter;
    rankAndShowTrips(*table, settingsWith(1000, 40, 7, 9), presenter);
    ASSERT_EQ(table->shownCount, kMaxRoutes);
    for (int32_t k = 0; k < kMaxRoutes; ++k) {
        EXPECT_EQ(table->slots[k].score, k / 1000.0);
        EXPECT_EQ((table->slots[k].routeIndex * 317) % kMaxRoutes, k);
    }
    EXPECT_EQ(presenter.calls().size(), 2u * kMaxRoutes);
}

// Route 0 passes (0,0)-(100,0); a query at (50, 7) walks exactly 7 to (50,0).
TEST(ZoneQuery, ListsRoutesWithinK3) {
    const auto routes = makeTable({
        {31, 0, {{0, 0}, {100, 0}}},
        {32, 0, {{0, 300}, {100, 300}}},
        {33, 0, {{0, 3}, {100, 3}}},
    });
    struct Case {
        const char* name;
        int32_t K3;
        std::string calls;
        int32_t count;  // count was 9 before the query
    };
    const Case cases[] = {
        {"walk equal to K3", 7, "drawWholeRoute 2\naddRouteLine 33\n", 1},
        {"walk just below K3", 8,
         "drawWholeRoute 0\naddRouteLine 31\ndrawWholeRoute 2\naddRouteLine 33\n", 2},
        {"nothing listed leaves count", 4, "", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_unique<CandidateTable>();
        table->count = 9;
        RecordingPresenter presenter;
        zoneQuery(*routes, settingsWith(300, 40, c.K3, 9), *table, presenter, {50, 7});
        EXPECT_EQ(presenter.transcript(), c.calls);
        EXPECT_EQ(table->count, c.count);
    }
}

TEST(ZoneQuery, AfterARankingKeepsShownCountAndUnwrittenFields) {
    const auto routes = makeTable({
        {31, 0, {{0, 0}, {100, 0}}},
        {32, 0, {{500, 500}, {600, 500}}},
        {33, 0, {{0, 3}, {100, 3}}},
    });
    auto table = tableOf({candidate(5, 0.1), candidate(6, 0.2), candidate(7, 0.25)});
    RecordingPresenter presenter;
    rankAndShowTrips(*table, SearchSettings{}, presenter);
    ASSERT_EQ(table->shownCount, 3);
    presenter.clear();
    zoneQuery(*routes, SearchSettings{}, *table, presenter, {50, 4});
    EXPECT_EQ(table->shownCount, 3);
    EXPECT_EQ(table->count, 2);
    EXPECT_EQ(table->slots[0].routeIndex, 0);
    EXPECT_EQ(table->slots[0].routeNumber, 31);
    EXPECT_EQ(table->slots[1].routeIndex, 2);
    EXPECT_EQ(table->slots[1].routeNumber, 33);
    // Only routeIndex and routeNumber are written; the rest is the ranked trips'.
    EXPECT_EQ(table->slots[0].score, 0.1);
    EXPECT_EQ(table->slots[1].boarding.segment, 6);
    EXPECT_EQ(table->slots[2].routeIndex, 7);
    EXPECT_EQ(table->slots[2].routeNumber, 107);
}

TEST(ListAllRoutes, ListsEveryRouteWithRepeatedNumbers) {
    const auto routes = makeTable({{5, 0, {}}, {5, 1, {}}, {12, 0, {}}});
    auto table = tableOf({candidate(7, 0.1), candidate(8, 0.2)});
    table->shownCount = 1;
    ListFlags flags{true, RouteListContents::trips};
    RecordingPresenter presenter;
    listAllRoutes(*routes, *table, presenter, flags);
    EXPECT_EQ(presenter.transcript(),
              "openRouteList\nclearRouteList\naddRouteLine 5\naddRouteLine 5\naddRouteLine 12\n");
    EXPECT_FALSE(flags.awaitingDestination);
    EXPECT_EQ(flags.contents, RouteListContents::wholeRoutes);
    EXPECT_EQ(routeIndices(*table, 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(table->slots[1].routeNumber, 5);
    EXPECT_EQ(table->slots[2].routeNumber, 12);
    EXPECT_EQ(table->slots[1].score, 0.2);  // fields it does not write stay
    EXPECT_EQ(table->count, 2);
    EXPECT_EQ(table->shownCount, 1);

    const auto none = makeTable({});
    presenter.clear();
    listAllRoutes(*none, *table, presenter, flags);
    EXPECT_EQ(presenter.transcript(), "openRouteList\nclearRouteList\n");
}

// The whole trip query on the score example's route: search, then ranking.
TEST(RankAndShowTrips, AfterASearch) {
    const auto routes = makeTable({
        {27, 0, {{0, 5}, {-14, 5}, {-14, 37}, {100, 37}}},  // 253.5 per mille
        {28, 0, {{0, 1}, {30, 41}}},                        // straight there: better
    });
    auto table = std::make_unique<CandidateTable>();
    searchTrips(*routes, SearchSettings{}, *table, {0, 0}, {30, 40});
    ASSERT_EQ(table->count, 2);
    RecordingPresenter presenter;
    rankAndShowTrips(*table, SearchSettings{}, presenter);
    EXPECT_EQ(presenter.transcript(),
              "drawTrip 1 false\naddRouteLine 28\ndrawTrip 0 false\naddRouteLine 27\n");
}

// Each step of the route list from each state it can be in: what the list holds afterwards and
// whether a trip query still waits for its destination.
TEST(ListFlags, EachStepFromEachState) {
    using enum RouteListContents;
    struct Step {
        const char* name;
        void (ListFlags::*step)();
        bool keepsContents;
        RouteListContents contents;  // when it does not keep them
        bool awaiting;
    };
    const Step steps[] = {
        {"awaitDestination", &ListFlags::awaitDestination, true, nothing, true},
        {"holdTrips", &ListFlags::holdTrips, false, trips, false},
        {"holdChangeTrips", &ListFlags::holdChangeTrips, false, changeTrips, false},
        {"holdWholeRoutes", &ListFlags::holdWholeRoutes, false, wholeRoutes, false},
    };
    for (const Step& s : steps) {
        for (const RouteListContents before : {nothing, trips, changeTrips, wholeRoutes}) {
            for (const bool awaiting : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + " from " +
                             std::to_string(static_cast<int>(before)) +
                             (awaiting ? ", awaiting" : ""));
                ListFlags flags{awaiting, before};
                (flags.*s.step)();
                EXPECT_EQ(flags.contents, s.keepsContents ? before : s.contents);
                EXPECT_EQ(flags.awaitingDestination, s.awaiting);
            }
        }
    }
}

}  // namespace
