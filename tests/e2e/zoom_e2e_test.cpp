// The zoom as a desktop user handles it, on the demo city: Ctrl+minus down to the whole map and
// back, the map at 100 % as before pixel for pixel; and a trip clicked at 50 %, which must list
// what korvane-cli lists for the map pixels under the clicks. Each test keeps the screenshots it
// looked at (e2e-TEST-WHAT.png in the test's working folder).

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/map_zoom.h"
#include "tests/e2e/desktop.h"

#ifndef KORVANE_CLI
#error "KORVANE_CLI names korvane-cli, whose answers the window's must equal"
#endif

using korvane::display::MapViewState;
using korvane::display::ZoomedMapPainter;
using korvane::display::zoomedSize;
using korvane::planning::MapPoint;
using korvane::routes::RouteRecord;

namespace {

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

void keep(const QImage& screen, const char* what) {
    screen.save(QString::fromStdString("e2e-" + testName() + "-" + what + ".png"));
}

constexpr int32_t kHalf = -1;  // the zoom step of 50 %

class ZoomDesktop : public Desktop {
protected:
    // What the view must show at 50 % from scroll position (0, 0): the oracle's map and strokes
    // at that zoom, as large as the zoomed map.
    QImage expectedAtHalf() {
        MapViewState view = oracle.state;
        view.zoomStep = kHalf;
        view.scrollX = 0;
        view.scrollY = 0;
        view.viewWidth = zoomedSize(oracle.surfaces.width, kHalf);
        view.viewHeight = zoomedSize(oracle.surfaces.height, kHalf);
        QImage expected(view.viewWidth, view.viewHeight, QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter painter(&expected);
        ZoomedMapPainter().paint(painter, oracle.surfaces, view);
        return expected;
    }

    // Pixels of the view that differ from the expected picture at the map's place, the route
    // list window's area left out.
    int mismatchesAtHalf(const QImage& screen, const QImage& expected) const {
        const QRect list = routeListArea();
        int count = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QPoint s = origin + QPoint(x, y);
                if (list.contains(s)) {
                    continue;
                }
                if (!screen.rect().contains(s) ||
                    (screen.pixel(s) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
                    ++count;
                }
            }
        }
        return count;
    }

    // Waits until the screen shows the expected picture at 50 %; the pixels still wrong.
    int settleAtHalf(const QImage& expected, const char* what) {
        int wrong = -1;
        QImage screen;
        for (int attempt = 0; attempt < 40 && wrong != 0; ++attempt) {
            pause(attempt == 0 ? 200 : 150);
            screen = session->screenshot();
            wrong = mismatchesAtHalf(screen, expected);
        }
        keep(screen, what);
        if (wrong != 0) {
            expected.save(
                QString::fromStdString("e2e-" + testName() + "-" + what + "-expected.png"));
        }
        return wrong;
    }

    // Whether the two screenshots agree on every pixel of the visible map at 100 %.
    bool sameView(const QImage& a, const QImage& b) const {
        const QRect area = visible.translated(origin);
        return a.copy(area) == b.copy(area);
    }

    void key(const char* keys) const { session->keys(QString::fromLatin1(keys)); }

    // The lines korvane-cli's trip query lists for the two map points, in its order.
    static std::optional<std::vector<std::string>> cliTripLines(const QString& folder,
                                                                MapPoint start,
                                                                MapPoint destination) {
        QProcess cli;
        cli.setWorkingDirectory(folder);
        cli.start(QStringLiteral(KORVANE_CLI),
                  {QStringLiteral("--routes"), QDir(folder).filePath(QStringLiteral("Bus.tx2")),
                   QStringLiteral("trip"), QString::number(start.x), QString::number(start.y),
                   QString::number(destination.x), QString::number(destination.y)});
        if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
            return std::nullopt;
        }
        const QJsonDocument answer = QJsonDocument::fromJson(cli.readAllStandardOutput());
        std::vector<std::string> lines;
        for (const QJsonValue call : answer.object().value(QStringLiteral("calls")).toArray()) {
            const QJsonArray parts = call.toArray();
            if (parts.at(0).toString() == QStringLiteral("addRouteLine")) {
                lines.push_back(parts.at(1).toString().toStdString());
            }
        }
        return lines;
    }
};

// Ctrl+minus once shrinks the demo city's map to 50 %, where the whole of it fits the view and
// Ctrl+minus does no more (Ctrl+plus after it is 100 % again); Ctrl+0 from there brings back the
// map at 100 %, pixel for pixel the picture from before any zoom.
TEST_F(ZoomDesktop, CtrlMinusToTheWholeMapAndCtrl0BackPixelForPixel) {
    ASSERT_EQ(settleOn(oracle.surfaces.clean, "before"), 0);
    const QImage before = session->screenshot();
    keep(before, "before");

    key("ctrl+minus");
    const QImage whole = expectedAtHalf();
    ASSERT_EQ(settleAtHalf(whole, "whole-map"), 0) << "the whole map at 50 %";
    const QRect shown(origin, whole.size());
    EXPECT_TRUE(client.contains(shown)) << "the whole map lies inside the window";

    // At the least zoom Ctrl+minus changes nothing: one Ctrl+plus after it is 100 % again.
    key("ctrl+minus");
    key("ctrl+plus");
    key("ctrl+Home");
    EXPECT_EQ(settleOn(oracle.surfaces.clean, "minus-plus"), 0) << "not at 100 %";

    key("ctrl+minus");
    ASSERT_EQ(settleAtHalf(whole, "whole-map-again"), 0);
    key("ctrl+0");
    key("ctrl+Home");
    EXPECT_EQ(settleOn(oracle.surfaces.clean, "back"), 0);
    const QImage back = session->screenshot();
    keep(back, "back");
    EXPECT_TRUE(sameView(before, back)) << "the map at 100 % is not as before the zoom";
}

// At 50 % each click means the map pixel under the pointer, twice the view position: the trip
// between those two pixels is listed (the same lines korvane-cli lists for them) and drawn with
// the pens at their width on the screen.
TEST_F(ZoomDesktop, ATripClickedAtHalfSizeListsWhatKorvaneCliListsForThePixelsUnderTheClicks) {
    key("ctrl+minus");
    ASSERT_EQ(settleAtHalf(expectedAtHalf(), "half"), 0);

    // Beside two points of one route, clear of the route list's corner: the screen positions
    // and the map pixels under them.
    std::optional<std::pair<QPoint, QPoint>> clicks;
    MapPoint start, destination;
    for (int i = 0; i < oracle.routes->routeCount && !clicks; ++i) {
        const RouteRecord& route = oracle.routes->records[static_cast<size_t>(i)];
        for (int k = 1; k + 2 < route.pointCount && !clicks; ++k) {
            const QPoint from(route.x[static_cast<size_t>(k)] / 2 + 3,
                              route.y[static_cast<size_t>(k)] / 2 + 4);
            const QPoint to(route.x[static_cast<size_t>(k + 2)] / 2 - 4,
                            route.y[static_cast<size_t>(k + 2)] / 2 + 3);
            if (from.x() < 150 || to.x() < 150 || from.y() < 20 || to.y() < 20) {
                continue;
            }
            // floor((view + 0) / 0.5) for view positions that are not negative.
            const MapPoint a{from.x() * 2, from.y() * 2};
            const MapPoint b{to.x() * 2, to.y() * 2};
            const int shown = oracle.shownTrips(a, b);
            if (shown >= 1 && shown <= kListedAtMost) {
                clicks = std::pair{origin + from, origin + to};
                start = a;
                destination = b;
            }
        }
    }
    ASSERT_TRUE(clicks) << "no trip query in the demo city at 50 %";
    const std::optional<std::vector<std::string>> cliLines =
        cliTripLines(run->folder(), start, destination);
    ASSERT_TRUE(cliLines) << "korvane-cli trip did not answer";
    ASSERT_FALSE(cliLines->empty());

    session->click(clicks->first, 1);
    ASSERT_TRUE(waitFor([&] {
        const QImage screen = session->screenshot();
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                if ((screen.pixel(clicks->first + QPoint(dx, dy)) & 0xFFFFFF) ==
                    (kMarkerBlue & 0xFFFFFF)) {
                    return true;
                }
            }
        }
        return false;
    })) << "no marker at the start";
    session->click(clicks->second, 1);
    parkPointer();

    oracle.tripQuery(start, destination);
    EXPECT_EQ(oracle.lines, *cliLines) << "the window's planning and korvane-cli's differ";
    EXPECT_EQ(settleAtHalf(expectedAtHalf(), "trip"), 0) << "the trips drawn at 50 %";
    const QImage screen = session->screenshot();
    const std::vector<ListedLine> lines = listedLineInk(screen);
    ASSERT_EQ(lines.size(), cliLines->size()) << "the list holds korvane-cli's lines";
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE((*cliLines)[i]);
        EXPECT_NEAR(lines[i].ink.width(), inkWidth(QString::fromStdString((*cliLines)[i])), 2);
    }
}

}  // namespace
