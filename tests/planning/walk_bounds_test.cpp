/*
 * Draws random routes and query points from a seeded generator and checks that the scalar and AVX2
 * kernels agree on them, doubles being compared bit for bit. A drawn record is laid out into a
 * RouteGeometry and, where walk floors are wanted, measured before they are computed; the floors
 * of both end points then feed captureRanges. A second test checks the box step over whole tables,
 * and a last one checks the ranges themselves on a route made by hand. The difference helpers
 * return an empty string when two results agree, so a failed assertion prints just the values that
 * differ.
 */
#include "planning/walk_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "planning/route_geometry.h"
#include "planning/segment_scan.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal.
bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Routes and query points drawn to reach the edges the bounds must keep their bits at: the
// limits of the scan range, segments of length 0, horizontal and vertical ones, routes of every
// point count, query points on a route's points and far from them.
class BoundsMaker {
public:
    // The same seed gives the same engine outputs, so a failing round can be run again. Every draw
    // advances the one engine, so adding or removing a call changes all later routes and points.
    explicit BoundsMaker(uint64_t seed) : m_engine(seed) {}

    // The remainder of the raw engine output picks the offset from low: uniform(0, 5) takes it
    // modulo 6 and gives 0 to 5. high must not be below low (high = low - 1 would divide by zero),
    // and high - low must fit an int32_t because the offset is cast to one.
    int32_t uniform(int32_t low, int32_t high) {  // low to high inclusive
        return low + static_cast<int32_t>(m_engine() %
                                          static_cast<uint64_t>(int64_t{high} - int64_t{low} + 1));
    }

    int32_t coordinate(int32_t style) {
        constexpr int32_t kEdge = kScanCoordinateLimit - 1;
        switch (style) {
            case 0:  // the scan range's limits, and next to them
                // Half the draws are exactly one of the two limits; the other half have a
                // magnitude from kEdge - 3 to kEdge, and uniform(0, 1) * 2 - 1 turns 0 or 1 into
                // the sign -1 or 1.
                return uniform(0, 1) == 0 ? (uniform(0, 1) == 0 ? kEdge : -kEdge)
                                          : uniform(kEdge - 3, kEdge) * (uniform(0, 1) * 2 - 1);
            case 1:  // the whole scan range
                return uniform(-kEdge, kEdge);
            case 2:  // the largest map
                return uniform(0, 65535);
            case 4:  // past the scan range, which the fast searches leave to the literal ones
                return uniform(kEdge - 100, kEdge + 100) * (uniform(0, 1) * 2 - 1);
            default:  // a town
                return uniform(0, 400);
        }
    }

    RouteRecord route() {
        RouteRecord record;
        // One style serves the whole route, so its points share a scale. Styles 3 and 5 both land
        // in the default case, which makes about a third of the routes town-sized.
        const int32_t style = uniform(0, 5);
        // A quarter of the routes are drawn from the shortest counts, 0 and 1 included, which have
        // no segment. The others may exceed kMaxRoutePoints by up to two, so layOutRoute also
        // meets counts larger than the record's arrays.
        record.pointCount = uniform(0, 3) == 0 ? uniform(0, 5) : uniform(2, kMaxRoutePoints + 2);
        // Every slot is filled whatever pointCount says. point() picks from all slots, and the
        // vector test reads x[1] and y[2] even of routes with fewer points.
        for (int32_t k = 0; k < kMaxRoutePoints; ++k) {
            const int32_t kind = uniform(0, 5);
            if (k > 0 && kind == 0) {  // the point before again: a segment of length 0
                record.x[k] = record.x[k - 1];
                record.y[k] = record.y[k - 1];
            } else if (k > 0 && kind == 1) {  // along an axis
                record.x[k] = record.x[k - 1];
                record.y[k] = coordinate(style);
            } else {
                record.x[k] = coordinate(style);
                record.y[k] = coordinate(style);
            }
        }
        return record;
    }

    MapPoint point(const RouteRecord& record) {
        // A third of the points are drawn without regard to the route. The styles stop at 3, so
        // style 4 is never used and these points stay inside the scan range.
        if (uniform(0, 2) == 0) {
            return {coordinate(uniform(0, 3)), coordinate(uniform(0, 3))};
        }
        const int32_t k = uniform(0, kMaxRoutePoints - 1);
        // A spread of 0 puts the query point on the route's point itself, as long as that lies
        // inside the scan range; otherwise it lands up to 50 away on each axis.
        const int32_t spread = uniform(0, 1) == 0 ? 0 : 50;
        const auto near = [&](int32_t v) {
            // Added in 64 bits and then clamped, because a record of style 4 may have coordinates
            // past the limit: its query point is pulled back to the edge of the scan range.
            const int64_t moved = int64_t{v} + uniform(-spread, spread);
            return static_cast<int32_t>(
                std::clamp<int64_t>(moved, -(kScanCoordinateLimit - 1), kScanCoordinateLimit - 1));
        };
        return {near(record.x[k]), near(record.y[k])};
    }

    int32_t skor() {
        // 9 is listed twice and so comes up in two draws of nine. The list runs up to the largest
        // int32_t, which brings out any overflow or rounding that differs between the kernels.
        static constexpr int32_t kSkors[] = {1, 2, 3, 9, 9, 7, 1000, 65535, 2147483647};
        return kSkors[uniform(0, std::size(kSkors) - 1)];
    }

private:
    std::mt19937_64 m_engine;
};

std::string floorsDifference(const RouteGeometry& route, const WalkFloors& a, const WalkFloors& b) {
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart, so values that differ in the
    // last bit don't print alike.
    out.precision(17);
    // Only the first segmentCount entries are compared; what a kernel leaves in the entries behind
    // them doesn't matter here.
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        if (!sameBits(a.segment[k], b.segment[k])) {
            out << "segment " << k << ": " << a.segment[k] << " / " << b.segment[k] << "; ";
        }
    }
    if (!sameBits(a.least, b.least)) {
        out << "least " << a.least << " / " << b.least;
    }
    return out.str();
}

std::string rangeDifference(const CaptureRange& a, const CaptureRange& b) {
    std::ostringstream out;
    out.precision(17);
    if (a.first != b.first || a.last != b.last || !sameBits(a.leastWalk, b.leastWalk)) {
        out << a.first << "-" << a.last << " " << a.leastWalk << " / " << b.first << "-" << b.last
            << " " << b.leastWalk;
    }
    return out.str();
}

// The vector kernels against the scalar ones, bit for bit, on every bound they compute; the
// floors of two points at once against those of each alone.
TEST(WalkBounds, TheVectorKernelsGiveTheScalarBits) {
    if (fastestKernel() != Kernel::avx2) {
        GTEST_SKIP() << "this processor has no AVX2: only the scalar kernels run";
    }
    BoundsMaker maker(20261221);
    for (int32_t t = 0; t < 20000; ++t) {
        const RouteRecord record = maker.route();
        RouteGeometry route;
        layOutRoute(record, route);
        measureRoute(route);
        const MapPoint start = maker.point(record);
        const MapPoint destination = maker.point(record);
        SCOPED_TRACE(::testing::Message()
                     << "route " << t << " of " << route.segmentCount << " segments, " << start.x
                     << "," << start.y << " to " << destination.x << "," << destination.y);
        WalkFloors scalar[2];
        WalkFloors vector[2];
        // The scalar call for both points is the reference that all later floors of this round are
        // held against.
        computeWalkFloors(route, start, destination, scalar[0], scalar[1], Kernel::scalar);
        computeWalkFloors(route, start, destination, vector[0], vector[1], Kernel::avx2);
        ASSERT_EQ(floorsDifference(route, scalar[0], vector[0]), "");
        ASSERT_EQ(floorsDifference(route, scalar[1], vector[1]), "");
        // The call for a single point must give the start's floors from the call for two, with
        // either kernel.
        for (const Kernel kernel : {Kernel::scalar, Kernel::avx2}) {
            WalkFloors alone;
            computeWalkFloors(route, start.x, start.y, alone, kernel);
            ASSERT_EQ(floorsDifference(route, scalar[0], alone), "");
        }
        SearchSettings settings;
        settings.skor = maker.skor();
        CaptureRange scalarRanges[2];
        CaptureRange vectorRanges[2];
        SearchKeys scalarKeys[2];
        SearchKeys vectorKeys[2];
        // Both calls get the scalar floors, so a difference found below comes from captureRanges
        // and not from its input.
        captureRanges(route, scalar[0], scalar[1], settings, scalarRanges[0], scalarRanges[1],
                      &scalarKeys[0], &scalarKeys[1], Kernel::scalar);
        captureRanges(route, scalar[0], scalar[1], settings, vectorRanges[0], vectorRanges[1],
                      &vectorKeys[0], &vectorKeys[1], Kernel::avx2);
        ASSERT_EQ(rangeDifference(scalarRanges[0], vectorRanges[0]), "") << "boarding";
        ASSERT_EQ(rangeDifference(scalarRanges[1], vectorRanges[1]), "") << "alighting";
        // Mode 0 is boarding and mode 1 alighting, in the order the keys were passed above. The
        // index of the least key must match too, so both kernels have to settle ties the same way.
        for (int32_t mode = 0; mode < 2; ++mode) {
            ASSERT_EQ(scalarKeys[mode].least, vectorKeys[mode].least) << "mode " << mode;
            for (int32_t k = 0; k < route.segmentCount; ++k) {
                ASSERT_TRUE(sameBits(scalarKeys[mode].low[k], vectorKeys[mode].low[k]))
                    << "mode " << mode << " segment " << k;
            }
        }
        // Routes with points past the scan range are left out here, so allSegmentsAtLeast runs
        // only on those that scannable accepts.
        if (scannable(route)) {
            // Distances from nothing to past the scan range, and those that make segments
            // touch the point's lines exactly.
            const int64_t distances[] = {0,
                                         1,
                                         maker.uniform(1, 300),
                                         maker.uniform(1, 1 << 24),
                                         int64_t{1} << 23,
                                         (int64_t{1} << 23) + 1,
                                         int64_t{1} << 40,
                                         std::abs(int64_t{record.x[1]} - start.x),
                                         std::abs(int64_t{record.y[2]} - start.y) + 1};
            for (const int64_t distance : distances) {
                ASSERT_EQ(allSegmentsAtLeast(route, start.x, start.y, distance, Kernel::avx2),
                          allSegmentsAtLeast(route, start.x, start.y, distance, Kernel::scalar))
                    << "distance " << distance;
            }
        }
    }
}

// The box step of a whole table at once, against the scalar kernel and against each route's
// own box floor.
TEST(WalkBounds, TheBoxStepOfATableGivesTheScalarBits) {
    BoundsMaker maker(11);
    for (int32_t t = 0; t < 300; ++t) {
        RouteBoxes boxes;
        // The size may be 0, which checks the empty table, and it is often no multiple of a
        // vector's width, which checks the routes left over at the end.
        std::vector<RouteRecord> records(static_cast<size_t>(maker.uniform(0, 40)));
        std::vector<RouteGeometry> routes(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            records[i] = maker.route();
            layOutRoute(records[i], routes[i]);
            // The table keeps one column per side, and index i means the same route in each of
            // them. All five columns must grow together.
            boxes.left.push_back(routes[i].left);
            boxes.top.push_back(routes[i].top);
            boxes.right.push_back(routes[i].right);
            boxes.bottom.push_back(routes[i].bottom);
            boxes.scannable.push_back(scannable(routes[i]) ? 1 : 0);
        }
        const int32_t count = static_cast<int32_t>(records.size());
        // With too few routes there is no record to draw a point near, so fixed points stand in.
        const MapPoint first = count > 0 ? maker.point(records[0]) : MapPoint{5, 5};
        const MapPoint second = count > 1 ? maker.point(records[1]) : MapPoint{-5, 9};
        const double limits[] = {0, 1, 7.5, static_cast<double>(maker.uniform(0, 1 << 24)),
                                 INFINITY};
        for (const double limit : limits) {
            // A null second point asks for the reach of the first alone. The cast gives both list
            // entries the same type, without which the loop's list could not be deduced.
            for (const MapPoint* other : {static_cast<const MapPoint*>(nullptr), &second}) {
                SCOPED_TRACE(::testing::Message() << "table " << t << " limit " << limit
                                                  << (other != nullptr ? " two points" : ""));
                std::vector<uint8_t> scalar(records.size());
                std::vector<uint8_t> vector(records.size());
                boxesWithinReach(boxes, count, first, other, limit, scalar.data(), Kernel::scalar);
                // Where the fastest kernel is the scalar one, both calls do the same work, and the
                // check against routeBoxFloor below is what still tests it.
                boxesWithinReach(boxes, count, first, other, limit, vector.data(), fastestKernel());
                ASSERT_EQ(scalar, vector);
                for (size_t i = 0; i < records.size(); ++i) {
                    // A route that is not scannable counts as within reach whatever the limit. For
                    // the others the box floors of the points are added up and must be strictly
                    // below the limit: floors of 3 and 4.5 make 7.5, which a limit of 7.5 leaves
                    // out.
                    const bool reach =
                        !scannable(routes[i]) ||
                        routeBoxFloor(routes[i], first.x, first.y) +
                                (other != nullptr ? routeBoxFloor(routes[i], other->x, other->y)
                                                  : 0.0) <
                            limit;
                    EXPECT_EQ(scalar[i], reach ? 1 : 0) << "route " << i;
                }
            }
        }
    }
}

// The ranges hold what they promise on a route made for it: the weighed quantity of a far
// segment is clearly above what a near one is sure to reach.
TEST(WalkBounds, ACaptureRangeLeavesOutTheSegmentsClearlyBehind) {
    // Segment 2 passes the point (400, 5) in its middle; the others run hundreds of pixels
    // away, while the ride along segment 2 is worth less than that.
    const RouteRecord record =
        makeRecord({1, 0, {{0, 500}, {100, 500}, {150, 0}, {650, 0}, {700, 500}, {800, 500}}});
    RouteGeometry route;
    layOutRoute(record, route);
    measureRoute(route);
    for (const Kernel kernel : {Kernel::scalar, fastestKernel()}) {
        WalkFloors floors[2];
        // Start and destination are the same point, so boarding and alighting must both settle on
        // segment 2. It passes 5 pixels away, while its neighbours come no closer than their
        // shared ends (150, 0) and (650, 0), about 250 pixels off.
        computeWalkFloors(route, MapPoint{400, 5}, MapPoint{400, 5}, floors[0], floors[1], kernel);
        CaptureRange boarding;
        CaptureRange alighting;
        SearchKeys keys[2];
        captureRanges(route, floors[0], floors[1], settingsWith(300, 40, 7, 9), boarding, alighting,
                      &keys[0], &keys[1], kernel);
        EXPECT_EQ(keys[0].least, 2);
        EXPECT_EQ(keys[1].least, 2);
        EXPECT_EQ(boarding.first, 2);
        EXPECT_EQ(boarding.last, 2);
        EXPECT_EQ(alighting.first, 2);
        EXPECT_EQ(alighting.last, 2);
        // The range holds segment 2 alone, so its least walk is exactly that segment's floor.
        EXPECT_EQ(boarding.leastWalk, floors[0].segment[2]);
        // The true distance is 5, and the floor must stay strictly below it: a lower bound that
        // reached the distance would leave no margin for rounding.
        EXPECT_LT(floors[0].segment[2], 5.0);
    }
}

}  // namespace
