/*
 * Checks DrawnArea, which records the parts of a surface that were drawn on as square tiles and
 * gives them back as rectangles. The tests add rectangles or lines, spread the resulting
 * rectangles over a grid of pixels and compare that grid with what had to be covered. For
 * rectangles the match must be exact. For lines every pixel within reach must be covered, and a
 * separate test limits how much more may be.
 */
#include "display/drawn_area.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using korvane::display::DrawnArea;

namespace {

constexpr int kTile = DrawnArea::kTileSide;

// The drawn pixels as a grid of the surface's size, and a check that the rectangles are
// disjoint, within the surface and inside bounds.
std::vector<std::vector<bool>> coverage(const DrawnArea& area, QSize surface) {
    std::vector<std::vector<bool>> covered(static_cast<size_t>(surface.height()),
                                           std::vector<bool>(static_cast<size_t>(surface.width())));
    for (const QRect& r : area.rectangles()) {
        EXPECT_TRUE(QRect(QPoint(0, 0), surface).contains(r)) << "within the surface";
        EXPECT_TRUE(area.bounds().contains(r)) << "within the bounds";
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                // A pixel already marked belongs to an earlier rectangle, so this is where an
                // overlap shows.
                EXPECT_FALSE(covered[y][x]) << "rectangles overlap at " << x << "," << y;
                covered[y][x] = true;
            }
        }
    }
    return covered;
}

// Projects p onto the line through a and b and clamps the foot to the segment, so beyond an end
// the distance is that to the end point. A segment of length zero would divide by zero, hence t =
// 0, which measures to a. Doubles keep b - a from overflowing for ends at the limits of int.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    double t = length2 == 0 ? 0 : ((p - a).x() * d.x() + (p - a).y() * d.y()) / length2;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF nearest = a + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

TEST(DrawnArea, RectanglesCoverTheTilesOfWhatWasAddedWithinTheSurface) {
    const QSize surface(100, 70);  // the last column and row of tiles are partial
    struct Case {
        const char* name;
        QRect added;
        QRect tiles;  // what the rectangles cover
    };
    // A rectangle is cut to the surface and then widened to whole tiles. QRect(-10, 60, 30, 30)
    // leaves x 0 to 19 and y 60 to 69, which touches tile column 0 and tile rows 1 and 2. The last
    // row ends at the surface's edge, so the height is 70 - 32 = 38.
    const Case cases[] = {
        {"one pixel", QRect(40, 40, 1, 1), QRect(32, 32, 32, 32)},
        {"across a tile edge", QRect(30, 5, 4, 2), QRect(0, 0, 64, 32)},
        {"partly off the surface", QRect(-10, 60, 30, 30), QRect(0, 32, 32, 38)},
        {"the bottom-right corner", QRect(99, 69, 5, 5), QRect(96, 64, 4, 6)},
        {"a rectangle given upside down", QRect(QPoint(50, 50), QPoint(40, 40)),
         QRect(32, 32, 32, 32)},
        {"wholly off the surface", QRect(100, 0, 10, 10), QRect()},
        {"empty", QRect(), QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnArea area(surface);
        area.add(c.added);
        EXPECT_EQ(area.isEmpty(), c.tiles.isEmpty());
        EXPECT_EQ(area.bounds(), c.tiles);
        const auto covered = coverage(area, surface);
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                // Equality works both ways: a tile too many fails just like a missing one.
                ASSERT_EQ(covered[y][x], c.tiles.contains(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(DrawnArea, RunsOfTilesAlongARowAreOneRectangleAndClearingForgetsThem) {
    DrawnArea area(QSize(200, 100));
    area.add(QRect(0, 0, 1, 1));
    area.add(QRect(40, 10, 50, 1));  // tiles 1 and 2 of row 0
    area.add(QRect(150, 70, 1, 1));  // tile 4 of row 2
    // The first two additions fill tiles 0 to 2 of row 0, which join into one rectangle 96 wide
    // although they were added separately.
    const std::vector<QRect> expected = {QRect(0, 0, 96, 32), QRect(128, 64, 32, 32)};
    EXPECT_EQ(area.rectangles(), expected);
    EXPECT_EQ(area.bounds(), QRect(QPoint(0, 0), QPoint(159, 95)));
    area.clear();
    EXPECT_TRUE(area.isEmpty());
    EXPECT_TRUE(area.rectangles().empty());
    // Clearing drops the tiles but keeps the surface, so the area takes new additions at once.
    area.add(QRect(5, 5, 1, 1));
    EXPECT_EQ(area.rectangles(), std::vector<QRect>{QRect(0, 0, 32, 32)});

    DrawnArea none;
    none.add(QRect(0, 0, 10, 10));
    none.addLine(QPoint(0, 0), QPoint(10, 10), 2);
    EXPECT_TRUE(none.isEmpty()) << "no surface, nothing drawn";
}

// Every pixel of the surface within reach of the line is covered, wherever the line's ends lie:
// on the surface, far off it, at the ends of the 32-bit range.
TEST(DrawnArea, ALineCoversEveryPixelWithinReachOfIt) {
    const QSize surface(150, 110);
    struct Case {
        const char* name;
        QPoint from, to;
        int reach;
    };
    // Two cases look alike but end differently. The line at x = -10 stays 10 pixels from the
    // nearest pixel, beyond its reach of 4, so nothing may be held. The one past the corner
    // touches no pixel itself but passes about 1.4 from (0, 0), so that tile is needed.
    const Case cases[] = {
        {"shallow", QPoint(3, 10), QPoint(140, 40), 3},
        {"steep, upward", QPoint(70, 105), QPoint(60, 2), 4},
        {"one point", QPoint(33, 33), QPoint(33, 33), 4},
        {"along the top edge", QPoint(0, 0), QPoint(149, 0), 3},
        {"from far off to the surface", QPoint(-70000, 55), QPoint(75, 55), 4},
        {"across it from the ends of the range", QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX),
         4},
        {"beside it", QPoint(-10, -10), QPoint(-10, 500), 4},
        {"past a corner, within reach", QPoint(-5, 3), QPoint(3, -5), 4},
        {"no reach", QPoint(10, 100), QPoint(100, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnArea area(surface);
        area.addLine(c.from, c.to, c.reach);
        const auto covered = coverage(area, surface);
        int within = 0;
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                if (distanceToSegment(QPointF(x, y), c.from, c.to) <= c.reach) {
                    ++within;
                    ASSERT_TRUE(covered[y][x]) << x << "," << y;
                }
            }
        }
        // Also forbids holding tiles for a line that reaches no pixel of the surface.
        EXPECT_EQ(area.isEmpty(), within == 0);
    }
}

// A long slanting line costs the tiles along it, not its bounding box.
TEST(DrawnArea, ALongSlantingLineHoldsOnlyTheTilesAlongIt) {
    const QSize surface(3200, 3200);
    DrawnArea area(surface);
    area.addLine(QPoint(0, 0), QPoint(3199, 3199), 4);
    int64_t covered = 0;
    for (const QRect& r : area.rectangles()) {
        covered += int64_t{r.width()} * r.height();
    }
    EXPECT_EQ(area.bounds(), QRect(QPoint(0, 0), surface));
    // 3200 / 32 gives 100 tile rows, so the limit is 307,200 pixels out of 10,240,000. The bounds
    // still span the whole surface, which is why the rectangles are summed instead.
    EXPECT_LE(covered, int64_t{3} * 100 * kTile * kTile) << "about three tiles a tile row";
}

}  // namespace
