// The real program on an X server of its own with a window manager, driven with xdotool and
// checked on screenshots against what the planning and display libraries say the map must show.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/map_image.h"
#include "display/map_surfaces.h"
#include "display/overlay_drawing.h"
#include "korvane_run.h"
#include "planning/candidate_table.h"
#include "planning/presenter.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "x_session.h"

namespace {

constexpr QRgb kWalkRed = qRgb(255, 0, 0);
constexpr QRgb kRideGreen = qRgb(0, 128, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr int kScrollBarAllowance = 24;  // room left for the scroll bars at the view's edges
constexpr int kListedAtMost = 10;        // lines the route list shows without scrolling

void pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// What the map must show after each query: the demo city run through the same planning and
// drawing code as the program, on surfaces of this process.
class Oracle final : public Presenter {
public:
    Oracle() {
        const QDir demo(KorvaneRun::demoFolder());
        loadRouteTable(*routes, demo.filePath(QStringLiteral("Bus.tx2")).toStdString());
        setDefaultSettings(settings);
        MapImage image;
        const MapLoadResult loaded =
            loadMapImage(image, demo.filePath(QStringLiteral("ff1.dat")).toStdString());
        if (loaded.ok) {
            const QSize size(image.width, image.height);
            made = createMapSurfaces(surfaces, image, size, state).ok;
        }
        drawer = std::make_unique<OverlayDrawer>(*routes, surfaces, state, nullptr);
    }

    void tripQuery(MapPoint start, MapPoint destination) {
        lines.clear();
        state.start = start;
        state.destination = destination;
        clearOverlays(surfaces, nullptr);
        searchTrips(*routes, settings, *table, start, destination);
        rankAndShowTrips(*table, settings, *this);
        wholeRoutes = false;
    }
    void zone(MapPoint point) {
        lines.clear();
        state.start = point;
        clearOverlays(surfaces, nullptr);
        zoneQuery(*routes, settings, *table, *this, point);
        wholeRoutes = true;
    }
    void choose(int line) {
        clearOverlays(surfaces, nullptr);
        const TripCandidate& slot = table->slots[static_cast<size_t>(line)];
        if (wholeRoutes) {
            drawer->drawWholeRoute(slot.routeIndex);
        } else {
            drawer->drawTrip(slot.routeIndex, slot.boarding, slot.alighting, true);
        }
    }

    // Presenter: what the program's presenter does, with the lines kept in a list.
    void drawTrip(int32_t routeIndex, const CapturePoint& boarding, const CapturePoint& alighting,
                  bool withWholeRoute) override {
        drawer->drawTrip(routeIndex, boarding, alighting, withWholeRoute);
    }
    void drawWholeRoute(int32_t routeIndex) override { drawer->drawWholeRoute(routeIndex); }
    void openRouteList() override {}
    void clearRouteList() override { lines.clear(); }
    void addRouteLine(std::string_view text) override { lines.emplace_back(text); }

    // How many trips a query would show, and routes a zone query would list, without drawing.
    int shownTrips(MapPoint start, MapPoint destination) const {
        auto scratch = std::make_unique<CandidateTable>();
        RecordingPresenter recorder;
        searchTrips(*routes, settings, *scratch, start, destination);
        rankAndShowTrips(*scratch, settings, recorder);
        return scratch->shownCount;
    }
    int zoneRoutes(MapPoint point) const {
        auto scratch = std::make_unique<CandidateTable>();
        RecordingPresenter recorder;
        zoneQuery(*routes, settings, *scratch, recorder, point);
        return static_cast<int>(std::count_if(
            recorder.calls().begin(), recorder.calls().end(), [](const PresenterCall& call) {
                return call.kind == PresenterCall::Kind::addRouteLine;
            }));
    }

    std::unique_ptr<RouteTable> routes = std::make_unique<RouteTable>();
    SearchSettings settings;
    std::unique_ptr<CandidateTable> table = std::make_unique<CandidateTable>();
    MapSurfaces surfaces;
    MapViewState state;
    std::unique_ptr<OverlayDrawer> drawer;
    std::vector<std::string> lines;
    bool wholeRoutes = false;
    bool made = false;
};

// The end-to-end fixture: a session, the program in it up to the moment its splash has gone,
// and where the map shows on the screen.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        clickDuringSplash =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .find("Splash") != std::string::npos;
        const QString missing = XSession::missingTools();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "end-to-end tests need Xvfb, openbox, xdotool and x11-utils; "
                         << missing.toStdString();
        }
        if (KorvaneRun::demoFolder().isEmpty()) {
            GTEST_SKIP() << "the demo city (ff1.dat, Bus.tx2) is not built";
        }
        session = std::make_unique<XSession>();
        ASSERT_TRUE(session->started()) << session->failure().toStdString();
        run = std::make_unique<KorvaneRun>();
        run->start(session->environment());
        waitThroughSplash();
        ASSERT_FALSE(mapWindow.isEmpty()) << "no window \"Bus\" came up";
        ASSERT_TRUE(waitForKeyboard()) << "the map window did not get the keyboard";
        // The pointer stays out of the screenshots' way, over the vertical scroll bar.
        session->moveTo(QPoint(session->screenSize().width() - 3, 200));
        locateMap();
    }

    // Follows the program's windows until the map window is up and the splash has gone.
    void waitThroughSplash() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && run->running()) {
            const QStringList windows = session->windowsOf(run->pid());
            if (mapWindow.isEmpty()) {
                for (const QString& window : windows) {
                    const auto name = session->tool(QStringLiteral("xdotool"),
                                                    {QStringLiteral("getwindowname"), window});
                    if (name && name->trimmed() == QStringLiteral("Bus")) {
                        mapWindow = window;
                        mapShownAt = clock.elapsed();
                    }
                }
            }
            const bool splashShown =
                std::any_of(windows.begin(), windows.end(),
                            [this](const QString& window) { return window != mapWindow; });
            if (splashShown && splashSeenAt < 0) {
                splashSeenAt = clock.elapsed();
                if (clickDuringSplash) {
                    // Far from the splash in the middle of the screen, on the map.
                    session->click(QPoint(150, session->screenSize().height() - 150), 1);
                }
            }
            if (!splashShown && splashSeenAt >= 0 && !mapWindow.isEmpty()) {
                splashGoneAt = clock.elapsed();
                return;
            }
            pause(50);
        }
    }

    // Waits until the map window is the active window, the one keys go to.
    bool waitForKeyboard() const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            const auto active =
                session->tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
            if (active && active->trimmed() == mapWindow) {
                return true;
            }
            pause(50);
        }
        return false;
    }

    // Finds the map's top-left corner on the screen: the first place below the window's top edge
    // where the screenshot shows the map's own top-left corner.
    void locateMap() {
        client = session->geometryOf(mapWindow);
        const QImage screen = session->screenshot();
        ASSERT_FALSE(screen.isNull());
        ASSERT_TRUE(oracle.made);
        const QImage& map = oracle.surfaces.clean;
        const int patch = std::min({200, map.width(), map.height()});
        for (int dy = 0; dy < 80 && origin.x() < 0; ++dy) {
            const QPoint at = client.topLeft() + QPoint(0, dy);
            if (sameRegion(screen, at, map, QRect(0, 0, patch, patch))) {
                origin = at;
            }
        }
        ASSERT_GE(origin.x(), 0) << "the map is not shown at the client area's left edge";
        visible = QRect(
            0, 0, std::min(map.width(), client.right() + 1 - origin.x() - kScrollBarAllowance),
            std::min(map.height(), client.bottom() + 1 - origin.y() - kScrollBarAllowance));
    }

    static bool sameRegion(const QImage& screen, QPoint at, const QImage& map, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QPoint s = at + QPoint(x, y);
                if (!screen.rect().contains(s) ||
                    (screen.pixel(s) & 0xFFFFFF) != (map.pixel(x, y) & 0xFFFFFF)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The route list window (the program's other visible window), or an empty rectangle.
    QRect routeListArea() const {
        for (const QString& window : session->windowsOf(run->pid())) {
            if (window != mapWindow) {
                return session->geometryOf(window);
            }
        }
        return {};
    }

    // Pixels of the visible map that differ from the expected picture, the route list window's
    // area left out.
    int mismatches(const QImage& screen, const QImage& expected) const {
        const QRect list = routeListArea();
        int count = 0;
        for (int y = 0; y < visible.height(); ++y) {
            for (int x = 0; x < visible.width(); ++x) {
                const QPoint s = origin + QPoint(x, y);
                if (list.contains(s)) {
                    continue;
                }
                if ((screen.pixel(s) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
                    ++count;
                }
            }
        }
        return count;
    }

    // Waits until the screen shows the expected map; the number of pixels still wrong.
    int settleOn(const QImage& expected, const char* what) {
        int wrong = -1;
        QImage screen;
        for (int attempt = 0; attempt < 40 && wrong != 0; ++attempt) {
            pause(attempt == 0 ? 200 : 150);
            screen = session->screenshot();
            wrong = mismatches(screen, expected);
        }
        if (wrong != 0) {
            const std::string name =
                std::string("e2e-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + what;
            screen.save(QString::fromStdString(name + "-screen.png"));
            expected.save(QString::fromStdString(name + "-expected.png"));
        }
        return wrong;
    }

    int countColour(const QImage& screen, QRgb colour) const {
        int count = 0;
        for (int y = 0; y < visible.height(); ++y) {
            for (int x = 0; x < visible.width(); ++x) {
                if ((screen.pixel(origin + QPoint(x, y)) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                    ++count;
                }
            }
        }
        return count;
    }

    bool colourNear(const QImage& screen, MapPoint point, QRgb colour, int radius) const {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const QPoint s = origin + QPoint(point.x + dx, point.y + dy);
                if (screen.rect().contains(s) &&
                    (screen.pixel(s) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Where the map may be clicked: inside the visible map, clear of the route list window in
    // the top-left corner.
    bool clickable(MapPoint point) const {
        return point.x >= 150 && point.x < visible.width() - 20 && point.y >= 20 &&
               point.y < visible.height() - 20;
    }

    QPoint onScreen(MapPoint point) const { return origin + QPoint(point.x, point.y); }

    // The route list's lines as seen on the screen: each run of rows with dark (text) pixels at
    // the left of the list box, inside its black frame. Gives their centres, top to bottom.
    std::vector<QPoint> listedLines() const {
        const QRect list = routeListArea();
        std::vector<QPoint> lines;
        if (list.isEmpty()) {
            return lines;
        }
        const QImage screen = session->screenshot();
        const auto dark = [&screen](int x, int y) { return qGray(screen.pixel(x, y)) < 128; };
        const int middle = list.center().y();
        int left = list.left();
        while (left < list.right() && !dark(left, middle)) {
            ++left;
        }
        const int column = list.left() + list.width() / 3;
        int top = list.top();
        while (top < list.bottom() && !dark(column, top)) {
            ++top;
        }
        int bottom = list.bottom();
        while (bottom > top && !dark(column, bottom)) {
            --bottom;
        }
        int runStart = -1;
        for (int y = top + 2; y <= bottom - 2; ++y) {
            bool text = false;
            for (int x = left + 2; x < left + 22 && !text; ++x) {
                text = dark(x, y);
            }
            if (text && runStart < 0) {
                runStart = y;
            } else if (!text && runStart >= 0) {
                lines.emplace_back(left + 10, (runStart + y - 1) / 2);
                runStart = -1;
            }
        }
        return lines;
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<KorvaneRun> run;
    Oracle oracle;
    QString mapWindow;
    qint64 mapShownAt = -1, splashSeenAt = -1, splashGoneAt = -1;  // ms from the start
    bool clickDuringSplash = false;  // a left click on the map while the splash is up
    QRect client;                    // the map window's inside on the screen
    QPoint origin{-1, -1};           // map position (0, 0) on the screen
    QRect visible;                   // the part of the map (map coordinates) the tests look at
};

TEST_F(Desktop, ComesUpMaximisedAndTheSplashGoesAfterTwoSeconds) {
    const QString state = session->propertyOf(mapWindow, QStringLiteral("_NET_WM_STATE"));
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")))
        << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")))
        << state.toStdString();
    EXPECT_EQ(client.width(), session->screenSize().width());

    ASSERT_GE(splashSeenAt, 0) << "no splash window was seen";
    ASSERT_GE(splashGoneAt, 0) << "the splash window did not go";
    const qint64 shown = splashGoneAt - splashSeenAt;
    EXPECT_GE(shown, 1500) << "the splash went after " << shown << " ms";
    EXPECT_LE(shown, 6000) << "the splash went after " << shown << " ms";

    // The click on the map while the splash was up did nothing: no route list window, and the
    // bare map at scroll position 0, pixel for pixel.
    EXPECT_TRUE(routeListArea().isEmpty());
    EXPECT_EQ(settleOn(oracle.surfaces.clean, "bare"), 0);
}

TEST_F(Desktop, TripQueryFillsTheListAndAChosenLineDrawsItsRoute) {
    // A start and a destination near two points of one route, a little off it so that the
    // walking legs show, where the query shows a few trips.
    std::optional<std::pair<MapPoint, MapPoint>> query;
    for (int i = 0; i < oracle.routes->routeCount && !query; ++i) {
        const RouteRecord& route = oracle.routes->records[static_cast<size_t>(i)];
        for (int k = 1; k + 2 < route.pointCount && !query; ++k) {
            const MapPoint start{route.x[static_cast<size_t>(k)] + 6,
                                 route.y[static_cast<size_t>(k)] + 8};
            const MapPoint destination{route.x[static_cast<size_t>(k + 2)] - 8,
                                       route.y[static_cast<size_t>(k + 2)] + 6};
            const int shown = oracle.shownTrips(start, destination);
            if (clickable(start) && clickable(destination) && shown >= 2 &&
                shown <= kListedAtMost) {
                query = {start, destination};
            }
        }
    }
    ASSERT_TRUE(query) << "no trip query in the visible part of the demo city";
    const auto [start, destination] = *query;

    session->click(onScreen(start), 1);
    pause(300);
    session->click(onScreen(destination), 1);
    session->moveTo(QPoint(session->screenSize().width() - 3, 200));
    oracle.tripQuery(start, destination);
    ASSERT_GE(oracle.lines.size(), 1u);
    EXPECT_EQ(settleOn(oracle.surfaces.working, "trips"), 0);
    const QImage trips = session->screenshot();
    EXPECT_TRUE(colourNear(trips, start, kWalkRed, 2));
    EXPECT_TRUE(colourNear(trips, destination, kWalkRed, 2));
    EXPECT_GT(countColour(trips, kRideGreen), 20);
    const std::vector<QPoint> lines = listedLines();
    EXPECT_EQ(lines.size(), oracle.lines.size());
    ASSERT_FALSE(lines.empty());

    // The first line: its trip alone, with the rest of its route in black.
    session->click(lines.front(), 1);
    session->moveTo(QPoint(session->screenSize().width() - 3, 200));
    oracle.choose(0);
    EXPECT_EQ(settleOn(oracle.surfaces.working, "chosen"), 0);
    EXPECT_GT(countColour(session->screenshot(), kBlack), 5);
}

TEST_F(Desktop, RightClickAtABusyCornerListsItsRoutes) {
    MapPoint corner;
    int most = 0;
    for (int i = 0; i < oracle.routes->routeCount; ++i) {
        const RouteRecord& route = oracle.routes->records[static_cast<size_t>(i)];
        for (int k = 0; k < route.pointCount; ++k) {
            const MapPoint point{route.x[static_cast<size_t>(k)], route.y[static_cast<size_t>(k)]};
            if (clickable(point)) {
                // Few enough routes for the list to show them all.
                const int routes = oracle.zoneRoutes(point);
                if (routes > most && routes <= kListedAtMost) {
                    most = routes;
                    corner = point;
                }
            }
        }
    }
    ASSERT_GE(most, 2) << "no corner of the visible demo city has two routes";

    session->click(onScreen(corner), 3);
    session->moveTo(QPoint(session->screenSize().width() - 3, 200));
    oracle.zone(corner);
    EXPECT_EQ(settleOn(oracle.surfaces.working, "zone"), 0);
    EXPECT_GT(countColour(session->screenshot(), kRideGreen), 20);
    EXPECT_EQ(listedLines().size(), oracle.lines.size());
}

TEST_F(Desktop, AltFThenXEndsTheProgramWithExitCode0) {
    session->keys(QStringLiteral("alt+f"));
    pause(400);
    session->keys(QStringLiteral("x"));
    ASSERT_TRUE(run->waitForEnd(10000)) << "the program did not end";
    EXPECT_FALSE(run->crashed());
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().toStdString();
}

TEST_F(Desktop, ClosingTheWindowEndsTheProgramWithExitCode0) {
    // The window manager's close request (Openbox closes the active window on Alt+F4).
    session->keys(QStringLiteral("alt+F4"));
    ASSERT_TRUE(run->waitForEnd(10000)) << "the program did not end";
    EXPECT_FALSE(run->crashed());
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().toStdString();
}

// Start-up failures, without a display.
class StartUp : public ::testing::Test {
protected:
    static QProcessEnvironment withoutDisplay() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        return environment;
    }
};

TEST_F(StartUp, MissingMapFileGivesExitCode2AndOneLine) {
    KorvaneRun run(KorvaneRun::City::noMap);
    run.start(withoutDisplay());
    ASSERT_TRUE(run.waitForEnd(10000));
    EXPECT_EQ(run.exitCode(), 2);
    const QString message = run.standardError();
    EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("ff1.dat"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir(run.folder()).canonicalPath())) << message.toStdString();
}

TEST_F(StartUp, NoDisplayGivesAClearLineInsteadOfAnAbort) {
    struct Case {
        const char* name;
        const char* display;  // nullptr: none named
    };
    const Case cases[] = {{"none named", nullptr}, {"named but not there", ":4093"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorvaneRun run(KorvaneRun::City::small);
        QProcessEnvironment environment = withoutDisplay();
        if (c.display != nullptr) {
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        }
        run.start(environment);
        ASSERT_TRUE(run.waitForEnd(20000));
        EXPECT_FALSE(run.crashed());
        EXPECT_EQ(run.exitCode(), 3);
        const QString message = run.standardError();
        EXPECT_TRUE(
            message.contains(QStringLiteral("korvane: no display to open the map window on")))
            << message.toStdString();
    }
}

}  // namespace
