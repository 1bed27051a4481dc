#include "display/map_surfaces.h"

#include <gtest/gtest.h>
#include <QPainter>

#include "tests/display/surface_fixture.h"

using namespace korvane::display;

namespace {

TEST(CreateMapSurfaces, BothSurfacesHoldTheMapAndTheViewSizeIsSet) {
    MapImage map;
    ASSERT_TRUE(loadMapImage(map, distinctColoursMap(50, 40)).ok);
    const QImage decoded = map.pixels;
    MapSurfaces surfaces;
    MapViewState view;
    view.scrollX = 3;
    const MapLoadResult result = createMapSurfaces(surfaces, map, QSize(20, 10), view);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(view.viewWidth, 20);
    EXPECT_EQ(view.viewHeight, 10);
    EXPECT_EQ(view.scrollX, 3) << "the scroll offsets are the shell's";
    EXPECT_EQ(surfaces.width, 50);
    EXPECT_EQ(surfaces.height, 40);
    EXPECT_TRUE(map.pixels.isNull()) << "the decoded pixels are freed";
    EXPECT_EQ(map.width, 50) << "the map's description stays";
    for (const QImage* surface : {&surfaces.working, &surfaces.clean}) {
        EXPECT_EQ(surface->format(), QImage::Format_RGB32);
        EXPECT_EQ(*surface, decoded.convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_NE(surfaces.working.constBits(), surfaces.clean.constBits())
        << "drawing on the working surface must never reach the clean one";

    releaseMapSurfaces(surfaces);
    EXPECT_TRUE(surfaces.working.isNull());
    EXPECT_TRUE(surfaces.clean.isNull());
    EXPECT_EQ(surfaces.width, 0);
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
}

TEST(PaintMapView, CopiesExactlyTheViewFromTheScrollOffsets) {
    MapSurfaces surfaces;
    MapViewState view;
    makeSurfaces(distinctColoursMap(50, 40), QSize(20, 10), surfaces, view);
    struct Case {
        const char* name;
        int scrollX, scrollY;
    };
    const Case cases[] = {
        {"top-left corner", 0, 0},
        {"bottom-right scroll limit", 50 - 20, 40 - 10},
        {"middle", 7, 13},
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
                const QRgb expected = x < 20 && y < 10
                                          ? surfaces.working.pixel(c.scrollX + x, c.scrollY + y)
                                          : marker;
                ASSERT_EQ(target.pixel(x, y), expected) << "pixel " << x << "," << y;
            }
        }
    }
    // At the scroll limit the view's bottom-right pixel is the map's bottom-right pixel.
    view.scrollX = 30;
    view.scrollY = 30;
    QImage target(20, 10, QImage::Format_RGB32);
    {
        QPainter painter(&target);
        paintMapView(painter, surfaces, view);
    }
    EXPECT_EQ(target.pixel(19, 9), surfaces.clean.pixel(49, 39));
    EXPECT_EQ(target.pixel(0, 0), surfaces.clean.pixel(30, 30));
}

TEST(ClearOverlays, WorkingSurfaceEqualsCleanSurfaceAgain) {
    MapSurfaces surfaces;
    MapViewState view;
    makeSurfaces(distinctColoursMap(50, 40), QSize(20, 10), surfaces, view);
    const QImage bare = surfaces.clean.copy();
    {
        QPainter painter(&surfaces.working);
        painter.fillRect(QRect(5, 5, 30, 20), Qt::red);
        painter.drawLine(0, 39, 49, 0);
    }
    ASSERT_NE(surfaces.working, surfaces.clean);
    const uchar* workingPixels = surfaces.working.constBits();

    EXPECT_EQ(clearOverlays(surfaces), QRect(0, 0, 50, 40)) << "the whole map changed";
    EXPECT_EQ(surfaces.working, surfaces.clean);
    EXPECT_EQ(surfaces.clean, bare);
    EXPECT_EQ(surfaces.working.constBits(), workingPixels) << "cleared in place";

    // Drawing again after clearing changes the working surface only.
    {
        QPainter painter(&surfaces.working);
        painter.fillRect(QRect(0, 0, 3, 3), Qt::blue);
    }
    EXPECT_EQ(surfaces.clean, bare);
}

}  // namespace
