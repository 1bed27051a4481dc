#include "planning/route_index.h"

#include <gtest/gtest.h>

#include <memory>

#include "bench/worst_case_routes.h"
#include "planning/candidate_table.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/scan_cache.h"
#include "planning/trip_search.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

std::unique_ptr<RouteTable> twoRoutes() {
    return makeTable({{7, 1, {{0, 0}, {100, 0}, {100, 80}}}, {9, 0, {{10, 10}, {60, 40}}}});
}

TEST(RouteIndex, DescribesTheRoutesItWasBuiltFromAndNoOthers) {
    const auto table = twoRoutes();
    const RouteIndex index(*table);
    EXPECT_TRUE(index.describes(*table));
    // Another table with the same records is described as well: the index keeps no tie to the
    // table object, so that copies of a planning state keep theirs.
    EXPECT_TRUE(index.describes(*twoRoutes()));
    EXPECT_FALSE(RouteIndex().describes(*table));
    EXPECT_FALSE(RouteIndex().describes(RouteTable{}));

    struct Change {
        const char* name;
        void (*apply)(RouteTable&);
    };
    const Change changes[] = {
        {"a point moved", [](RouteTable& t) { t.records[1].x[1] = 61; }},
        {"a point dropped", [](RouteTable& t) { t.records[0].pointCount = 2; }},
        {"a point past the count moved", [](RouteTable& t) { t.records[0].y[5] = 3; }},
        {"the number changed", [](RouteTable& t) { t.records[1].number = 10; }},
        {"a route dropped", [](RouteTable& t) { t.routeCount = 1; }},
        {"a route added", [](RouteTable& t) { t.routeCount = 3; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto changed = twoRoutes();
        change.apply(*changed);
        EXPECT_FALSE(index.describes(*changed));
    }
    // What lies past the route count is no route, and no part of what the index describes.
    auto beyond = twoRoutes();
    beyond->records[5].x[0] = 12;
    EXPECT_TRUE(index.describes(*beyond));
}

// A search given the index of other routes (or of the same table before it changed) answers for
// the table it is given, exactly as without an index.
TEST(RouteIndex, ASearchLeavesAsideAnIndexOfOtherRoutes) {
    const auto worst = makeWorstCaseRoutes();
    auto changed = makeWorstCaseRoutes();
    const RouteIndex stale(*changed);
    // Every route moved by a few pixels, the table object the same.
    for (int32_t i = 0; i < changed->routeCount; ++i) {
        for (int32_t k = 0; k < kMaxRoutePoints; ++k) {
            changed->records[i].x[k] += 7;
        }
    }
    const RouteIndex other(*twoRoutes());
    const SearchSettings settings = settingsWith(1500, 400, 30, 9);
    const MapPoint start{1200, 900};
    const MapPoint destination{2600, 3100};
    for (const RouteIndex* index : {&stale, &other}) {
        auto withIndex = std::make_unique<CandidateTable>();
        auto without = std::make_unique<CandidateTable>();
        searchTrips(*changed, *index, settings, *withIndex, start, destination);
        searchTrips(*changed, settings, *without, start, destination);
        ASSERT_EQ(withIndex->count, without->count);
        for (int32_t k = 0; k < without->count; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(withIndex->slots[k].routeIndex, without->slots[k].routeIndex);
            EXPECT_EQ(captureOf(withIndex->slots[k].boarding),
                      captureOf(without->slots[k].boarding));
            EXPECT_EQ(captureOf(withIndex->slots[k].alighting),
                      captureOf(without->slots[k].alighting));
            EXPECT_EQ(withIndex->slots[k].score, without->slots[k].score);
        }
        RecordingPresenter withIndexCalls;
        RecordingPresenter withoutCalls;
        zoneQuery(*changed, *index, settings, *withIndex, withIndexCalls, start);
        zoneQuery(*changed, settings, *without, withoutCalls, start);
        ASSERT_EQ(withIndex->count, without->count);
        EXPECT_EQ(withIndexCalls.calls().size(), withoutCalls.calls().size());
        for (int32_t k = 0; k < without->count; ++k) {
            EXPECT_EQ(withIndex->slots[k].routeIndex, without->slots[k].routeIndex);
        }
    }
    // The unchanged table's answers differ from the changed one's, so that the above shows
    // something: the index of the unchanged table would have given them.
    auto original = std::make_unique<CandidateTable>();
    auto moved = std::make_unique<CandidateTable>();
    searchTrips(*worst, stale, settings, *original, start, destination);
    searchTrips(*changed, settings, *moved, start, destination);
    bool differ = original->count != moved->count;
    for (int32_t k = 0; k < moved->count && !differ; ++k) {
        differ = original->slots[k].boarding.x != moved->slots[k].boarding.x;
    }
    EXPECT_TRUE(differ);
}

// The segments that the table has in more than one place, end points in the same order, get a
// number each; the others none.
TEST(RouteIndex, NumbersTheSegmentsRoutesShare) {
    const auto table = makeTable({{1, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {10, 0}}},
                                  {2, 0, {{10, 0}, {10, 10}, {20, 10}}},
                                  {3, 0, {{10, 10}, {10, 0}}}});
    const RouteIndex index(*table);
    const RouteGeometry& first = index.route(0);
    const RouteGeometry& second = index.route(1);
    const RouteGeometry& third = index.route(2);
    // (0,0)-(10,0) twice in route 0; (10,0)-(10,10) in routes 0 and 1.
    EXPECT_GE(first.sharedSegment[0], 0);
    EXPECT_EQ(first.sharedSegment[3], first.sharedSegment[0]);
    EXPECT_GE(first.sharedSegment[1], 0);
    EXPECT_NE(first.sharedSegment[1], first.sharedSegment[0]);
    EXPECT_EQ(second.sharedSegment[0], first.sharedSegment[1]);
    EXPECT_EQ(first.sharedSegment[2], -1);   // (10,10)-(0,0)
    EXPECT_EQ(second.sharedSegment[1], -1);  // (10,10)-(20,10)
    EXPECT_EQ(third.sharedSegment[0], -1);   // (10,10)-(10,0): the other way round
}

TEST(ScanCache, KeepsEachScanByItsSegmentAndPoint) {
    ScanCache cache;
    EXPECT_EQ(cache.find(0, 1, 2), nullptr);
    // Enough to make the table grow several times.
    for (int32_t segment = 0; segment < 700; ++segment) {
        ScanCache::Scan scan;
        scan.capture.sample = segment;
        scan.along = segment * 0.5;
        cache.add(segment, segment % 7, -segment, scan);
    }
    for (int32_t segment = 0; segment < 700; ++segment) {
        const ScanCache::Scan* kept = cache.find(segment, segment % 7, -segment);
        ASSERT_NE(kept, nullptr) << segment;
        EXPECT_EQ(kept->capture.sample, segment);
        EXPECT_EQ(kept->along, segment * 0.5);
        EXPECT_EQ(cache.find(segment, segment % 7 + 1, -segment), nullptr);
        EXPECT_EQ(cache.find(segment, segment % 7, segment + 1), nullptr);
    }
}

}  // namespace
