// A trip found by name in the real program on the demo city: Ctrl+F, a place's name, Enter, then
// another's, Enter. The route list and the map must show what korvane-cli trip gives for the
// two places' pixels. The test keeps the screenshots it looked at (e2e-TEST-WHAT.png).

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "places/place_match.h"
#include "places/place_table.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/korvane_run.h"

#ifndef KORVANE_CLI
#error "KORVANE_CLI names the command line program the window is compared with"
#endif

namespace {

using korvane::places::matchPlaces;
using korvane::places::Place;
using korvane::places::PlaceTable;
using korvane::places::readPlaces;
using korvane::planning::MapPoint;

constexpr QRgb kPlaceMarker = qRgb(255, 0, 255);  // the ring around a place found by name
constexpr int kMarkerReach = 12;                  // the ring's outer edge, and a pixel more

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The lines korvane-cli trip adds to the route list, run in the demo city's folder with the
// default settings.
std::vector<std::string> cliTripLines(MapPoint start, MapPoint destination) {
    QTemporaryDir config;
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(KorvaneRun::demoFolder());
    cli.start(QStringLiteral(KORVANE_CLI),
              {QStringLiteral("trip"), QString::number(start.x), QString::number(start.y),
               QString::number(destination.x), QString::number(destination.y)});
    EXPECT_TRUE(cli.waitForFinished(30000));
    std::vector<std::string> lines;
    const QJsonObject answer = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    for (const QJsonValue& call : answer.value(QStringLiteral("calls")).toArray()) {
        const QJsonArray c = call.toArray();
        if (c.at(0).toString() == QStringLiteral("addRouteLine")) {
            lines.push_back(c.at(1).toString().toStdString());
        }
    }
    return lines;
}

class PlacesDesktop : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const auto read = readPlaces(
            QDir(KorvaneRun::demoFolder()).filePath(QStringLiteral("places.csv")).toStdString());
        ASSERT_TRUE(read.ok()) << read.reason();
        places = *read;
    }

    // Two places of the visible map, each the first match of its whole name, between which the
    // query shows a few trips, as far apart as there are; none when the demo city has no such
    // pair.
    std::optional<std::pair<const Place*, const Place*>> findPlaceTrip() const {
        std::vector<const Place*> usable;
        for (const Place& place : places.places) {
            const std::vector<const Place*> found = matchPlaces(places, place.name, 1);
            if (clickable({place.x, place.y}) && !found.empty() && found.front() == &place) {
                usable.push_back(&place);
            }
        }
        std::optional<std::pair<const Place*, const Place*>> farthest;
        int64_t farthestDistance = 0;
        for (const Place* a : usable) {
            for (const Place* b : usable) {
                const int64_t dx = a->x - b->x;
                const int64_t dy = a->y - b->y;
                if (dx * dx + dy * dy <= farthestDistance) {
                    continue;
                }
                const int shown = oracle.shownTrips({a->x, a->y}, {b->x, b->y});
                if (shown >= 2 && shown <= kListedAtMost) {
                    farthest = std::pair{a, b};
                    farthestDistance = dx * dx + dy * dy;
                }
            }
        }
        return farthest;
    }

    void type(const std::string& text) const { session->type(QString::fromStdString(text)); }

    // Pixels of the visible map that differ from the expected picture, the route list window's
    // area and the place marker's left out.
    int mismatchesBesides(const QImage& screen, const QImage& expected, MapPoint marked) const {
        const QRect list = routeListArea();
        const QRect marker(marked.x - kMarkerReach, marked.y - kMarkerReach, 2 * kMarkerReach + 1,
                           2 * kMarkerReach + 1);
        int count = 0;
        for (int y = 0; y < visible.height(); ++y) {
            for (int x = 0; x < visible.width(); ++x) {
                const QPoint s = origin + QPoint(x, y);
                if (list.contains(s) || marker.contains(x, y)) {
                    continue;
                }
                count += (screen.pixel(s) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF);
            }
        }
        return count;
    }

    PlaceTable places;
};

TEST_F(PlacesDesktop, TwoNamesFoundWithEnterRunTheTripOfTheirPixels) {
    const auto pair = findPlaceTrip();
    ASSERT_TRUE(pair) << "no two places of the visible demo city with trips between them";
    const Place& start = *pair->first;
    const Place& destination = *pair->second;
    SCOPED_TRACE(start.name + " -> " + destination.name);

    // The field comes up over the view's top-right corner.
    const QRect underField(visible.width() - 150, 10, 100, 12);
    session->keys(QStringLiteral("ctrl+f"));
    ASSERT_TRUE(waitFor([&] {
        return !sameRegion(session->screenshot(), origin, oracle.surfaces.clean, underField);
    })) << "no find field";
    // Should a letter still come wrong (a session without xmodmap, where xdotool remaps a spare
    // key for each letter the map lacks), a name that then matches nothing leaves Enter without
    // effect, so the name is typed again over the selected text.
    const auto enterName = [&](const std::string& name, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            session->keys(QStringLiteral("ctrl+a"));
            type(name);
            pause(200);
            session->keys(QStringLiteral("Return"));
            if (waitFor(done, 3000)) {
                return true;
            }
        }
        return false;
    };
    // The first Enter is the first click: the route list comes up, empty.
    ASSERT_TRUE(enterName(start.name, [&] { return !routeListArea().isEmpty(); }))
        << "no start was placed";
    ASSERT_TRUE(enterName(destination.name, [&] { return !listedLines().empty(); }))
        << "no destination was placed";
    pause(300);
    // Esc closes the field; back at the map's top-left corner the whole trip is in view.
    session->keys(QStringLiteral("Escape"));
    session->keys(QStringLiteral("ctrl+Home"));
    parkPointer();

    const MapPoint from{start.x, start.y};
    const MapPoint to{destination.x, destination.y};
    const std::vector<std::string> expected = cliTripLines(from, to);
    oracle.tripQuery(from, to);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(oracle.lines, expected);

    int wrong = -1;
    QImage screen;
    for (int attempt = 0; attempt < 40 && wrong != 0; ++attempt) {
        pause(attempt == 0 ? 200 : 150);
        screen = session->screenshot();
        wrong = mismatchesBesides(screen, oracle.surfaces.working, to);
    }
    screen.save(QString::fromStdString("e2e-" + testName() + "-trip.png"));
    EXPECT_EQ(wrong, 0) << "the map does not show the trips of korvane-cli";
    EXPECT_TRUE(colourNear(screen, to, kPlaceMarker, kMarkerReach)) << "the place is not marked";
    EXPECT_EQ(listedLines().size(), expected.size());
}

}  // namespace
