/*
 * Tests the reduction of a line of fractional pixels to a record of at most 30 whole ones, the
 * measure of how far the two deviate, and the search for a place along a line. For the first, a
 * plain Douglas-Peucker serves as reference: keptAt counts the points that survive a tolerance,
 * and a bisection over it finds the smallest tolerance that the result of simplifyLine is held
 * against.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/gtfs/line_simplify.h"

namespace {

double segmentDistance(PixelPoint p, PixelPoint a, PixelPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    // Clamping t keeps the nearest point on the segment. When a and b coincide, as at the ends of
    // a closed ring, t is 0 and the result is the distance to a.
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Plain recursive Douglas-Peucker at a given tolerance: the points it keeps.
void keep(const std::vector<PixelPoint>& line, size_t first, size_t last, double tolerance,
          std::vector<bool>& kept) {
    size_t split = first;
    // Starting at -1 lets even a point at distance 0 become the split, so split == first means
    // that no point lies in between.
    double farthest = -1;
    for (size_t k = first + 1; k < last; ++k) {
        const double d = segmentDistance(line[k], line[first], line[last]);
        if (d > farthest) {
            farthest = d;
            split = k;
        }
    }
    // The choice of split does not depend on the tolerance, so a larger tolerance keeps a subset
    // of the points; the bisection below relies on that.
    if (split != first && farthest > tolerance) {
        kept[split] = true;
        keep(line, first, split, tolerance, kept);
        keep(line, split, last, tolerance, kept);
    }
}

size_t keptAt(const std::vector<PixelPoint>& line, double tolerance) {
    std::vector<bool> kept(line.size(), false);
    kept.front() = kept.back() = true;
    keep(line, 0, line.size() - 1, tolerance, kept);
    return static_cast<size_t>(std::count(kept.begin(), kept.end(), true));
}

// A winding street of 400 points, no three on one line.
std::vector<PixelPoint> windingLine() {
    std::vector<PixelPoint> line;
    for (int k = 0; k < 400; ++k) {
        line.push_back({k * 1.5 + 0.013 * k, 40 * std::sin(k * 0.07) + 9 * std::sin(k * 0.61)});
    }
    return line;
}

TEST(SimplifyLine, TheSmallestToleranceThatLeavesThirtyPoints) {
    const std::vector<PixelPoint> line = windingLine();
    const std::vector<WholePixel> record = simplifyLine(line, 30);
    ASSERT_LE(record.size(), 30u);
    EXPECT_GE(record.size(), 28u);  // only rounding may merge a point or two
    EXPECT_EQ(record.front(), (WholePixel{0, 0}));
    EXPECT_EQ(record.back(), (WholePixel{static_cast<int>(std::lround(line.back().x)),
                                         static_cast<int>(std::lround(line.back().y))}));
    // The tolerance used is the deviation bound before rounding; a hair less keeps too many.
    const Deviation deviation = largestDeviation(line, record);
    // high stays at a tolerance that leaves 30 points or fewer, low at one that leaves more. 100
    // is enough to begin with: |y| is at most 49, so no point is more than 98 from a chord.
    double low = 0, high = 100;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (keptAt(line, mid) <= 30 ? high : low) = mid;
    }
    EXPECT_GT(keptAt(line, high * 0.999), 30u);
    // Rounding moves a point by at most half a pixel on each axis, sqrt(0.5) = 0.7071 in all.
    EXPECT_LE(deviation.pixels, high + 0.71);
    EXPECT_GE(deviation.pixels, high - 0.71);
}

TEST(SimplifyLine, ShortLinesKeepTheirBendsAndLoseStraightPoints) {
    struct Case {
        const char* name;
        std::vector<PixelPoint> line;
        std::vector<WholePixel> expected;
    };
    const Case cases[] = {
        {"a bend", {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"points on a straight line", {{0, 0}, {5, 0}, {10, 0}, {20, 0}}, {{0, 0}, {20, 0}}},
        {"rounded to whole pixels", {{0.4, 0.6}, {9.6, 0.4}}, {{0, 1}, {10, 0}}},
        {"points that round together", {{0, 0}, {0.2, 0.1}, {10, 10}}, {{0, 0}, {10, 10}}},
        {"a closed ring",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"one point", {{3, 4}}, {{3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simplifyLine(c.line, 30), c.expected);
    }
}

// In the last check both points of the line lie on the record, so measuring from them alone would
// give 0; the 3 comes from the record's point (5, 3).
TEST(SimplifyLine, TheDeviationIsTakenBothWays) {
    // The record cuts the corner: (10, 0) is 7.07 px from it.
    const std::vector<PixelPoint> line = {{0, 0}, {10, 0}, {10, 10}};
    const Deviation cut = largestDeviation(line, {{0, 0}, {10, 10}});
    EXPECT_NEAR(cut.pixels, std::sqrt(50.0), 1e-9);
    EXPECT_DOUBLE_EQ(cut.from.x, 10);
    EXPECT_DOUBLE_EQ(cut.from.y, 0);
    // A record point off the line counts too.
    EXPECT_NEAR(largestDeviation({{0, 0}, {10, 0}}, {{0, 0}, {5, 3}, {10, 0}}).pixels, 3, 1e-9);
}

TEST(LocateOnLine, GivesTheDistanceAlongTheLine) {
    const std::vector<PixelPoint> line = {{0, 0}, {10, 0}, {10, 10}};
    // The nearest point is (10, 4) on the second segment: 10 for the whole first segment plus 4
    // gives 14, and 12 - 10 gives the distance 2.
    const LinePosition at = locateOnLine(line, {12, 4});
    EXPECT_DOUBLE_EQ(at.along, 14);
    EXPECT_DOUBLE_EQ(at.distance, 2);
}

}  // namespace
