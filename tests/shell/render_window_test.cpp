// korvane-cli render against the window itself: after the same clicks and choices the window's
// working surface, with the query's circles added, is the rendered picture pixel for pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/korvane_cli.h"
#include "cli/render_command.h"
#include "routes/route_writer.h"
#include "tests/shell/map_fixture.h"

using korvane::cli::composeRendering;
using korvane::cli::runCli;
using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::shell;

namespace {

// One query, both ways: what the window is made to do, and the render command's words.
struct Query {
    const char* name;
    std::function<void(MapWindow&)> inWindow;
    std::vector<std::string> render;  // after "render"
    // Map points to ring on the window's surface before comparing, since the rendered picture has
    // these circles and the surface does not. Empty for a query without chosen points.
    std::vector<MapPoint> circles;
};

// Scrolls the window so that the map point is in view, then clicks it there.
void clickMap(MapWindow& window, MapPoint point, Qt::MouseButton button) {
    // A reference to the window's live state: the scroll position read below is the one the bars
    // have just set.
    const MapViewState& view = window.viewState();
    // Aims to put the point in the middle of the view. Near the map's edges the bars stop short,
    // so the click position is worked out from the scroll actually reached. For x = 100 in a view
    // wider than 200 the bar stays at 0 and the click falls at 100.
    window.horizontalBar()->setValue(std::max(0, point.x - view.viewWidth / 2));
    window.verticalBar()->setValue(std::max(0, point.y - view.viewHeight / 2));
    const QPoint at(point.x - view.scrollX, point.y - view.scrollY);
    // On failure this leaves clickMap alone: the caller goes on without the click, and the test is
    // already marked as failed.
    ASSERT_TRUE(QRect(0, 0, view.viewWidth, view.viewHeight).contains(at))
        << point.x << "," << point.y;
    QTest::mouseClick(window.mapView(), button, {}, at);
}

// The lambda captures by value because it runs long after this function has returned. Both ways
// use map coordinates, which clickMap turns into view positions.
Query trip(const char* name, MapPoint start, MapPoint destination) {
    return {name,
            [=](MapWindow& window) {
                clickMap(window, start, Qt::LeftButton);
                clickMap(window, destination, Qt::LeftButton);
            },
            {"trip", std::to_string(start.x), std::to_string(start.y),
             std::to_string(destination.x), std::to_string(destination.y)},
            {start, destination}};
}

// One point serves three times: as the right click, as the command's words and as the circle.
Query zone(const char* name, MapPoint point) {
    return {name,
            [=](MapWindow& window) { clickMap(window, point, Qt::RightButton); },
            {"zone", std::to_string(point.x), std::to_string(point.y)},
            {point}};
}

// "Маршруты", then line I of the route list.
Query route(const char* name, int record) {
    // The same number picks the line in the window and the record after "#", counted from 0, so 2
    // is the third route.
    return {name,
            [=](MapWindow& window) {
                window.listRoutesCommand();
                window.chooseRouteLine(record);
            },
            {"route", "#" + std::to_string(record)},
            {}};
}

// Runs the command line inside the test process. A trip becomes: korvane-cli --routes FILE render
// trip 100 106 700 106 --map FILE --out PNG.
QImage rendered(const std::filesystem::path& routes, const std::filesystem::path& map,
                const std::filesystem::path& png, const std::vector<std::string>& query) {
    std::vector<std::string> args = {"korvane-cli", "--routes", routes.string(), "render"};
    args.insert(args.end(), query.begin(), query.end());
    args.insert(args.end(), {"--map", map.string(), "--out", png.string()});
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runCli(args, in, out, err), 0) << err.str();
    // RGB32 makes each pixel opaque, so the comparison does not hang on how the PNG stores its
    // colours.
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// Runs each query in a fresh window and through render, and compares the pictures.
void expectSamePictures(const RouteTable& routes, MapImage& image,
                        const std::filesystem::path& routesFile,
                        const std::filesystem::path& mapFile, const std::filesystem::path& folder,
                        const std::vector<Query>& queries) {
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        MapImage copy = image;  // the window releases the decoded pixels of its image
        // The settings file render reads too (the folder stands in for the configuration).
        const std::filesystem::path settingsFile = folder / "korvane" / "korvane.ini";
        const auto planning = std::make_unique<PlanningState>();
        planning->routes = routes;
        loadPlanningSettings(*planning, settingsFile);
        std::string failure;
        const MapCursors cursors{QCursor(Qt::CrossCursor), QCursor(Qt::PointingHandCursor)};
        // Declared after the planning state, the image copy and the cursors it is made from, the
        // window is destroyed before them.
        auto window = MapWindow::create(*planning, copy, cursors, settingsFile, failure);
        ASSERT_NE(window, nullptr) << failure;
        query.inWindow(*window);
        QRect drawn;
        const QImage expected = composeRendering(window->surfaces(), query.circles, drawn);
        // Guards against an empty success: if the query drew nothing, two bare maps would match as
        // well.
        EXPECT_FALSE(drawn.isEmpty());

        const QImage picture = rendered(routesFile, mapFile, folder / "render.png", query.render);
        // The loop reads both pictures at the same coordinates, so unequal sizes must stop the
        // test before it.
        ASSERT_EQ(picture.size(), expected.size());
        // Differences are counted, so that a mismatch gives one failure with a number and not one
        // for each pixel.
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                differing += picture.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(RenderMatchesWindow, SmallCity) {
    MapFixture fixture;
    const std::filesystem::path routes = fixture.config.file("Bus.tx2");
    // The window takes the routes from memory but render reads them from a file, so the same table
    // is written out first.
    fixture.config.write(routes, encodeRouteDatabase(fixture.routes));
    // The trip from (990, 60) to (1010, 820) makes clickMap scroll between its two clicks, so the
    // start is chosen under one view and the destination under another.
    expectSamePictures(fixture.routes, fixture.image, routes, fixture.config.file("ff1.dat"),
                       fixture.config.dir(),
                       {
                           trip("two trips on neighbouring routes", {100, 106}, {700, 106}),
                           trip("a trip beyond the first view", {990, 60}, {1010, 820}),
                           zone("a zone on two routes", {400, 106}),
                           route("the third route chosen in the list", 2),
                       });
}

TEST(RenderMatchesWindow, DemoCity) {
    const std::filesystem::path demo = KORVANE_DEMO_DIR;
    // Both files are needed, the map and the routes. Without them the test is skipped, not failed.
    if (!std::filesystem::exists(demo / "ff1.dat") || !std::filesystem::exists(demo / "Bus.tx2")) {
        GTEST_SKIP() << "no demo city in " << demo;
    }
    // Settings and render.png go to this temporary folder, so the demo city is only read.
    TempConfig config;
    auto routes = std::make_unique<RouteTable>();
    loadRouteTable(*routes, demo / "Bus.tx2");
    MapImage image;
    const MapLoadResult loaded = loadMapImage(image, demo / "ff1.dat");
    ASSERT_TRUE(loaded.ok) << loaded.reason;
    expectSamePictures(*routes, image, demo / "Bus.tx2", demo / "ff1.dat", config.dir(),
                       {
                           trip("market to Freedom Square", {386, 628}, {955, 796}),
                           trip("across the river", {1773, 1448}, {660, 491}),
                           zone("the university corner", {1323, 512}),
                           route("a ring route chosen in the list", 2),
                       });
}

}  // namespace
