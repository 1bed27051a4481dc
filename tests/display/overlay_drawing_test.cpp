/*
 * Draws trips and whole routes on a small generated map and compares single pixels of the result
 * with expected pen colours. The fixture builds a clean and a working surface and one route of
 * known geometry; the drawer paints into the working surface, and a pixel that should be bare is
 * compared with the same pixel of the clean one. Since drawings pile up, cases that share a test
 * clear the overlays between them. The later tests turn to odd input: fractional captures, indices
 * outside the table, false point counts and segments off the route.
 */
#include "display/overlay_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/display/surface_fixture.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;

namespace {

// Written out here rather than taken from the pens, so a pen whose colour changes fails these
// tests instead of altering the expectation with it.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 128, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Route 0, eight points, axis-parallel so that every pixel of a line is plain to see:
//
//        P0 (20,20)----P1 (60,20)     P4 (100,20)----P5 (140,20)
//                       |              |              |
//                       |              |              A (140,40) ---- destination (170,40)
//                       |              |              |
//                      P2 (60,50)--B (80,50)--P3 (100,50)
//                                  |                  P6 (140,60)----P7 (180,60)
//                                  |
//                         start (80,90)
//
// Boarding B on segment 2 (P2-P3), alighting A on segment 5 (P5-P6).
class OverlayDrawing : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a test may overwrite records, start
    // or destination without affecting the next. The view has the map's full 200 x 120 size.
    void SetUp() override {
        makeSurfaces(distinctColoursMap(200, 120), QSize(200, 120), surfaces, view);
        RouteRecord& route = routes.records[0];
        route.number = 27;
        route.pointCount = 8;
        // Neighbouring points share either x or y. Segment k joins points k and k + 1, so the
        // eight points give segments 0 to 6.
        const int xs[] = {20, 60, 60, 100, 100, 140, 140, 180};
        const int ys[] = {20, 20, 50, 50, 20, 20, 60, 60};
        for (int k = 0; k < 8; ++k) {
            route.x[k] = xs[k];
            route.y[k] = ys[k];
        }
        routes.routeCount = 1;
        view.start = {80, 90};
        view.destination = {170, 40};
    }

    // Needed before each further drawing in a test: the drawer paints over whatever the working
    // surface already holds.
    void clear() { clearOverlays(surfaces); }

    struct Expected {
        const char* piece;
        int x, y;
        std::optional<QRgb> colour;  // none: the bare map, untouched
    };
    // Uses EXPECT, not ASSERT, so one run reports every wrong pixel by its piece name. An entry
    // without a colour takes its wanted value from the clean surface at the same position.
    void expectPixels(std::initializer_list<Expected> pixels) const {
        for (const Expected& e : pixels) {
            const QRgb want = e.colour.value_or(surfaces.clean.pixel(e.x, e.y));
            EXPECT_EQ(surfaces.working.pixel(e.x, e.y), want)
                << e.piece << " at " << e.x << "," << e.y
                << (e.colour ? "" : " should be untouched");
        }
    }
    // Matches the exact colour over the whole surface. An expected count, zero above all, holds
    // only while the generated map has no pixel of that colour itself.
    int countColour(QRgb colour) const {
        int count = 0;
        for (int y = 0; y < surfaces.height; ++y) {
            for (int x = 0; x < surfaces.width; ++x) {
                count += surfaces.working.pixel(x, y) == colour;
            }
        }
        return count;
    }

    MapSurfaces surfaces;
    MapViewState view;
    RouteTable routes;
    // The last number of a capture is its segment and must agree with its position: (80,50) lies
    // between P2 and P3, hence 2, and (140,40) between P5 and P6, hence 5.
    const CapturePoint boarding{80, 50, 10, 40, 2};
    const CapturePoint alighting{140, 40, 10, 40, 5};
};

// Leaves the colour of an Expected entry empty, which makes expectPixels compare with the clean
// map.
const std::nullopt_t kUntouched = std::nullopt;

// The expected pixels also fix the painting order. The black line shows inside the white square,
// so the square comes first, and (80,50), where the walking leg meets the ride, is green, so the
// ride covers the leg.
TEST_F(OverlayDrawing, TripWithWholeRoutePutsEachPieceWhereItBelongs) {
    OverlayDrawer(routes, surfaces, view, nullptr).drawTrip(0, boarding, alighting, true);
    expectPixels({
        // Walking legs, 2 pixels wide: columns 79 and 80, rows 39 and 40.
        {"walk start-B", 80, 70, kRed},
        {"walk start-B", 79, 70, kRed},
        {"left of walk start-B", 78, 70, kUntouched},
        {"right of walk start-B", 81, 70, kUntouched},
        {"walk destination-A", 155, 40, kRed},
        {"walk destination-A", 155, 39, kRed},
        {"above walk destination-A", 155, 38, kUntouched},
        {"below walk destination-A", 155, 41, kUntouched},
        // The square around P0: outline columns and rows 16 and 23, white inside.
        {"square outline", 16, 16, kBlack},
        {"square outline", 23, 23, kBlack},
        {"square outline", 16, 23, kBlack},
        {"square outline", 23, 16, kBlack},
        {"square outline", 16, 19, kBlack},
        {"square inside", 17, 17, kWhite},
        {"square inside", 22, 22, kWhite},
        {"square inside", 18, 20, kWhite},
        {"square inside", 20, 17, kWhite},
        {"left of square", 15, 18, kUntouched},
        {"right of square", 24, 18, kUntouched},
        {"above square", 18, 15, kUntouched},
        {"below square", 18, 24, kUntouched},
        // The route before the ride, 1 pixel wide, black.
        {"black P0-P1", 20, 20, kBlack},
        {"black P0-P1", 40, 20, kBlack},
        {"above black P0-P1", 40, 19, kUntouched},
        {"below black P0-P1", 40, 21, kUntouched},
        {"black P1-P2", 60, 35, kBlack},
        {"left of black P1-P2", 59, 35, kUntouched},
        {"right of black P1-P2", 61, 35, kUntouched},
        {"black P2-B", 70, 50, kBlack},
        {"above black P2-B", 70, 49, kUntouched},
        {"below black P2-B", 70, 51, kUntouched},
        // The ride, 2 pixels wide, green.
        {"green B-P3", 90, 50, kGreen},
        {"green B-P3", 90, 49, kGreen},
        {"above green B-P3", 90, 48, kUntouched},
        {"below green B-P3", 90, 51, kUntouched},
        {"green B-P3 over the walking leg", 80, 50, kGreen},
        {"green P3-P4", 100, 35, kGreen},
        {"green P3-P4", 99, 35, kGreen},
        {"left of green P3-P4", 98, 35, kUntouched},
        {"right of green P3-P4", 101, 35, kUntouched},
        {"green P4-P5", 120, 20, kGreen},
        {"green P4-P5", 120, 19, kGreen},
        {"above green P4-P5", 120, 18, kUntouched},
        {"below green P4-P5", 120, 21, kUntouched},
        {"green P5-A", 140, 30, kGreen},
        {"green P5-A", 139, 30, kGreen},
        {"left of green P5-A", 138, 30, kUntouched},
        {"right of green P5-A", 141, 30, kUntouched},
        // The route after the ride, black, up to but not including its last point.
        {"black A-P6", 140, 50, kBlack},
        {"left of black A-P6", 139, 50, kUntouched},
        {"right of black A-P6", 141, 50, kUntouched},
        {"black P6-P7", 160, 60, kBlack},
        {"above black P6-P7", 160, 59, kUntouched},
        {"below black P6-P7", 160, 61, kUntouched},
        {"black P6-P7 before P7", 179, 60, kBlack},
        {"P7 itself", 180, 60, kUntouched},
    });
    // The inside is columns and rows 17 to 22, 36 pixels. The black line starts at P0 (20,20) and
    // takes x = 20, 21 and 22 of row 20, which leaves 33 white.
    EXPECT_EQ(countColour(kWhite), 6 * 6 - 3) << "only the square's inside, less the 3 pixels of "
                                                 "black P0-P1 that cross it";
}

TEST_F(OverlayDrawing, TripAloneHasNoBlackAndNoSquare) {
    // With false as the last argument, what remains is the two walking legs and the ride between
    // the captures.
    OverlayDrawer(routes, surfaces, view, nullptr).drawTrip(0, boarding, alighting, false);
    EXPECT_EQ(countColour(kBlack), 0);
    EXPECT_EQ(countColour(kWhite), 0);
    expectPixels({
        {"walk start-B", 80, 70, kRed},
        {"walk destination-A", 155, 40, kRed},
        {"green B-P3", 90, 50, kGreen},
        {"green P4-P5", 120, 20, kGreen},
        {"green P5-A", 140, 30, kGreen},
        {"no route before the ride", 40, 20, kUntouched},
        {"no route before the ride", 70, 50, kUntouched},
        {"no route after the ride", 140, 50, kUntouched},
        {"no route after the ride", 160, 60, kUntouched},
        {"no square", 16, 16, kUntouched},
    });
}

TEST_F(OverlayDrawing, RideFollowsTheSegmentsBetweenTheCaptures) {
    struct Case {
        const char* name;
        CapturePoint boarding, alighting;
        std::initializer_list<Expected> pixels;
    };
    // The segment numbers decide which route points the ride passes. Equal segments give one
    // straight line with no route point in it; segments 0 and 6 take in P1 to P6. In the reversed
    // case the ride covers rows 49 and 50 and the black line from A at x = 70 to P3 then
    // overpaints row 50, so green is looked for in row 49.
    const Case cases[] = {
        {"both on one segment: straight B-A",
         {70, 50, 0, 20, 2},
         {90, 50, 0, 60, 2},
         {{"green B-A", 80, 50, kGreen},
          {"black P2-B", 65, 50, kBlack},
          {"black A-P3", 95, 50, kBlack},
          {"black P3-P4", 100, 35, kBlack}}},
        {"A before B on one segment: still straight B-A",
         {90, 50, 0, 60, 2},
         {70, 50, 0, 20, 2},
         {{"green B-A", 80, 49, kGreen},
          {"black A-P3 drawn later, over the green", 80, 50, kBlack},
          {"black P3-P4", 100, 35, kBlack}}},
        {"boarding on segment 0, alighting on the last segment",
         {40, 20, 0, 40, 0},
         {160, 60, 0, 40, 6},
         {{"black P0-B only", 30, 20, kBlack},
          {"green B-P1", 50, 20, kGreen},
          {"green P1-P2", 60, 35, kGreen},
          {"green P6-A", 150, 60, kGreen},
          {"black A-P7", 170, 60, kBlack},
          {"P7 itself", 180, 60, kUntouched}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        OverlayDrawer(routes, surfaces, view, nullptr).drawTrip(0, c.boarding, c.alighting, true);
        expectPixels(c.pixels);
    }
}

// Captured points are truncated toward zero: (12.9, 7.99) is drawn where (12, 7) is.
TEST_F(OverlayDrawing, CapturedPointsAreTruncatedTowardZero) {
    // Directly below the captured point once its x is cut to 12, so the walking leg is vertical
    // and fills columns 11 and 12. An x taken as 13 would move its upper end.
    view.start = {12, 40};
    const auto drawnWith = [this](double x, double y) {
        clear();
        OverlayDrawer(routes, surfaces, view, nullptr)
            .drawTrip(0, CapturePoint{x, y, 0, 0, 0}, alighting, true);
        // A copy with its own pixels, because the next call clears and redraws the same surface.
        return surfaces.working.copy();
    };
    struct Case {
        const char* name;
        double x, y;
        int sameAsX, sameAsY;  // drawn as this point
        int notAsX, notAsY;    // and not as this one
    };
    // The first case tells truncation from rounding, which would give (13,8). The second tells it
    // from rounding down, which would turn -0.5 into -1 instead of 0.
    const Case cases[] = {
        {"fractions cut off", 12.9, 7.99, 12, 7, 13, 8},
        {"negative fractions cut toward zero", -0.5, 7.5, 0, 7, -1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage drawn = drawnWith(c.x, c.y);
        EXPECT_EQ(drawn, drawnWith(c.sameAsX, c.sameAsY));
        // Shows that the comparison can fail at all: a point one pixel away must give a different
        // picture.
        EXPECT_NE(drawn, drawnWith(c.notAsX, c.notAsY));
    }
    // Drawn once more because the loop leaves the picture of its last comparison point on the
    // surface.
    drawnWith(12.9, 7.99);
    expectPixels({{"walk start-B, x 12 not 13", 11, 30, kRed},
                  {"walk start-B, x 12 not 13", 12, 30, kRed},
                  {"right of walk start-B", 13, 30, kUntouched}});
}

// A 1-pixel line leaves out its end point whichever way it runs: here the route after the
// alighting point runs left and then up, from A = P0 (150,100) over P1 (100,100) to P2 (100,70).
TEST_F(OverlayDrawing, OnePixelLinesLeaveOutTheirEndPointWhicheverWayTheyRun) {
    // Record 3 lies beyond routeCount, which stays 1, and is still expected to be drawn: the count
    // does not limit which record the drawer accepts.
    RouteRecord& route = routes.records[3];
    route.pointCount = 3;
    route.x = {150, 100, 100};
    route.y = {100, 100, 70};
    // Start, destination, boarding and alighting all coincide with P0, so no leg or ride has any
    // length and the lines under test are the black rest of the route.
    view.start = view.destination = {150, 100};
    const CapturePoint atFirstPoint{150, 100, 0, 0, 0};
    OverlayDrawer(routes, surfaces, view, nullptr).drawTrip(3, atFirstPoint, atFirstPoint, true);
    // The corner (100,100) is left out as the end of the leftward line but painted as the start of
    // the upward one. Nothing starts at (100,70), so it stays bare.
    expectPixels({
        {"start of the leftward line", 150, 100, kBlack},
        {"leftward line", 120, 100, kBlack},
        {"its end, the start of the upward line", 100, 100, kBlack},
        {"upward line", 100, 85, kBlack},
        {"upward line before its end", 100, 71, kBlack},
        {"the route's last point", 100, 70, kUntouched},
        {"beside the upward line", 99, 85, kUntouched},
    });
}

TEST_F(OverlayDrawing, WholeRouteOfOnePointIsOnlyTheSquare) {
    RouteRecord& lone = routes.records[1];
    lone.pointCount = 1;
    lone.x[0] = 50;
    lone.y[0] = 60;
    routes.routeCount = 2;
    OverlayDrawer(routes, surfaces, view, nullptr).drawWholeRoute(1);
    // Rectangle(46, 56, 54, 64) with the 2-pixel pen: outline from column 45 to 54 and row 55
    // to 64, two pixels thick; white inside, columns 47 to 52 and rows 57 to 62.
    const QRect outline(QPoint(45, 55), QPoint(54, 64));
    // Built from two corners, a QRect includes both: the outline is 10 x 10 pixels and the inside
    // 6 x 6.
    const QRect inside(QPoint(47, 57), QPoint(52, 62));
    for (int y = 0; y < surfaces.height; ++y) {
        for (int x = 0; x < surfaces.width; ++x) {
            // The inside is tested first because the outline rectangle contains it too.
            const QRgb expected = inside.contains(x, y)    ? kWhite
                                  : outline.contains(x, y) ? kGreen
                                                           : surfaces.clean.pixel(x, y);
            // ASSERT stops at the first wrong pixel; a shifted square would otherwise report a
            // failure for pixel after pixel of the 24,000.
            ASSERT_EQ(surfaces.working.pixel(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

// The square is one pixel larger on the top and left than in a trip, starting at 15 instead of 16,
// because its outline is drawn with the 2-pixel pen.
TEST_F(OverlayDrawing, WholeRouteIsGreenWithGreenSquare) {
    OverlayDrawer(routes, surfaces, view, nullptr).drawWholeRoute(0);
    expectPixels({
        {"square outline, outer ring", 15, 15, kGreen},
        {"square outline, inner ring", 16, 18, kGreen},
        {"square inside", 17, 17, kWhite},
        {"outside the square", 14, 18, kUntouched},
        {"P0-P1", 40, 20, kGreen},
        {"P0-P1", 40, 19, kGreen},
        {"P2-P3", 80, 50, kGreen},
        {"P6-P7", 170, 60, kGreen},
        {"P6-P7", 170, 59, kGreen},
        {"below P6-P7", 170, 61, kUntouched},
    });
    // No red and no black: a whole route has no walking legs and no part outside a ride.
    EXPECT_EQ(countColour(kRed), 0);
    EXPECT_EQ(countColour(kBlack), 0);
}

TEST_F(OverlayDrawing, DrawingsAccumulateUntilCleared) {
    OverlayDrawer drawer(routes, surfaces, view, nullptr);
    drawer.drawTrip(0, boarding, alighting, false);
    const QImage trip = surfaces.working.copy();
    // Filled in after the drawer was built, so the drawer has to read the caller's table at the
    // time of drawing, not a copy taken earlier.
    RouteRecord& other = routes.records[1];
    other.pointCount = 2;
    other.x = {10, 190};
    other.y = {100, 100};
    drawer.drawWholeRoute(1);
    expectPixels({{"earlier trip", 80, 70, kRed}, {"later route", 100, 100, kGreen}});
    clear();
    EXPECT_EQ(surfaces.working, surfaces.clean);
    // Proves that the trip had left marks; without this, the equality after clearing would also
    // hold if nothing had been drawn.
    EXPECT_NE(trip, surfaces.clean);
}

// A route index outside the table draws nothing; a record's point count from a file, whatever
// it says, reads no point past the record's own.
TEST_F(OverlayDrawing, RouteOutsideTheTableOrItsPointsDrawsNothingOutside) {
    OverlayDrawer drawer(routes, surfaces, view, nullptr);
    // One below the first index, the first past the last, and one far beyond.
    for (int32_t index : {-1, kMaxRoutes, 1 << 30}) {
        SCOPED_TRACE(index);
        clear();
        drawer.drawTrip(index, boarding, alighting, true);
        drawer.drawWholeRoute(index);
        EXPECT_EQ(surfaces.working, surfaces.clean);
    }

    struct Case {
        const char* name;
        int32_t pointCount;
    };
    const Case cases[] = {{"no points", 0},
                          {"one point", 1},
                          {"more points than a record holds", 1000},
                          {"negative count", -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes.records[2] = RouteRecord{};
        routes.records[2].pointCount = c.pointCount;
        // Every point the record holds is (30,30), so each drawing stays around that spot whatever
        // number of points is used.
        routes.records[2].x.fill(30);
        routes.records[2].y.fill(30);
        // The last segment the record can really have, which keeps the captures within the route
        // even when the count is false. Eight points would give 6; counts of 1, 0 and -5 all give
        // 0; 1000 is first cut to kMaxRoutePoints.
        const int32_t lastSegment = std::max(std::clamp(c.pointCount, 0, kMaxRoutePoints) - 2, 0);
        clear();
        // Drawn from the first segment to the last and then the other way round, so both
        // directions of the ride meet the false count.
        drawer.drawTrip(2, CapturePoint{30, 30, 0, 0, 0}, CapturePoint{30, 30, 0, 0, lastSegment},
                        true);
        drawer.drawTrip(2, CapturePoint{30, 30, 0, 0, lastSegment}, CapturePoint{30, 30, 0, 0, 0},
                        true);
        drawer.drawWholeRoute(2);
        // (27,27) is the top left pixel of the square's white inside. It is expected even for a
        // count of zero or less, so the square goes by the record's first point, not by the count.
        EXPECT_EQ(surfaces.working.pixel(30 - 3, 30 - 3), kWhite) << "the square is drawn";
    }
}

#ifndef NDEBUG
// The trip search gives segments within the route; one outside is the caller's fault, caught
// where assertions are on (the sanitizer build) rather than drawn somewhere near.
TEST_F(OverlayDrawing, SegmentOutsideTheRouteIsAFault) {
    // This style runs the test program afresh for each death check instead of continuing in a
    // forked copy of the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OverlayDrawer drawer(routes, surfaces, view, nullptr);
    // Eight points give 7 segments, numbered 0 to 6, so 7 is the first invalid number.
    const int32_t segments = routes.records[0].pointCount - 1;
    for (const int32_t segment : {-1, segments, kMaxRoutePoints}) {
        SCOPED_TRACE(segment);
        // One capture at a time gets the bad segment while the other stays valid, so boarding and
        // alighting must each be checked.
        EXPECT_DEATH(drawer.drawTrip(0, CapturePoint{80, 50, 0, 0, segment}, alighting, true), "");
        EXPECT_DEATH(drawer.drawTrip(0, boarding, CapturePoint{80, 50, 0, 0, segment}, true), "");
    }
}
#endif

// Ties the pens to the colours and widths the pixel tests above count on: 2 pixels for legs and
// ride, 1 for the rest of the route.
TEST(Pens, AreThoseOfTheMapOverlays) {
    struct Case {
        const char* name;
        QPen pen;
        QColor colour;
        int width;
    };
    const Case cases[] = {{"walk", walkPen(), QColor(255, 0, 0), 2},
                          {"ride", ridePen(), QColor(0, 128, 0), 2},
                          {"black", blackPen(), QColor(0, 0, 0), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pen.color(), c.colour);
        EXPECT_EQ(c.pen.width(), c.width);
        EXPECT_EQ(c.pen.style(), Qt::SolidLine) << "a wide dashed pen draws solid";
    }
}

}  // namespace
