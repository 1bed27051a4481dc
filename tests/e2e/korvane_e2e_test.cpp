// The real program on an X server of its own with a window manager, driven with xdotool and
// checked on screenshots against what the planning and display libraries say the map must show.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvane_version.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/korvane_run.h"

using namespace korvane::planning;
using namespace korvane::routes;

namespace {

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

void keep(const QImage& screen, const char* what) {
    screen.save(QString::fromStdString("e2e-" + testName() + "-" + what + ".png"));
}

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
    const std::optional<std::pair<MapPoint, MapPoint>> query = findTripQuery(2);
    ASSERT_TRUE(query) << "no trip query in the visible part of the demo city";
    const auto [start, destination] = *query;

    ASSERT_TRUE(placeStart(start)) << "the start was not placed";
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

TEST_F(Desktop, AQueryWithNoDirectTripListsTripsWithOneChangeAndDrawsTheBest) {
    const std::optional<std::pair<MapPoint, MapPoint>> query = findChangeQuery(2);
    ASSERT_TRUE(query) << "no query with two changes in the visible part of the demo city";
    const auto [start, destination] = *query;

    session->click(onScreen(start), 1);
    pause(300);
    session->click(onScreen(destination), 1);
    parkPointer();
    oracle.tripQuery(start, destination);
    ASSERT_TRUE(oracle.listsChanges);
    EXPECT_EQ(oracle.table->shownCount, 0);
    // The best trip alone is drawn, as the oracle draws it.
    EXPECT_EQ(settleOn(oracle.surfaces.working, "changes"), 0);
    const QImage changes = session->screenshot();
    keep(changes, "changes");
    EXPECT_TRUE(colourNear(changes, start, kWalkRed, 2));
    EXPECT_TRUE(colourNear(changes, destination, kWalkRed, 2));
    EXPECT_GT(countColour(changes, kRideGreen), 20);
    const std::vector<ListedLine> lines = listedLineInk(changes);
    ASSERT_EQ(lines.size(), oracle.lines.size());
    ASSERT_GE(lines.size(), 2u);

    // Every line is shown whole: its text as wide as the text itself, with the list's own
    // margin left between it and the right frame (a line cut short ends in an ellipsis, and the
    // text would be narrower).
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString text = QString::fromStdString(oracle.lines[i]);
        SCOPED_TRACE(oracle.lines[i]);
        EXPECT_NEAR(lines[i].ink.width(), inkWidth(text), 2);
        EXPECT_GE(lines[i].frameRight - lines[i].ink.right(), 3)
            << "the text reaches the list's right edge";
    }

    // The best line's tooltip tells the whole trip, a fact a row: both routes, three walks,
    // two rides, the penalty and the score.
    const QString tooltip = waitForTooltip(lines.front().centre);
    ASSERT_FALSE(tooltip.isEmpty()) << "no tooltip";
    QImage withTooltip;
    EXPECT_TRUE(waitFor([&] {
        withTooltip = session->screenshot();
        return textRows(withTooltip, session->geometryOf(tooltip).adjusted(3, 3, -3, -3)) >= 9;
    })) << "the tooltip shows "
        << textRows(withTooltip, session->geometryOf(tooltip)) << " rows of text";
    keep(withTooltip, "change-tooltip");

    // The second line: that trip alone, with both whole routes.
    session->click(lines[1].centre, 1);
    parkPointer();
    oracle.choose(1);
    EXPECT_EQ(settleOn(oracle.surfaces.working, "chosen change"), 0);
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
    ASSERT_TRUE(openPopup(QStringLiteral("alt+f"))) << "the File menu did not open";
    session->keys(QStringLiteral("x"));
    ASSERT_TRUE(run->waitForEnd(10000)) << "the program did not end";
    EXPECT_FALSE(run->crashed());
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().toStdString();
}

TEST_F(Desktop, ClosingTheWindowEndsTheProgramWithExitCode0) {
    // The window manager's close request (Openbox closes the active window on Alt+F4), once the
    // manager has made the map window the active one (the fixture waits for that). On a loaded
    // machine the manager may still be busy with the window when the press comes and let it
    // pass, so the press is made again while the program runs.
    ASSERT_TRUE(waitForKeyboard()) << "the map window is not the active one";
    bool ended = false;
    for (int press = 0; press < 3 && !ended; ++press) {
        session->keys(QStringLiteral("alt+F4"));
        ended = run->waitForEnd(press < 2 ? 4000 : 10000);
    }
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_FALSE(run->crashed());
    EXPECT_EQ(run->exitCode(), 0) << run->standardError().toStdString();
}

// A session that sets no XDG_RUNTIME_DIR (a root shell, a bare X session): Qt falls back to a
// folder of its own, and the program says nothing about it.
class DesktopWithoutRuntimeFolder : public Desktop {
protected:
    QProcessEnvironment programEnvironment() const override {
        QProcessEnvironment environment = Desktop::programEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return environment;
    }
};

TEST_F(DesktopWithoutRuntimeFolder, ComesUpWithoutANoteAboutIt) {
    const QString message = run->standardError();
    EXPECT_FALSE(message.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << message.toStdString();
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

// Which city the program opens, told without a display: a run that finds a map goes on to
// look for a display and ends with 3; one that finds none ends with 2 first.
TEST_F(StartUp, FolderArgumentAndFallbackCityFolders) {
    struct Case {
        const char* name;
        KorvaneRun::City working;  // what the working folder holds
        bool userCity;             // a map in XDG_DATA_HOME/korvane/city
        const char* argument;      // nullptr: none; "data": the user's city folder
        int exitCode;
        const char* message;  // part of the one line on standard error
    };
    const Case cases[] = {
        {"the working folder's map", KorvaneRun::City::small, true, nullptr, 3, "no display"},
        {"no map here: the user's city", KorvaneRun::City::noMap, true, nullptr, 3, "no display"},
        {"no map anywhere", KorvaneRun::City::noMap, false, nullptr, 2, "korvane/city"},
        {"a folder given", KorvaneRun::City::noMap, true, "data", 3, "no display"},
        {"a folder given is not replaced by a fallback", KorvaneRun::City::noMap, true, ".", 2,
         "is not in the city folder"},
        {"a folder that is not there", KorvaneRun::City::small, false, "no/such/folder", 2,
         "cannot open the city folder no/such/folder"},
        {"an unknown option", KorvaneRun::City::small, false, "--colour", 2,
         "korvane: Unknown option 'colour'; see korvane --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorvaneRun run(c.working);
        const QString userCity = QDir(run.dataFolder()).filePath(QStringLiteral("korvane/city"));
        if (c.userCity) {
            ASSERT_TRUE(KorvaneRun::writeSmallMap(userCity + QStringLiteral("/ff1.dat")));
        }
        QStringList arguments;
        if (c.argument != nullptr) {
            arguments << (QString::fromLatin1(c.argument) == QStringLiteral("data")
                              ? userCity
                              : QString::fromLatin1(c.argument));
        }
        run.start(withoutDisplay(), arguments);
        ASSERT_TRUE(run.waitForEnd(20000));
        EXPECT_FALSE(run.crashed());
        EXPECT_EQ(run.exitCode(), c.exitCode);
        const QString message = run.standardError();
        EXPECT_EQ(message.count(QLatin1Char('\n')), 1) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << message.toStdString();
    }
}

TEST_F(StartUp, HelpAndVersionPrintWithoutADisplay) {
    struct Case {
        const char* option;
        QString output;  // how standard output starts
    };
    const Case cases[] = {
        {"--help", QStringLiteral("Usage: korvane [--lang CODE] [FOLDER]\n")},
        {"--version", QStringLiteral("korvane %1\n").arg(QString::fromLatin1(kKorvaneVersion))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        KorvaneRun run(KorvaneRun::City::noMap);
        run.start(withoutDisplay(), {QString::fromLatin1(c.option)});
        ASSERT_TRUE(run.waitForEnd(10000));
        EXPECT_EQ(run.exitCode(), 0);
        const QString output = run.standardOutput();
        EXPECT_TRUE(output.startsWith(c.output)) << output.toStdString();
        EXPECT_EQ(run.standardError(), QString());
    }
}

}  // namespace
