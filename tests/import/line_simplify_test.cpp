#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "import/line_simplify.h"

using namespace korvane::gtfs;

namespace {

double segmentDistance(PixelPoint p, PixelPoint a, PixelPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Plain recursive Douglas-Peucker at a given tolerance: the points it keeps.
void keep(const std::vector<PixelPoint>& line, size_t first, size_t last, double tolerance,
          std::vector<bool>& kept) {
    size_t split = first;
    double farthest = -1;
    for (size_t k = first + 1; k < last; ++k) {
        const double d = segmentDistance(line[k], line[first], line[last]);
        if (d > farthest) {
            farthest = d;
            split = k;
        }
    }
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

// Douglas-Peucker "with the smallest tolerance that leaves at most maxPoints points" as the whole
// recursion: every interior point's threshold, then the tolerance from sorting them. Quadratic on
// a zigzag, but plainly the definition; the real one must give the same records.
std::vector<WholePixel> referenceSimplify(const std::vector<PixelPoint>& line, int maxPoints) {
    auto distance = [](PixelPoint p, PixelPoint a, PixelPoint b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double l2 = dx * dx + dy * dy;
        const double t =
            l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    };
    std::vector<WholePixel> out;
    if (line.empty()) {
        return out;
    }
    const size_t n = line.size();
    std::vector<double> threshold(n, std::numeric_limits<double>::infinity());
    struct Span {
        size_t first, last;
        double limit;
    };
    std::vector<Span> spans;
    if (n > 2) {
        spans.push_back({0, n - 1, std::numeric_limits<double>::infinity()});
    }
    while (!spans.empty()) {
        const Span span = spans.back();
        spans.pop_back();
        size_t split = span.first + 1;
        double farthest = -1;
        for (size_t k = span.first + 1; k < span.last; ++k) {
            const double d = distance(line[k], line[span.first], line[span.last]);
            if (d > farthest) {
                farthest = d;
                split = k;
            }
        }
        threshold[split] = std::min(farthest, span.limit);
        if (split - span.first > 1) {
            spans.push_back({span.first, split, threshold[split]});
        }
        if (span.last - split > 1) {
            spans.push_back({split, span.last, threshold[split]});
        }
    }
    const size_t interiorAllowed = static_cast<size_t>(std::max(maxPoints - 2, 0));
    double tolerance = 0;
    if (n > 2 && n - 2 > interiorAllowed) {
        std::vector<double> sorted(threshold.begin() + 1, threshold.end() - 1);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(interiorAllowed),
                         sorted.end(), std::greater<>());
        tolerance = sorted[interiorAllowed];
    }
    for (size_t k = 0; k < n; ++k) {
        const bool end = k == 0 || k == n - 1;
        if (!end && !(threshold[k] > tolerance)) {
            continue;
        }
        const WholePixel p{static_cast<int>(std::lround(line[k].x)),
                           static_cast<int>(std::lround(line[k].y))};
        if (out.empty() || !(out.back() == p)) {
            out.push_back(p);
        }
    }
    return out;
}

// Lines of the kinds that tell the two apart: random walks, points on a small integer grid (many
// equal distances), zigzags whose every split ties, straight runs (thresholds of zero), repeated
// points, and rings.
std::vector<PixelPoint> randomLine(std::mt19937& random, int kind) {
    std::uniform_int_distribution<int> length(1, 300);
    const int n = length(random);
    std::vector<PixelPoint> line;
    switch (kind) {
        case 0: {  // a random walk in fractions of pixels
            std::normal_distribution<double> step(0, 3);
            PixelPoint at{500, 500};
            for (int k = 0; k < n; ++k) {
                line.push_back(at);
                at = {at.x + step(random) + 1, at.y + step(random)};
            }
            break;
        }
        case 1: {  // whole pixels on a small grid
            std::uniform_int_distribution<int> cell(0, 6);
            for (int k = 0; k < n; ++k) {
                line.push_back(
                    {static_cast<double>(cell(random)), static_cast<double>(cell(random))});
            }
            break;
        }
        case 2: {  // a zigzag, sometimes with an amplitude that grows or a stray point
            std::uniform_int_distribution<int> growth(0, 2);
            const int grows = growth(random);
            for (int k = 0; k < n; ++k) {
                const double amplitude = 1 + grows * k * 0.01;
                line.push_back({static_cast<double>(k), k % 2 == 0 ? 0 : amplitude});
            }
            if (grows == 2 && n > 4) {
                line[static_cast<size_t>(n / 2)].y = 7.25;
            }
            break;
        }
        case 3: {  // straight runs with repeated points
            std::uniform_int_distribution<int> turn(0, 9);
            PixelPoint at{0, 0};
            PixelPoint heading{1.5, 0};
            for (int k = 0; k < n; ++k) {
                line.push_back(at);
                const int t = turn(random);
                if (t == 0) {
                    heading = {-heading.y, heading.x};
                } else if (t > 1) {
                    at = {at.x + heading.x, at.y + heading.y};
                }
            }
            break;
        }
        default: {  // a ring, noisy
            std::uniform_real_distribution<double> noise(-0.8, 0.8);
            for (int k = 0; k < n; ++k) {
                const double a = 2 * 3.14159265358979 * k / n;
                line.push_back({200 + 80 * std::cos(a) + noise(random),
                                200 + 50 * std::sin(a) + noise(random)});
            }
            if (n > 1) {
                line.back() = line.front();
            }
        }
    }
    return line;
}

TEST(SimplifyLine, GivesTheRecordsOfTheWholeRecursion) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> budget(0, 40);
    for (int trial = 0; trial < 2500; ++trial) {
        const int kind = trial % 5;
        const std::vector<PixelPoint> line = randomLine(random, kind);
        // Budgets below, near and above the line's length, and the import's own.
        const int maxPoints = trial % 4 == 0   ? 30
                              : trial % 4 == 1 ? static_cast<int>(line.size()) - budget(random) % 3
                                               : budget(random);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kind " + std::to_string(kind) + ", " +
                     std::to_string(line.size()) + " points, at most " + std::to_string(maxPoints));
        ASSERT_EQ(simplifyLine(line, maxPoints), referenceSimplify(line, maxPoints));
    }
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
    double low = 0, high = 100;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (keptAt(line, mid) <= 30 ? high : low) = mid;
    }
    EXPECT_GT(keptAt(line, high * 0.999), 30u);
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

// Every point of the line within tolerance of the thinned line, which is made of the line's own
// points in their order and keeps both ends.
void expectThinnedWithin(const std::vector<PixelPoint>& line, const std::vector<PixelPoint>& thin,
                         double tolerance) {
    ASSERT_GE(thin.size(), std::min<size_t>(line.size(), 2));
    EXPECT_TRUE(thin.front().x == line.front().x && thin.front().y == line.front().y);
    EXPECT_TRUE(thin.back().x == line.back().x && thin.back().y == line.back().y);
    size_t next = 0;
    for (const PixelPoint& p : thin) {
        while (next < line.size() && !(line[next].x == p.x && line[next].y == p.y)) {
            ++next;
        }
        ASSERT_LT(next, line.size()) << "not a point of the line, in order: " << p.x << "," << p.y;
        ++next;
    }
    for (const PixelPoint& p : line) {
        ASSERT_LE(locateOnLine(thin, p).distance, tolerance + 1e-9) << p.x << "," << p.y;
    }
}

TEST(ThinLine, LeavesOutOnlyPointsWithinTolerance) {
    struct Case {
        const char* name;
        std::vector<PixelPoint> line;
        size_t most;  // points the thinned line may keep
    };
    std::vector<PixelPoint> dense, fineZigzag, coarseZigzag, spiral;
    for (int k = 0; k < 2000; ++k) {
        dense.push_back({k * 0.1, 30 * std::sin(k * 0.005)});
        fineZigzag.push_back({k * 0.5, k % 2 == 0 ? 0 : 0.3});
        coarseZigzag.push_back({k * 0.5, k % 2 == 0 ? 0 : 2.0});
        spiral.push_back(
            {100 + k * 0.05 * std::cos(k * 0.02), 100 + k * 0.05 * std::sin(k * 0.02)});
    }
    const Case cases[] = {
        {"ten points a pixel on a gentle curve", dense, 60},
        {"a zigzag finer than the tolerance", fineZigzag, 2},
        {"a zigzag coarser than the tolerance", coarseZigzag, 2000},
        {"a spiral, turning through every direction", spiral, 600},
        // Out and back along one street: the far end is kept, not cut off by the way back.
        {"out and back", {{0, 0}, {10, 0}, {20, 0}, {5, 0.2}}, 3},
        {"a closed ring", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 5},
        {"repeated points", {{3, 3}, {3, 3}, {3, 3}, {8, 3}, {8, 3}}, 2},
        {"two points", {{0, 0}, {0.1, 0.1}}, 2},
        {"one point", {{4, 4}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelPoint> thin = thinLine(c.line, 0.5);
        expectThinnedWithin(c.line, thin, 0.5);
        EXPECT_LE(thin.size(), c.most);
    }
    EXPECT_EQ(thinLine(coarseZigzag, 0.5).size(), coarseZigzag.size());
}

TEST(ThinLine, KeepsEveryRandomLineWithinTolerance) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 500; ++trial) {
        const std::vector<PixelPoint> line = randomLine(random, trial % 5);
        SCOPED_TRACE("trial " + std::to_string(trial));
        expectThinnedWithin(line, thinLine(line, 0.5), 0.5);
    }
}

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

// Each vertex of either line to its nearest point of the other, segment by segment: the largest
// of these is the deviation, whichever line is the longer.
TEST(SimplifyLine, TheDeviationIsTheLargestNearestDistance) {
    auto farthest = [](const std::vector<PixelPoint>& points, const std::vector<PixelPoint>& line) {
        double worst = 0;
        for (const PixelPoint& p : points) {
            double nearest = std::hypot(p.x - line[0].x, p.y - line[0].y);
            for (size_t s = 0; s + 1 < line.size(); ++s) {
                nearest = std::min(nearest, segmentDistance(p, line[s], line[s + 1]));
            }
            worst = std::max(worst, nearest);
        }
        return worst;
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int> budget(2, 60);
    for (int trial = 0; trial < 400; ++trial) {
        const std::vector<PixelPoint> line = randomLine(random, trial % 5);
        const std::vector<WholePixel> record = simplifyLine(line, budget(random));
        std::vector<PixelPoint> recordLine;
        for (const WholePixel& p : record) {
            recordLine.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_NEAR(largestDeviation(line, record).pixels,
                    std::max(farthest(line, recordLine), farthest(recordLine, line)), 1e-9);
    }
}

TEST(LocateOnLine, GivesTheDistanceAlongTheLine) {
    const std::vector<PixelPoint> line = {{0, 0}, {10, 0}, {10, 10}};
    const LinePosition at = locateOnLine(line, {12, 4});
    EXPECT_DOUBLE_EQ(at.along, 14);
    EXPECT_DOUBLE_EQ(at.distance, 2);
    // A hairpin: the point lies nearer the way back than the way out, and is found there.
    const std::vector<PixelPoint> hairpin = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    const LinePosition back = locateOnLine(hairpin, {3, 3});
    EXPECT_DOUBLE_EQ(back.along, 21);
    EXPECT_DOUBLE_EQ(back.distance, 1);
    EXPECT_DOUBLE_EQ(back.nearest.x, 3);
    EXPECT_DOUBLE_EQ(back.nearest.y, 4);
}

}  // namespace
