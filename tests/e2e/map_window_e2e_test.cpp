// The map window as a desktop user handles it: resized, maximised and restored, moved, scrolled
// by wheel and keys; the route list's highlight and placeholder; the start marker; a missing
// route file. Checked on screenshots against the demo city's own pixels; each test keeps the
// screenshots it looked at (e2e-TEST-WHAT.png in the test's working folder).

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/desktop.h"
#include "tests/e2e/korvane_run.h"

using namespace korvane::planning;

namespace {

constexpr int kCorner = 100;  // the side of the map's corner patches looked for on the screen

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

void keep(const QImage& screen, const char* what) {
    screen.save(QString::fromStdString("e2e-" + testName() + "-" + what + ".png"));
}

class MapWindowDesktop : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        menuBarHeight = origin.y() - client.y();
        const QRect view = viewArea();
        pointerOnMap = view.topLeft() + QPoint(view.width() / 2, view.height() / 2);
    }

    // The map view on the screen, from the window's inside as it is now, once the scroll bars'
    // width is known; before that, the inside below the menu bar.
    QRect viewArea() const {
        const QRect inside = session->geometryOf(mapWindow);
        return QRect(inside.left(), inside.top() + menuBarHeight, inside.width() - barWidth,
                     inside.height() - menuBarHeight - barWidth);
    }

    // Whether the screen shows the map scrolled to (x, y): a wide band of the view, clear of the
    // route list in its top-left corner, equals the map there.
    bool shows(const QImage& screen, int x, int y) const {
        const QRect view = viewArea();
        const QRect band(80, 8, std::min(400, view.width() - 100),
                         std::min(200, view.height() - 20));
        return sameRegion(screen, view.topLeft() - QPoint(x, y), oracle.surfaces.clean,
                          band.translated(x, y));
    }

    // Waits until the screen shows the map scrolled to (x, y).
    bool waitShows(int x, int y, const char* what) {
        QImage screen;
        for (int attempt = 0; attempt < 40; ++attempt) {
            pause(attempt == 0 ? 100 : 150);
            screen = session->screenshot();
            if (shows(screen, x, y)) {
                return true;
            }
        }
        keep(screen, what);
        return false;
    }

    // Scrolled to the bottom-right corner, the scroll bars' width: the one distance from the
    // window's right and bottom edges at which the map's bottom-right corner shows. None when
    // the corner is not at the same distance from both edges.
    std::optional<int> cornerDistance(const QImage& screen) const {
        const QRect inside = session->geometryOf(mapWindow);
        const QImage& map = oracle.surfaces.clean;
        const QRect patch(map.width() - kCorner, map.height() - kCorner, kCorner, kCorner);
        for (int bar = 0; bar <= 40; ++bar) {
            const QPoint corner = inside.bottomRight() - QPoint(bar, bar);  // the last pixel
            if (sameRegion(screen, corner - QPoint(map.width() - 1, map.height() - 1), map,
                           patch)) {
                return bar;
            }
        }
        return std::nullopt;
    }

    std::optional<int> waitForCorner(const char* what) {
        QImage screen;
        for (int attempt = 0; attempt < 40; ++attempt) {
            pause(attempt == 0 ? 100 : 150);
            screen = session->screenshot();
            if (const std::optional<int> bar = cornerDistance(screen)) {
                keep(screen, what);
                return bar;
            }
        }
        keep(screen, what);
        return std::nullopt;
    }

    bool maximised() const {
        return session->propertyOf(mapWindow, QStringLiteral("_NET_WM_STATE"))
            .contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"));
    }

    // As a user does: a double click on the title bar maximises or restores the window (the
    // title bar must be on the screen). Like a person, the test clicks again when nothing
    // happened.
    bool toggleMaximised() {
        const bool before = maximised();
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QRect inside = session->geometryOf(mapWindow);
            session->moveTo(QPoint(inside.center().x(), inside.top() - 8));
            session->tool(QStringLiteral("xdotool"),
                          {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                           QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
            if (waitFor([&] { return maximised() != before; }, 3000)) {
                return true;
            }
        }
        return false;
    }

    bool resizeTo(QSize size) {
        session->tool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowsize"), mapWindow, QString::number(size.width()),
                       QString::number(size.height())});
        return waitFor([&] { return session->geometryOf(mapWindow).size() == size; });
    }

    bool moveTo(QPoint at) {
        const QPoint before = session->geometryOf(mapWindow).topLeft();
        session->tool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowmove"), mapWindow, QString::number(at.x()),
                       QString::number(at.y())});
        return waitFor([&] { return session->geometryOf(mapWindow).topLeft() != before; });
    }

    void key(const char* keys) const { session->keys(QString::fromLatin1(keys)); }

    // The scroll bars' width, found by scrolling to the bottom-right corner and back.
    void measureBars() {
        key("ctrl+End");
        const std::optional<int> bar = waitForCorner("measured");
        ASSERT_TRUE(bar) << "the map's bottom-right corner is not at the view's";
        barWidth = *bar;
        key("ctrl+Home");
        ASSERT_TRUE(waitShows(0, 0, "back-at-0"));
    }

    int menuBarHeight = 0;
    int barWidth = 0;
    QPoint pointerOnMap;
};

TEST_F(MapWindowDesktop, ResizedTo800x500BothEndsOfTheMapCanBeReached) {
    ASSERT_TRUE(maximised());
    ASSERT_TRUE(toggleMaximised()) << "the window was not restored";
    ASSERT_TRUE(resizeTo(QSize(800, 500)));
    ASSERT_TRUE(waitForKeyboard());
    key("ctrl+End");
    const std::optional<int> bar = waitForCorner("800x500-end");
    ASSERT_TRUE(bar) << "the map's bottom-right pixel is not at the view's bottom-right";
    EXPECT_GE(*bar, 8) << "room for the scroll bars";
    EXPECT_LE(*bar, 30);
    barWidth = *bar;
    key("ctrl+Home");
    EXPECT_TRUE(waitShows(0, 0, "800x500-home"));
    keep(session->screenshot(), "800x500-home");
}

TEST_F(MapWindowDesktop, MaximisedTheLastRowCanBeScrolledIntoView) {
    ASSERT_TRUE(maximised());
    key("ctrl+End");
    const std::optional<int> bar = waitForCorner("maximised-end");
    ASSERT_TRUE(bar) << "the map's last row and column are not at the view's bottom-right";
    EXPECT_GE(*bar, 8);
    EXPECT_LE(*bar, 30);
    // Restored (it opened at the screen's top-left corner, its title bar above the screen; moved
    // down to reach the title bar) and maximised again, the same.
    ASSERT_TRUE(toggleMaximised());
    ASSERT_TRUE(moveTo(QPoint(100, 100)));
    ASSERT_TRUE(toggleMaximised());
    ASSERT_TRUE(waitForKeyboard());
    key("ctrl+Home");
    key("ctrl+End");
    EXPECT_EQ(waitForCorner("maximised-again-end"), bar);
}

TEST_F(MapWindowDesktop, RouteListFollowsTheMovedWindow) {
    session->click(pointerOnMap, 1);  // the first click of a trip query makes the list
    ASSERT_TRUE(waitFor([&] { return !routeListArea().isEmpty(); }));
    const auto atViewCorner = [&] { return routeListArea().topLeft() == viewArea().topLeft(); };
    EXPECT_TRUE(waitFor(atViewCorner)) << "at the view's corner when made";
    ASSERT_TRUE(toggleMaximised());
    EXPECT_TRUE(waitFor(atViewCorner)) << "restored";
    ASSERT_TRUE(resizeTo(QSize(800, 500)));
    ASSERT_TRUE(moveTo(QPoint(230, 170)));
    EXPECT_TRUE(waitFor(atViewCorner)) << "moved";
    keep(session->screenshot(), "moved");
    ASSERT_TRUE(moveTo(QPoint(40, 300)));
    EXPECT_TRUE(waitFor(atViewCorner)) << "moved again";
    ASSERT_TRUE(resizeTo(QSize(600, 420)));
    EXPECT_TRUE(waitFor(atViewCorner)) << "resized";
    ASSERT_TRUE(toggleMaximised());
    EXPECT_TRUE(waitFor(atViewCorner)) << "maximised again";
    keep(session->screenshot(), "maximised-again");
}

TEST_F(MapWindowDesktop, WheelAndKeysScroll) {
    measureBars();
    const QRect view = viewArea();
    const int lastX = oracle.surfaces.width - view.width();
    const int lastY = oracle.surfaces.height - view.height();
    struct Step {
        const char* name;
        const char* action;  // "wheel N" (an X button), "shift+wheel N", or keys
        int x, y;            // where the view is afterwards; -1: the last position
    };
    const Step steps[] = {
        {"wheel toward the user", "wheel 5", 0, 20},
        {"again", "wheel 5", 0, 40},
        {"wheel away from the user", "wheel 4", 0, 20},
        {"wheel to the right", "wheel 7", 20, 20},
        {"wheel to the left", "wheel 6", 0, 20},
        {"shift + wheel toward the user", "shift+wheel 5", 20, 20},
        {"arrow down", "Down", 20, 30},
        {"arrow right", "Right", 30, 30},
        {"arrow up", "Up", 30, 20},
        {"arrow left", "Left", 20, 20},
        {"page down", "Next", 20, std::min(20 + view.height(), lastY)},
        {"page up", "Prior", 20, 0},
        {"end", "End", 20, -1},
        {"home", "Home", 20, 0},
        {"ctrl+end", "ctrl+End", -1, -1},
        {"arrow down at the end", "Down", -1, -1},
        {"wheel toward the user at the end", "wheel 5", -1, -1},
        {"ctrl+home", "ctrl+Home", 0, 0},
        {"wheel away from the user at the start", "wheel 4", 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string action = step.action;
        if (action.rfind("wheel ", 0) == 0) {
            session->moveTo(pointerOnMap);
            session->tool(QStringLiteral("xdotool"),
                          {QStringLiteral("click"), QString::fromStdString(action.substr(6))});
        } else if (action.rfind("shift+wheel ", 0) == 0) {
            session->moveTo(pointerOnMap);
            session->tool(QStringLiteral("xdotool"),
                          {QStringLiteral("keydown"), QStringLiteral("shift"),
                           QStringLiteral("click"), QString::fromStdString(action.substr(12)),
                           QStringLiteral("keyup"), QStringLiteral("shift")});
        } else {
            key(step.action);
        }
        const int x = step.x == -1 ? lastX : step.x;
        const int y = step.y == -1 ? lastY : step.y;
        EXPECT_TRUE(waitShows(x, y, step.name)) << "not at " << x << "," << y;
    }
}

TEST_F(MapWindowDesktop, StartMarkerIsDrawnOverTheViewAndTheChosenLineIsHighlighted) {
    const std::optional<std::pair<MapPoint, MapPoint>> query = findTripQuery(2);
    ASSERT_TRUE(query) << "no trip query in the visible part of the demo city";
    const auto [start, destination] = *query;

    session->click(onScreen(start), 1);
    parkPointer();
    // The screen shows the bare map but for the ring around the start: the map surfaces are
    // unchanged, the marker lies over the view.
    const int reach = 8;
    QImage screen;
    int ring = 0;
    int elsewhere = -1;
    for (int attempt = 0; attempt < 40 && (ring == 0 || elsewhere != 0); ++attempt) {
        pause(150);
        screen = session->screenshot();
        ring = 0;
        elsewhere = 0;
        const QRect list = routeListArea();
        for (int y = 0; y < visible.height(); ++y) {
            for (int x = 0; x < visible.width(); ++x) {
                const QPoint s = origin + QPoint(x, y);
                if (list.contains(s)) {
                    continue;
                }
                const bool near = std::abs(x - start.x) <= reach && std::abs(y - start.y) <= reach;
                const QRgb shown = screen.pixel(s) & 0xFFFFFF;
                if (near) {
                    ring += shown == (kMarkerBlue & 0xFFFFFF) ? 1 : 0;
                } else if (shown != (oracle.surfaces.clean.pixel(x, y) & 0xFFFFFF)) {
                    ++elsewhere;
                }
            }
        }
    }
    keep(screen, "start-marker");
    EXPECT_GT(ring, 10) << "no marker at the start";
    EXPECT_EQ(elsewhere, 0) << "the rest of the map is bare";

    // The trip drawn, the marker goes; the screen is the drawn trips exactly.
    session->click(onScreen(destination), 1);
    parkPointer();
    oracle.tripQuery(start, destination);
    EXPECT_EQ(settleOn(oracle.surfaces.working, "trips"), 0);
    const std::vector<QPoint> lines = listedLines();
    ASSERT_EQ(lines.size(), oracle.lines.size());
    ASSERT_GE(lines.size(), 2u);

    // The second line chosen: it alone is highlighted, and its text stays the route number.
    session->click(lines[1], 1);
    parkPointer();
    oracle.choose(1);
    EXPECT_EQ(settleOn(oracle.surfaces.working, "chosen"), 0);
    screen = session->screenshot();
    keep(screen, "chosen");
    const QRect list = routeListArea();
    const auto highlighted = [&](const QPoint& line) {
        // The highlight colour fills the line's row beside its text.
        int blue = 0;
        for (int x = list.left() + 2; x < list.right() - 2; ++x) {
            const QColor colour = screen.pixelColor(x, line.y());
            blue += colour.blue() > colour.red() + 60 ? 1 : 0;
        }
        return blue > 10;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(highlighted(lines[i]), i == 1) << "line " << i;
    }

    // A pointer resting on a line shows its tooltip: one more window of the program.
    const QString tooltip = waitForTooltip(lines[0]);
    EXPECT_FALSE(tooltip.isEmpty()) << "no tooltip";
    // Kept once the tooltip has painted its text.
    QImage withTooltip;
    EXPECT_TRUE(waitFor([&] {
        withTooltip = session->screenshot();
        return showsText(withTooltip, session->geometryOf(tooltip));
    })) << "the tooltip shows no text";
    keep(withTooltip, "tooltip");
}

TEST_F(MapWindowDesktop, AQueryThatFindsNothingSaysSoInTheList) {
    // Two points of the visible map where no trip is shown.
    std::optional<std::pair<MapPoint, MapPoint>> query;
    for (int y = 40; y < visible.height() - 40 && !query; y += 37) {
        for (int x = 200; x + 300 < visible.width() && !query; x += 41) {
            const MapPoint start{x, y};
            const MapPoint destination{x + 250, y + 10};
            if (clickable(destination) && oracle.shownTrips(start, destination) == 0) {
                query = {start, destination};
            }
        }
    }
    ASSERT_TRUE(query) << "every trip query in the visible demo city finds a trip";
    ASSERT_TRUE(placeStart(query->first)) << "the start was not placed";
    session->click(onScreen(query->second), 1);
    parkPointer();
    ASSERT_TRUE(waitFor([&] { return !routeListArea().isEmpty(); }));
    // The list box holds text, but no line: its grey placeholder.
    QImage screen;
    int text = 0;
    for (int attempt = 0; attempt < 20 && text < 30; ++attempt) {
        pause(150);
        screen = session->screenshot();
        const QRect list = routeListArea().adjusted(10, 10, -10, -10);
        text = 0;
        for (int y = list.top(); y <= list.bottom(); ++y) {
            for (int x = list.left(); x <= list.right(); ++x) {
                const int grey = qGray(screen.pixel(x, y));
                text += grey < 200 ? 1 : 0;
            }
        }
    }
    keep(screen, "placeholder");
    EXPECT_GE(text, 30) << "no placeholder text in the empty list";
}

// Without Bus.tx2 the program starts with no routes and says why.
TEST(MissingRouteFile, StartsAndSaysSoOnStandardErrorAndInAMessageBox) {
    const QString missing = XSession::missingTools();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString();
    }
    XSession session;
    ASSERT_TRUE(session.started()) << session.failure().toStdString();
    KorvaneRun run(KorvaneRun::City::small);
    ASSERT_TRUE(QFile::remove(QDir(run.folder()).filePath(QStringLiteral("Bus.tx2"))));
    run.start(session.environment());
    // The map window, the splash over it, then, once the splash has gone, the message: a
    // window titled "Bus" like the map window, but not maximised.
    QString box;
    ASSERT_TRUE(waitFor([&] {
        for (const QString& window : session.windowsOf(run.pid())) {
            const auto name =
                session.tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
            const QString state = session.propertyOf(window, QStringLiteral("_NET_WM_STATE"));
            if (name && name->trimmed() == QStringLiteral("Bus") &&
                !state.contains(QStringLiteral("MAXIMIZED"))) {
                box = window;
                return true;
            }
        }
        return false;
    }));
    ASSERT_FALSE(box.isEmpty()) << "no message box came up";
    QImage screen;
    EXPECT_TRUE(waitFor([&] {
        screen = session.screenshot();
        return showsText(screen, session.geometryOf(box));
    })) << "the message box shows no text";
    screen.save(QStringLiteral("e2e-MissingRouteFile-message.png"));
    const QRect area = session.geometryOf(box);
    EXPECT_GT(area.width(), 200) << "a message box with its text";

    const QString said = run.standardErrorSoFar(5000);
    // One line of the program's own (Qt may add lines of its own about the session).
    EXPECT_EQ(said.count(QStringLiteral("korvane: ")), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Bus.tx2"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QDir(run.folder()).canonicalPath())) << said.toStdString();

    // OK closes it; the program runs on.
    session.tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), box});
    ASSERT_TRUE(waitFor([&] {
        const auto active =
            session.tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        return active && active->trimmed() == box;
    })) << "the message box did not get the keyboard";
    session.keys(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return session.windowsOf(run.pid()).size() == 1; }))
        << "the message box did not close";
    EXPECT_TRUE(run.running());
}

}  // namespace
