/*
 * Builds the small world the map window tests run in and reads back what was drawn there. The
 * constructor fills a route table in code, paints a map, saves it as a BMP and loads it again with
 * loadMapImage. Each makeWindow call then reads the settings afresh and opens a window on those
 * routes and that image. The two pixel checks look at a window's surfaces after a test has acted
 * on it.
 */
#include "tests/shell/map_fixture.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <memory>

#include "planning/planning_state.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::shell;

namespace {

// Three points on a straight line, the middle one halfway by integer division: 50 and 750 give
// 400.
RouteRecord straightRoute(int number, int x0, int y0, int x1, int y1) {
    RouteRecord record;
    record.number = number;
    record.pointCount = 3;
    record.x = {x0, (x0 + x1) / 2, x1};
    record.y = {y0, (y0 + y1) / 2, y1};
    return record;
}

// A palettised map in pale colours: a light ground with grey streets every 50 pixels.
QImage fixtureMap(int width, int height) {
    QImage map(width, height, QImage::Format_Indexed8);
    map.setColorTable({qRgb(236, 232, 214), qRgb(190, 190, 200), qRgb(170, 200, 230)});
    for (int y = 0; y < height; ++y) {
        uchar* line = map.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Column 52 is street (52 % 50 = 2), column 53 is not unless its row is. Ground
            // squares of 200 pixels take the third colour where column plus row divides by 4.
            line[x] = (x % 50 < 3 || y % 50 < 3) ? 1 : ((x / 200 + y / 200) % 4 == 0 ? 2 : 0);
        }
    }
    return map;
}

}  // namespace

MapFixture::MapFixture(int width, int height) {
    routes.records[0] = straightRoute(5, 50, 100, 750, 100);
    routes.records[1] = straightRoute(12, 50, 112, 750, 112);
    routes.records[2] = straightRoute(27, 50, 400, 750, 400);
    routes.records[3] = straightRoute(3, 1000, 50, 1000, 850);
    routes.routeCount = 4;

    const std::filesystem::path file = config.file("ff1.dat");
    EXPECT_TRUE(fixtureMap(width, height).save(QString::fromStdString(file.string()), "BMP"));
    const MapLoadResult loaded = loadMapImage(image, file);
    EXPECT_TRUE(loaded.ok) << loaded.reason;
}

std::unique_ptr<MapWindow> MapFixture::makeWindow() {
    const std::filesystem::path settingsFile = config.file("korvane/korvane.ini");
    const auto planning = std::make_unique<PlanningState>();
    planning->routes = routes;
    loadPlanningSettings(*planning, settingsFile);
    std::string failure;
    auto window = MapWindow::create(*planning, image, cursors, settingsFile, failure);
    EXPECT_NE(window, nullptr) << failure;
    return window;
}

// A rectangle wholly off the map clips to an empty one, so neither loop runs and the answer is
// false.
bool drawnIn(const MapSurfaces& surfaces, const QRect& area) {
    const QRect clipped = area & surfaces.clean.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (surfaces.working.pixel(x, y) != surfaces.clean.pixel(x, y)) {
                return true;
            }
        }
    }
    return false;
}

bool colourIn(const MapSurfaces& surfaces, const QRect& area, QRgb colour) {
    const QRect clipped = area & surfaces.working.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            // The mask drops alpha: only red, green and blue are compared.
            if ((surfaces.working.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}
