#include "display/map_surfaces.h"

#include <gtest/gtest.h>
#include <QPainter>

#include <climits>
#include <functional>

#include "display/change_drawing.h"
#include "display/map_zoom.h"
#include "display/overlay_drawing.h"
#include "tests/display/surface_fixture.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;

namespace {

// The kinds of map the surfaces keep differently: 32-bit RGB, or 8-bit indices with a colour
// table, among them widths whose rows are padded and tables that miss colours.
struct MapKind {
    const char* name;
    std::function<std::vector<std::byte>()> file;
    QImage::Format cleanFormat;
};

const MapKind kMapKinds[] = {
    {"24 bits", [] { return distinctColoursMap(90, 70); }, QImage::Format_RGB32},
    {"8 bits, odd width", [] { return palettisedMap(77, 45); }, QImage::Format_Indexed8},
    {"8 bits, 2 colours for 256 indices", [] { return palettisedMap(90, 70, 8, 2); },
     QImage::Format_Indexed8},
    {"4 bits", [] { return palettisedMap(61, 40, 4, 16); }, QImage::Format_Indexed8},
    {"1 bit", [] { return palettisedMap(67, 33, 1, 2); }, QImage::Format_Indexed8},
};

// What Qt itself makes of the decoded pixels in 32 bits: the bare map as the view must show it.
QImage decodedIn32Bits(const std::vector<std::byte>& file) {
    MapImage map;
    EXPECT_TRUE(loadMapImage(map, file).ok);
    return map.pixels.convertToFormat(QImage::Format_RGB32);
}

bool sharePixels(const QImage& a, const QImage& b) {
    return !a.isNull() && a.constBits() == b.constBits();
}

TEST(CreateMapSurfaces, TheCleanSurfaceKeepsTheDecodedPixelsAndTheViewSizeIsSet) {
    for (const MapKind& kind : kMapKinds) {
        SCOPED_TRACE(kind.name);
        MapImage map;
        ASSERT_TRUE(loadMapImage(map, kind.file()).ok);
        const QImage decoded = map.pixels.convertToFormat(QImage::Format_RGB32);
        const QSize size = map.pixels.size();
        MapSurfaces surfaces;
        MapViewState view;
        view.scrollX = 3;
        const MapLoadResult result = createMapSurfaces(surfaces, map, QSize(20, 10), view);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(view.viewWidth, 20);
        EXPECT_EQ(view.viewHeight, 10);
        EXPECT_EQ(view.scrollX, 3) << "the scroll offsets are the shell's";
        EXPECT_EQ(QSize(surfaces.width, surfaces.height), size);
        EXPECT_TRUE(map.pixels.isNull()) << "the clean surface took the decoded pixels over";
        EXPECT_EQ(map.width, size.width()) << "the map's description stays";

        EXPECT_EQ(surfaces.clean.format(), kind.cleanFormat);
        EXPECT_EQ(surfaces.clean.size(), size);
        if (kind.cleanFormat == QImage::Format_Indexed8) {
            EXPECT_EQ(surfaces.clean.colorCount(), 256) << "every index has its colour";
        }
        EXPECT_EQ(bareMap(surfaces.clean, surfaces.clean.rect()), decoded);
        EXPECT_EQ(shownMap(surfaces), decoded);
        EXPECT_TRUE(sharePixels(surfaces.working, surfaces.clean))
            << "nothing is drawn, so the working surface is the clean one";
        EXPECT_EQ(surfaces.reserved.size(), size) << "the working surface's pixels are had";
        EXPECT_TRUE(surfaces.drawn.isEmpty());
        // The file's 72 dpi are not the surfaces': they have what any image made here has.
        const QImage made(1, 1, QImage::Format_RGB32);
        for (const QImage& image : {surfaces.clean, shownMap(surfaces)}) {
            EXPECT_EQ(image.dotsPerMeterX(), made.dotsPerMeterX());
            EXPECT_EQ(image.dotsPerMeterY(), made.dotsPerMeterY());
        }

        releaseMapSurfaces(surfaces);
        EXPECT_TRUE(surfaces.working.isNull());
        EXPECT_TRUE(surfaces.clean.isNull());
        EXPECT_TRUE(surfaces.reserved.isNull());
        EXPECT_EQ(surfaces.width, 0);
    }
}

TEST(CreateMapSurfaces, WithoutDecodedPixelsTheSurfacesStayBlack) {
    MapImage map;
    ASSERT_TRUE(loadMapImage(map, distinctColoursMap(6, 4)).ok);
    map.pixels = QImage();
    MapSurfaces surfaces;
    MapViewState view;
    ASSERT_TRUE(createMapSurfaces(surfaces, map, QSize(6, 4), view).ok);
    QImage black(6, 4, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(surfaces.clean, black);
    EXPECT_EQ(surfaces.working, black);

    MapImage none;
    const MapLoadResult result = createMapSurfaces(surfaces, none, QSize(6, 4), view);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(surfaces.working.isNull());
    EXPECT_TRUE(drawingSurface(surfaces).isNull()) << "nothing to draw on without a map";
    EXPECT_TRUE(clearOverlays(surfaces).isEmpty());
}

// Pixels of another format, or of another size than the map's, are drawn over black.
TEST(CreateMapSurfaces, OtherPixelsAreDrawnOverBlack) {
    MapImage map;
    ASSERT_TRUE(loadMapImage(map, distinctColoursMap(6, 4)).ok);
    QImage pixels(4, 3, QImage::Format_ARGB32);
    pixels.fill(qRgb(10, 20, 30));
    map.pixels = pixels;
    MapSurfaces surfaces;
    MapViewState view;
    ASSERT_TRUE(createMapSurfaces(surfaces, map, QSize(6, 4), view).ok);
    ASSERT_EQ(surfaces.clean.format(), QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(surfaces.clean.pixel(x, y), x < 4 && y < 3 ? qRgb(10, 20, 30) : qRgb(0, 0, 0))
                << x << "," << y;
        }
    }
}

TEST(PaintMapView, CopiesExactlyTheViewFromTheScrollOffsets) {
    for (const MapKind& kind : kMapKinds) {
        SCOPED_TRACE(kind.name);
        MapSurfaces surfaces;
        MapViewState view;
        makeSurfaces(kind.file(), QSize(20, 10), surfaces, view);
        const int right = surfaces.width - 20, bottom = surfaces.height - 10;
        struct Case {
            const char* name;
            int scrollX, scrollY;
        };
        const Case cases[] = {
            {"top-left corner", 0, 0},
            {"bottom-right scroll limit", right, bottom},
            {"middle", 7, 13},
            {"past the bottom-right corner", right + 5, bottom + 3},
        };
        const QRgb marker = qRgb(255, 0, 255);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            view.scrollX = c.scrollX;
            view.scrollY = c.scrollY;
            QImage target(30, 25, QImage::Format_RGB32);  // larger than the view
            target.fill(marker);
            {
                QPainter painter(&target);
                paintMapView(painter, surfaces, view);
            }
            for (int y = 0; y < target.height(); ++y) {
                for (int x = 0; x < target.width(); ++x) {
                    const QPoint map(c.scrollX + x, c.scrollY + y);
                    const QRgb expected = x < 20 && y < 10 && surfaces.clean.rect().contains(map)
                                              ? surfaces.working.pixel(map) | 0xFF000000
                                              : marker;
                    ASSERT_EQ(target.pixel(x, y), expected) << "pixel " << x << "," << y;
                }
            }
        }
        // At the scroll limit the view's bottom-right pixel is the map's bottom-right pixel.
        view.scrollX = right;
        view.scrollY = bottom;
        QImage target(20, 10, QImage::Format_RGB32);
        {
            QPainter painter(&target);
            paintMapView(painter, surfaces, view);
        }
        EXPECT_EQ(target.pixel(19, 9), surfaces.clean.pixel(surfaces.width - 1, bottom + 9));
        EXPECT_EQ(target.pixel(0, 0), surfaces.clean.pixel(right, bottom));
    }
}

// A painter clipped to part of the view gets that part, and nothing beyond it.
TEST(PaintMapView, PaintsOnlyWithinThePaintersClip) {
    for (const MapKind& kind : kMapKinds) {
        SCOPED_TRACE(kind.name);
        MapSurfaces surfaces;
        MapViewState view;
        makeSurfaces(kind.file(), QSize(20, 10), surfaces, view);
        view.scrollX = 5;
        view.scrollY = 4;
        const QRect clip(3, 2, 7, 5);
        const QRgb marker = qRgb(255, 0, 255);
        QImage target(20, 10, QImage::Format_RGB32);
        target.fill(marker);
        {
            QPainter painter(&target);
            painter.setClipRect(clip);
            paintMapView(painter, surfaces, view);
        }
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                const QRgb expected = clip.contains(x, y)
                                          ? surfaces.working.pixel(x + 5, y + 4) | 0xFF000000
                                          : marker;
                ASSERT_EQ(target.pixel(x, y), expected) << "pixel " << x << "," << y;
            }
        }
    }
}

// Drawings on the working surface for the tests below: a route that runs along the map's edges
// (of the largest map) and across it on long slants, one that reaches far off the map on every
// side, one of a single point on the map's corner, and one between the ends of the 32-bit
// range, its square among them.
class DrawnSurfaces : public ::testing::Test {
protected:
    void SetUp() override {
        setRoute(0, {{0, 0}, {5, 40}, {60, 3}, {88, 69}, {2, 68}, {89, 0}, {45, 35}});
        setRoute(1, {{-500, 30}, {40, -70000}, {INT_MAX, 10}, {30, INT_MIN}, {-20, 90}, {200, 50}});
        setRoute(2, {{0, 0}});
        setRoute(3, {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN}});
        routes.routeCount = 4;
    }

    void setRoute(size_t index, std::initializer_list<QPoint> points) {
        RouteRecord& route = routes.records[index];
        route.number = static_cast<int32_t>(index) + 10;
        route.pointCount = static_cast<int32_t>(points.size());
        size_t k = 0;
        for (const QPoint point : points) {
            route.x[k] = point.x();
            route.y[k] = point.y();
            ++k;
        }
    }

    struct Drawing {
        const char* name;
        std::function<void(MapSurfaces&, const MapViewState&, const RouteTable&)> draw;
    };
    static std::vector<Drawing> drawings() {
        const auto drawer = [](MapSurfaces& s, const MapViewState& v, const RouteTable& r) {
            return OverlayDrawer(r, s, v, [](const QRect&) {});
        };
        return {
            {"a trip with its whole route",
             [drawer](MapSurfaces& s, const MapViewState& v, const RouteTable& r) {
                 drawer(s, v, r).drawTrip(0, {5, 40, 3, 9, 0}, {70, 15, 2, 9, 2}, true);
             }},
            {"a trip alone, boarding and alighting on one segment",
             [drawer](MapSurfaces& s, const MapViewState& v, const RouteTable& r) {
                 drawer(s, v, r).drawTrip(0, {10, 30, 3, 2, 1}, {50, 5, 4, 3, 1}, false);
             }},
            {"whole routes, on and far off the map",
             [drawer](MapSurfaces& s, const MapViewState& v, const RouteTable& r) {
                 drawer(s, v, r).drawWholeRoute(0);
                 drawer(s, v, r).drawWholeRoute(1);
                 drawer(s, v, r).drawWholeRoute(3);
             }},
            {"the square of a route on the map's corner",
             [drawer](MapSurfaces& s, const MapViewState& v, const RouteTable& r) {
                 drawer(s, v, r).drawWholeRoute(2);
             }},
            {"a trip off the map with its whole route",
             [drawer](MapSurfaces& s, const MapViewState& v, const RouteTable& r) {
                 drawer(s, v, r).drawTrip(1, {-500, 30, 1, 0, 0}, {-20, 90, 1, 9, 4}, true);
             }},
            {"a trip with a change",
             [](MapSurfaces& s, const MapViewState& v, const RouteTable& r) {
                 ChangeTrip change;
                 change.firstRoute = 0;
                 change.secondRoute = 0;
                 change.boarding = CapturePoint{5, 40, 2, 0, 0};
                 change.changeOff = CapturePoint{60, 3, 0, 1, 1};
                 change.changeOn = CapturePoint{88, 69, 0, 1, 2};
                 change.alighting = CapturePoint{45, 35, 15, 2, 5};
                 ChangeTripDrawer(r, s, v, nullptr).drawChangeTrip(change, true);
             }},
        };
    }

    RouteTable routes;
};

TEST_F(DrawnSurfaces, TheWorkingSurfaceSharesTheCleanOneUntilTheFirstDrawing) {
    for (const MapKind& kind : kMapKinds) {
        SCOPED_TRACE(kind.name);
        MapSurfaces surfaces;
        MapViewState view;
        makeSurfaces(kind.file(), QSize(40, 30), surfaces, view);
        const QImage bare = shownMap(surfaces);
        view.start = {30, 30};
        view.destination = {30, 30};

        // Nothing that covers a pixel: a route outside the table, a trip of no length.
        OverlayDrawer drawer(routes, surfaces, view, nullptr);
        drawer.drawTrip(-1, {30, 30, 0, 0, 0}, {30, 30, 0, 0, 0}, true);
        drawer.drawWholeRoute(kMaxRoutes);
        drawer.drawTrip(0, {30, 30, 0, 0, 3}, {30, 30, 0, 0, 3}, false);
        EXPECT_TRUE(sharePixels(surfaces.working, surfaces.clean));
        EXPECT_TRUE(clearOverlays(surfaces).isEmpty());
        EXPECT_TRUE(sharePixels(surfaces.working, surfaces.clean)) << "cleared, still shared";

        const QImage clean = surfaces.clean;
        const uchar* reserved = surfaces.reserved.constBits();
        drawer.drawWholeRoute(0);
        EXPECT_FALSE(sharePixels(surfaces.working, surfaces.clean));
        EXPECT_EQ(surfaces.working.format(), QImage::Format_RGB32);
        EXPECT_EQ(surfaces.working.constBits(), reserved) << "in the pixels had beforehand";
        EXPECT_TRUE(surfaces.reserved.isNull());
        EXPECT_TRUE(sharePixels(surfaces.clean, clean)) << "the clean surface is not touched";
        EXPECT_NE(shownMap(surfaces), bare);

        clearOverlays(surfaces);
        EXPECT_EQ(surfaces.working.constBits(), reserved) << "cleared in place, not shared again";
        EXPECT_EQ(shownMap(surfaces), bare);
    }
}

// Clearing puts back only the tiles drawn on; that must give, pixel for pixel, what putting back
// the whole map gives (and what Qt makes of the decoded pixels), after every kind of drawing,
// at every zoom, on every kind of map, and again when drawn after clearing.
TEST_F(DrawnSurfaces, ClearingGivesExactlyTheBareMap) {
    for (const MapKind& kind : kMapKinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<std::byte> file = kind.file();
        const QImage decoded = decodedIn32Bits(file);
        MapSurfaces surfaces;
        MapViewState view;
        makeSurfaces(file, QSize(40, 30), surfaces, view);
        const QImage fullRestore = bareMap(surfaces.clean, surfaces.clean.rect());
        ASSERT_EQ(fullRestore, decoded);
        view.start = {0, 30};  // on the smallest map, as every drawing's pixels must be
        view.destination = {60, 32};
        for (const int32_t zoom : {-2, 0, 2}) {
            view.zoomStep = zoom;
            view.scrollX = zoom > 0 ? 100 : 0;
            view.scrollY = zoom > 0 ? 60 : 0;
            for (const Drawing& drawing : drawings()) {
                SCOPED_TRACE(testing::Message() << drawing.name << ", zoom step " << zoom);
                drawing.draw(surfaces, view, routes);
                ASSERT_NE(surfaces.working, fullRestore) << "the drawing shows";
                const QRect changed = clearOverlays(surfaces);
                ASSERT_EQ(surfaces.working, fullRestore);
                EXPECT_FALSE(changed.isEmpty());
                EXPECT_TRUE(surfaces.strokes.empty());
                EXPECT_TRUE(surfaces.drawn.isEmpty());

                EXPECT_TRUE(clearOverlays(surfaces).isEmpty()) << "a clear after a clear";
                ASSERT_EQ(surfaces.working, fullRestore);
            }
            // All of them at once, one over another.
            for (const Drawing& drawing : drawings()) {
                drawing.draw(surfaces, view, routes);
            }
            clearOverlays(surfaces);
            ASSERT_EQ(surfaces.working, fullRestore) << "every drawing at once, zoom " << zoom;
        }
    }
}

// What changed is within what clearing reports, and a drawing put back costs what it covers:
// a short trip in one corner of a large map puts back a few tiles, not the map.
TEST_F(DrawnSurfaces, ClearingReportsAndPutsBackOnlyWhatWasDrawn) {
    MapSurfaces surfaces;
    MapViewState view;
    makeSurfaces(palettisedMap(1000, 800), QSize(100, 80), surfaces, view);
    view.start = {0, 69};
    view.destination = {89, 35};
    const QImage bare = shownMap(surfaces);
    drawings()[0].draw(surfaces, view, routes);
    const QImage drawn = surfaces.working.copy();
    QRect differing;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (drawn.pixel(x, y) != bare.pixel(x, y)) {
                differing |= QRect(x, y, 1, 1);
            }
        }
    }
    int64_t putBack = 0;
    for (const QRect& area : surfaces.drawn.rectangles()) {
        putBack += int64_t{area.width()} * area.height();
    }
    const QRect changed = clearOverlays(surfaces);
    EXPECT_TRUE(changed.contains(differing)) << "all that changed is repainted";
    EXPECT_LE(putBack, int64_t{128} * 128) << "only the tiles of the map's top-left corner";
    EXPECT_EQ(surfaces.working, bare);
}

// Only the working surface changes when drawn on: the clean one and the bare map stay.
TEST_F(DrawnSurfaces, DrawingAfterClearingChangesTheWorkingSurfaceOnly) {
    MapSurfaces surfaces;
    MapViewState view;
    makeSurfaces(palettisedMap(90, 70), QSize(40, 30), surfaces, view);
    const QImage clean = surfaces.clean.copy();
    for (const Drawing& drawing : drawings()) {
        drawing.draw(surfaces, view, routes);
        clearOverlays(surfaces);
        drawing.draw(surfaces, view, routes);
    }
    EXPECT_EQ(surfaces.clean, clean);
    // And what the zoomed view shows of the bare map is what it showed before any drawing.
    clearOverlays(surfaces);
    MapSurfaces fresh;
    MapViewState freshView = view;
    makeSurfaces(palettisedMap(90, 70), QSize(40, 30), fresh, freshView);
    for (const int32_t zoom : {-2, 0, 1}) {
        SCOPED_TRACE(zoom);
        view.zoomStep = zoom;
        const auto shown = [&view](const MapSurfaces& s) {
            QImage image(view.viewWidth, view.viewHeight, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            ZoomedMapPainter().paint(painter, s, view);
            return image;
        };
        EXPECT_EQ(shown(surfaces), shown(fresh));
    }
}

}  // namespace
