#include "display/map_zoom.h"

#include <gtest/gtest.h>
#include <QPainter>

#include <vector>

#include "display/change_drawing.h"
#include "display/overlay_drawing.h"
#include "tests/display/surface_fixture.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;

namespace {

TEST(ZoomArithmetic, MapPixelsViewPositionsAndSizes) {
    struct Case {
        int32_t step;
        int64_t zoomed;  // a position of the zoomed map
        int64_t map;     // mapFromZoomed: the map pixel under it
        int64_t back;    // rescaled(map, step): where that map pixel lands
    };
    const Case cases[] = {
        {0, 0, 0, 0},    {0, 517, 517, 517}, {1, 0, 0, 1},   {1, 1, 0, 1},  {1, 7, 3, 7},
        {1, 8, 4, 9},    {2, 0, 0, 2},       {2, 3, 0, 2},   {2, 4, 1, 6},  {2, 1001, 250, 1002},
        {-1, 0, 0, 0},   {-1, 5, 10, 5},     {-2, 5, 20, 5}, {-2, 0, 0, 0}, {-3, 100, 800, 100},
        {1, -1, -1, -1}, {-1, -3, -6, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", " << c.zoomed);
        EXPECT_EQ(mapFromZoomed(c.zoomed, c.step), c.map);
        EXPECT_EQ(rescaled(c.map, c.step), c.back);
    }
    // Shrunk, every map pixel of a block lands on the block's view pixel.
    for (int64_t map = 20; map < 24; ++map) {
        EXPECT_EQ(rescaled(map, -2), 5);
    }
    EXPECT_EQ(rescaled(23, -2), 5);
    EXPECT_EQ(rescaled(24, -2), 6);

    struct Size {
        int32_t map, step, zoomed;
    };
    for (const Size& s : std::initializer_list<Size>{{2400, 0, 2400},
                                                     {2400, 2, 9600},
                                                     {2400, -1, 1200},
                                                     {1971, -2, 493},  // the last block is partial
                                                     {1971, -1, 986},
                                                     {3, -2, 1},
                                                     {0, -2, 0},
                                                     {1, -10, 1}}) {
        EXPECT_EQ(zoomedSize(s.map, s.step), s.zoomed) << s.map << " at step " << s.step;
    }
}

TEST(ZoomArithmetic, TheLeastZoomIsTheFirstAtWhichTheWholeMapFits) {
    struct Case {
        QSize map, view;
        int32_t step;
    };
    const Case cases[] = {
        {{100, 100}, {100, 100}, 0},   // fits at 100 %: no smaller zoom
        {{60, 40}, {800, 600}, 0},     // a small map never shrinks
        {{101, 50}, {100, 100}, -1},   // one pixel too wide
        {{100, 201}, {100, 100}, -2},  // too tall at 50 %: 101 rows
        {{2400, 1800}, {1264, 944}, -1}, {{3280, 1971}, {1600, 900}, -2},
        {{2000, 1800}, {780, 560}, -2},  {{2000, 1800}, {0, 0}, kSmallestZoomStep},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fittingZoomStep(c.map, c.view), c.step)
            << c.map.width() << "x" << c.map.height() << " in " << c.view.width() << "x"
            << c.view.height();
    }
}

// Every view pixel means the map pixel floor((view + scroll) / zoom), and a map pixel's view
// position means that map pixel again (shrunk: its block's first).
TEST(ZoomArithmetic, ViewAndMapPositionsAgree) {
    for (int32_t step = -3; step <= kLargestZoomStep; ++step) {
        SCOPED_TRACE(step);
        MapViewState view;
        view.zoomStep = step;
        view.scrollX = 37;
        view.scrollY = 5;
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 2), QPoint(63, 17), QPoint(500, 301)}) {
            const MapPoint map = mapPosition(at, view);
            const double zoom = step >= 0 ? double(1 << step) : 1.0 / double(1 << -step);
            EXPECT_EQ(map.x, static_cast<int32_t>(std::floor((at.x() + 37) / zoom)));
            EXPECT_EQ(map.y, static_cast<int32_t>(std::floor((at.y() + 5) / zoom)));
            const MapPoint again = mapPosition(viewPosition(map, view), view);
            EXPECT_EQ(again.x, map.x);
            EXPECT_EQ(again.y, map.y);
        }
    }
    MapViewState unzoomed;
    unzoomed.scrollX = 30;
    unzoomed.scrollY = 40;
    EXPECT_EQ(viewPosition({100, 50}, unzoomed), QPoint(70, 10));
    EXPECT_EQ(viewArea(QRect(35, 45, 10, 10), unzoomed), QRect(5, 5, 10, 10)) << "at 100 %";
}

// On a 24-bit map, whose clean surface is 32-bit, and on a palettised one, whose clean surface
// keeps the 8-bit indices.
enum class ZoomedMap { rgb, palettised };

class ZoomedPainting : public ::testing::TestWithParam<ZoomedMap> {
protected:
    void SetUp() override {
        makeSurfaces(
            GetParam() == ZoomedMap::rgb ? distinctColoursMap(90, 70) : palettisedMap(90, 70),
            QSize(60, 50), surfaces, view);
        RouteRecord& route = routes.records[0];
        route.number = 5;
        route.pointCount = 3;
        route.x = {10, 50, 50};
        route.y = {20, 20, 60};
        routes.routeCount = 1;
        view.start = {12, 30};
        view.destination = {70, 55};
    }

    // What the view shows: the background grey where nothing is painted.
    QImage shown() {
        QImage image(view.viewWidth, view.viewHeight, QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        zoomed.paint(painter, surfaces, view);
        return image;
    }

    static constexpr QRgb kBackground = qRgb(128, 128, 128);
    MapSurfaces surfaces;
    MapViewState view;
    RouteTable routes;
    ZoomedMapPainter zoomed;
};

TEST_P(ZoomedPainting, AtFullSizeTheViewIsTheWorkingSurface) {
    OverlayDrawer(routes, surfaces, view, nullptr)
        .drawTrip(0, CapturePoint{12, 20, 10, 2, 0}, CapturePoint{50, 55, 20, 40, 1}, true);
    view.scrollX = 17;
    view.scrollY = 9;
    EXPECT_EQ(shown(), surfaces.working.copy(17, 9, 60, 50));
}

// Enlarged, each view pixel is the map pixel under it, no colour between; beyond the zoomed
// map's end the view is left as it was.
TEST_P(ZoomedPainting, EnlargedEachViewPixelIsTheMapPixelUnderIt) {
    for (int32_t step = 1; step <= kLargestZoomStep; ++step) {
        SCOPED_TRACE(step);
        view.zoomStep = step;
        const int zoomedWidth = zoomedSize(surfaces.width, step);
        const int zoomedHeight = zoomedSize(surfaces.height, step);
        for (const QPoint scroll :
             {QPoint(0, 0), QPoint(33, 71), QPoint(zoomedWidth - 40, zoomedHeight - 30)}) {
            view.scrollX = scroll.x();
            view.scrollY = scroll.y();
            const QImage image = shown();
            for (int y = 0; y < view.viewHeight; ++y) {
                for (int x = 0; x < view.viewWidth; ++x) {
                    const bool onMap =
                        x + scroll.x() < zoomedWidth && y + scroll.y() < zoomedHeight;
                    const MapPoint map = mapPosition(QPoint(x, y), view);
                    const QRgb expected = onMap ? surfaces.clean.pixel(map.x, map.y) : kBackground;
                    ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

// Shrunk, each view pixel is the mean colour of its block (of what the map holds of it).
TEST_P(ZoomedPainting, ShrunkEachViewPixelIsTheMeanOfItsBlock) {
    view.zoomStep = -2;
    view.scrollX = 2;
    const QImage image = shown();
    const int zoomedWidth = zoomedSize(90, -2);   // 23, the last block two columns wide
    const int zoomedHeight = zoomedSize(70, -2);  // 18, the last block two rows high
    for (int y = 0; y < view.viewHeight; ++y) {
        for (int x = 0; x < view.viewWidth; ++x) {
            if (x + 2 >= zoomedWidth || y >= zoomedHeight) {
                ASSERT_EQ(image.pixel(x, y), kBackground) << x << "," << y;
                continue;
            }
            int sums[3] = {0, 0, 0};
            int count = 0;
            for (int my = y * 4; my < std::min(y * 4 + 4, 70); ++my) {
                for (int mx = (x + 2) * 4; mx < std::min((x + 2) * 4 + 4, 90); ++mx) {
                    const QRgb pixel = surfaces.clean.pixel(mx, my);
                    sums[0] += qRed(pixel);
                    sums[1] += qGreen(pixel);
                    sums[2] += qBlue(pixel);
                    ++count;
                }
            }
            const QRgb mean = qRgb((sums[0] + count / 2) / count, (sums[1] + count / 2) / count,
                                   (sums[2] + count / 2) / count);
            ASSERT_EQ(image.pixel(x, y), mean) << x << "," << y;
        }
    }
}

// The strokes noted while drawing are the drawing: drawn again on the bare map where they
// were, they give the working surface pixel for pixel. Clearing forgets them.
TEST_P(ZoomedPainting, TheStrokesDrawnAgainGiveTheWorkingSurface) {
    const auto again = [this] {
        QImage image = bareMap(surfaces.clean, surfaces.clean.rect());
        drawStrokes(image, surfaces.strokes, [](QPoint map) { return map; });
        return image;
    };
    OverlayDrawer drawer(routes, surfaces, view, nullptr);
    drawer.drawTrip(0, CapturePoint{12.7, 20, 10, 2, 0}, CapturePoint{50, 55.2, 20, 40, 1}, true);
    ASSERT_FALSE(surfaces.strokes.empty());
    EXPECT_EQ(again(), surfaces.working) << "a trip with its whole route";
    drawer.drawWholeRoute(0);
    EXPECT_EQ(again(), surfaces.working) << "and a whole route over it";
    ChangeTrip change;
    change.firstRoute = 0;
    change.secondRoute = 0;
    change.boarding = CapturePoint{10, 20, 2, 0, 0};
    change.changeOff = CapturePoint{50, 20, 0, 1, 0};
    change.changeOn = CapturePoint{50, 30, 0, 1, 1};
    change.alighting = CapturePoint{50, 55, 15, 2, 1};
    ChangeTripDrawer(routes, surfaces, view, nullptr).drawChangeTrip(change, false);
    EXPECT_EQ(again(), surfaces.working) << "and a trip with a change";

    clearOverlays(surfaces);
    EXPECT_TRUE(surfaces.strokes.empty());
}

// At every zoom the pens keep their width in view pixels: the ride along y = 20 is two rows of
// green in the view, the 1-pixel black rest of the route one column of black.
TEST_P(ZoomedPainting, PensKeepTheirWidthInViewPixels) {
    OverlayDrawer(routes, surfaces, view, nullptr)
        .drawTrip(0, CapturePoint{12, 20, 10, 2, 0}, CapturePoint{44, 20, 20, 30, 0}, true);
    // Scrolls so that the map point shows near the view's middle.
    const auto centreOn = [this](MapPoint point) {
        view.scrollX =
            static_cast<int32_t>(std::max<int64_t>(rescaled(point.x, view.zoomStep) - 30, 0));
        view.scrollY =
            static_cast<int32_t>(std::max<int64_t>(rescaled(point.y, view.zoomStep) - 25, 0));
        return viewPosition(point, view);
    };
    for (int32_t step = -2; step <= kLargestZoomStep; ++step) {
        SCOPED_TRACE(step);
        view.zoomStep = step;
        // The ride from x = 12 to 44 at y = 20: a column across its middle.
        const QPoint ride = centreOn({32, 20});
        QImage image = shown();
        int green = 0;
        for (int y = 0; y < image.height(); ++y) {
            green += image.pixel(ride.x(), y) == ridePen().color().rgb() ? 1 : 0;
        }
        EXPECT_EQ(green, 2);
        // The black rest from (50, 20) down to (50, 60): a row across it halfway.
        const QPoint rest = centreOn({50, 40});
        image = shown();
        int black = 0;
        for (int x = 0; x < image.width(); ++x) {
            black += image.pixel(x, rest.y()) == qRgb(0, 0, 0) ? 1 : 0;
        }
        EXPECT_EQ(black, 1);
    }
}

// What a drawing changes in the zoomed view lies in the area its repaint request names.
TEST_P(ZoomedPainting, TheRepaintCoversWhatTheDrawingChangedInTheView) {
    for (int32_t step = -2; step <= kLargestZoomStep; ++step) {
        SCOPED_TRACE(step);
        clearOverlays(surfaces);
        view.zoomStep = step;
        view.scrollX = step > 0 ? 20 : 0;
        view.scrollY = step > 0 ? 30 : 0;
        const QImage before = shown();
        QRegion repainted;
        OverlayDrawer drawer(routes, surfaces, view,
                             [&repainted](const QRect& area) { repainted += area; });
        drawer.drawTrip(0, CapturePoint{12, 20, 10, 2, 0}, CapturePoint{50, 55, 20, 40, 1}, true);
        drawer.drawWholeRoute(0);
        const QImage after = shown();
        int changed = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    ++changed;
                    ASSERT_TRUE(repainted.contains(QPoint(x, y))) << x << "," << y;
                }
            }
        }
        EXPECT_GT(changed, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ZoomedPainting,
                         ::testing::Values(ZoomedMap::rgb, ZoomedMap::palettised),
                         [](const ::testing::TestParamInfo<ZoomedMap>& param) {
                             return param.param == ZoomedMap::rgb ? "Rgb" : "Palettised";
                         });

}  // namespace
