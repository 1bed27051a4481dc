#include "planning/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;
using namespace korvane::settings;

namespace {

// Walks are square roots of whole numbers; sqrt is correctly rounded, so these compare exactly.
double root(double squared) {
    return std::sqrt(squared);
}

TEST(Distances, ManhattanAndEuclid) {
    EXPECT_EQ(manhattanDistance(3, -4, -2, 8), 17.0);
    EXPECT_EQ(euclidDistance(0, 0, 30, 40), 50.0);
    EXPECT_EQ(euclidDistance(30, 40, 0, 0), 50.0);
    EXPECT_EQ(euclidDistance(1, 2, 1, 2), 0.0);
}

// The first sample at each whole x shows where the samples lie:
//   (0,0)-(10,0):  x of samples 0..21 = 0 0 0 1 1 2 2 3 3 4 4 5 5 5 6 6 7 7 8 8 9 9
//   (10,0)-(0,0):  x = 10 10 10 9 9 8 8 ... 1 1   (truncation toward zero: toward the start)
TEST(NearestOnSegment, SamplesTruncateTowardTheStart) {
    struct Case {
        const char* name;
        int32_t x1, x2;
        std::vector<int32_t> xs;            // query points (x, 0) in this order ...
        std::vector<int32_t> firstSamples;  // ... are first met at these samples
    };
    const Case cases[] = {
        {"forward", 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 3, 5, 7, 9, 11, 14, 16, 18, 20}},
        {"backward", 10, 0, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {0, 3, 5, 7, 9, 11, 14, 16, 18, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t k = 0; k < c.xs.size(); ++k) {
            SCOPED_TRACE(c.xs[k]);
            const CapturePoint p = nearestOnSegment(c.x1, 0, c.x2, 0, c.xs[k], 0);
            EXPECT_EQ(captureOf(p), (Capture{double(c.xs[k]), 0, 0, c.firstSamples[k], 0}));
        }
    }
}

TEST(NearestOnSegment, Captures) {
    struct Case {
        const char* name;
        int32_t x1, y1, x2, y2, qx, qy;
        Capture expected;
    };
    const Case cases[] = {
        // Samples 20 and 21 both lie at (9,0); the first wins.
        {"(9,5) above the last samples", 0, 0, 10, 0, 9, 5, {9, 0, 5, 20, 0}},
        {"end point is no sample", 0, 0, 10, 0, 10, 0, {9, 0, 1, 20, 0}},
        {"end point of a backward segment", 10, 0, 0, 0, 0, 0, {1, 0, 1, 20, 0}},
        {"on the start point", 3, 4, 20, 4, 3, 4, {3, 4, 0, 0, 0}},
        {"length 0: two samples at one point", 5, 5, 5, 5, 8, 9, {5, 5, 5, 0, 0}},
        // i * dx reaches 8.6e9 here: 32-bit intermediates would wrap.
        {"long segment", 0, 0, 65535, 0, 65535, 0, {65534, 0, 1, 131070, 0}},
        {"long diagonal", 0, 0, 65535, 65535, 65535, 65535, {65534, 65534, root(2), 185360, 0}},
        {"long backward diagonal", 65535, 0, 0, 65535, 0, 65535, {1, 65534, root(2), 185360, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captureOf(nearestOnSegment(c.x1, c.y1, c.x2, c.y2, c.qx, c.qy)), c.expected);
    }
}

TEST(FindCapture, WeighsWalkingAgainstRiding) {
    const RouteShape straight{1, 0, {{0, 0}, {100, 0}, {200, 0}}};
    const RouteShape longer{1, 0, {{0, 0}, {100, 0}, {200, 0}, {300, 0}}};
    //   P0 (0,0) ---- P1 (100,0)
    //   q (0,50)          |
    //   P3 (0,100) -- P2 (100,100)
    const RouteShape uShape{1, 0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    // Segment 0 has length 0, so segment 1's capture lies at the same position: g is 0 / 0.
    const RouteShape repeated{1, 0, {{0, 0}, {0, 0}, {50, 0}}};
    struct Case {
        const char* name;
        RouteShape route;
        int32_t qx, qy;
        CaptureMode mode;
        int32_t skor;
        Capture expected;
    };
    const Case cases[] = {
        // Segment 0 gives (99,0) at position 99, segment 1 (150,0) at 150: g = 51/9.
        {"straight, boarding", straight, 150, 10, kBoarding, 9, {150, 0, 10, 101, 1}},
        {"straight, alighting", straight, 150, 10, kAlighting, 9, {150, 0, 10, 101, 1}},
        // Boarding at the far end saves 299 pixels of riding; alighting there would cost them.
        {"U, boarding", uShape, 0, 50, kBoarding, 9, {1, 100, root(2501), 200, 2}},
        {"U, alighting", uShape, 0, 50, kAlighting, 9, {0, 0, 50, 0, 0}},
        {"last point of the route", straight, 200, 0, kBoarding, 9, {199, 0, 1, 200, 1}},
        {"start point of segment 1", straight, 100, 0, kAlighting, 9, {100, 0, 0, 0, 1}},
        // skor 0: every later capture is infinitely far in riding.
        {"skor 0, boarding runs to the end",
         longer,
         150,
         10,
         kBoarding,
         0,
         {200, 0, root(2600), 0, 2}},
        {"skor 0, alighting keeps the first",
         longer,
         150,
         10,
         kAlighting,
         0,
         {99, 0, root(2701), 200, 0}},
        {"not-a-number never boards", repeated, -5, 3, kBoarding, 0, {0, 0, root(34), 0, 0}},
        {"not-a-number always alights", repeated, -5, 3, kAlighting, 0, {0, 0, root(34), 0, 1}},
        {"equal weight keeps the earlier", repeated, -5, 3, kAlighting, 9, {0, 0, root(34), 0, 0}},
        // Fewer than 2 points: P[0] and P[1] as the record holds them (unused entries are 0).
        {"one point", {1, 0, {{10, 10}}}, 0, 0, kBoarding, 9, {1, 1, root(2), 27, 0}},
        {"no point", {1, 0, {}}, 3, 4, kAlighting, 9, {0, 0, 5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = makeTable({c.route});
        const SearchSettings settings = settingsWith(300, 40, 7, c.skor);
        EXPECT_EQ(captureOf(findCapture(*table, settings, 0, c.qx, c.qy, c.mode)), c.expected);
    }
}

// Route (0,0) (100,0) ... (400,0), four segments along the x axis.
const RouteShape kFourSegments{1, 0, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}}};

TEST(FindBoardingBefore, OnlySegmentsBeforeTheLimit) {
    const auto table = makeTable({kFourSegments});
    const SearchSettings settings;
    // Unrestricted, boarding for (350,10) takes segment 3.
    ASSERT_EQ(captureOf(findCapture(*table, settings, 0, 350, 10, kBoarding)),
              (Capture{350, 0, 10, 101, 3}));
    struct Case {
        int32_t limitSegment;
        Capture expected;
    };
    const Case cases[] = {
        {0, {99, 0, root(63101), 200, 0}},  {1, {99, 0, root(63101), 200, 0}},
        {2, {199, 0, root(22901), 200, 1}}, {3, {299, 0, root(2701), 200, 2}},
        {4, {350, 0, 10, 101, 3}},          {9, {350, 0, 10, 101, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitSegment);
        CapturePoint limit;
        limit.segment = c.limitSegment;
        EXPECT_EQ(captureOf(findBoardingBefore(*table, settings, 0, 350, 10, limit)), c.expected);
    }
}

TEST(FindAlightingAfter, OnlySegmentsFromTheGivenOne) {
    const auto table = makeTable({kFourSegments});
    const SearchSettings settings;
    struct Case {
        const char* name;
        int32_t qx, fromSegment, fromSample;
        Capture expected;
    };
    const Case cases[] = {
        {"from segment 0: unrestricted", 50, 0, 0, {50, 0, 10, 101, 0}},
        {"from segment 1", 50, 1, 0, {100, 0, root(2600), 0, 1}},
        {"from segment 2", 50, 2, 0, {200, 0, root(22600), 0, 2}},
        {"from the last segment", 50, 3, 0, {300, 0, root(62600), 0, 3}},
        {"before the from point on its segment", 250, 2, 150, {250, 0, 10, 101, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturePoint from;
        from.segment = c.fromSegment;
        from.sample = c.fromSample;
        EXPECT_EQ(captureOf(findAlightingAfter(*table, settings, 0, c.qx, 10, from)), c.expected);
    }
}

}  // namespace
