#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "places/place_table.h"
#include "planning/change_search.h"
#include "shell/map_window.h"
#include "tests/shell/map_fixture.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::shell;

namespace {

// The fixture's city with route 3 moved so that it crosses route 27, and route 8 beside it:
//
//        x = 600 route 3 (600,200)-(600,350)-(600,500), southward
//        |  x = 620 route 8, the same 20 pixels east
//        |  |
//   S  27+==+=====  y = 400, eastward
//        |  |
//        v D v       D = (605, 490)
//
// From S = (100, 405) no route goes the whole way; 27 -> 3 is the better change (5 pixels from
// D), 27 -> 8 the other (15 pixels).
class ChangeTripsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [record, number, x] : {std::tuple{3, 3, 600}, {4, 8, 620}}) {
            RouteRecord& crossing = fixture.routes.records[static_cast<size_t>(record)];
            crossing.number = number;
            crossing.pointCount = 3;
            crossing.x = {x, x, x};
            crossing.y = {200, 350, 500};
        }
        fixture.routes.routeCount = 5;
        window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
    }
    void leftClick(QPoint at) { QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, at); }
    void tripQuery(QPoint start, QPoint destination) {
        leftClick(start);
        leftClick(destination);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const QListWidget* list = window->routeList()->listBox();
        for (int i = 0; i < list->count(); ++i) {
            out.push_back(list->item(i)->text().toStdString());
        }
        return out;
    }
    bool listsChanges() const {
        return window->listFlags().contents == RouteListContents::changeTrips;
    }
    void choose(int line) {
        QListWidget* list = window->routeList()->listBox();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(line)).center());
    }

    MapFixture fixture;
    std::unique_ptr<MapWindow> window;
};

constexpr QRgb kRide = qRgb(0, 128, 0);
constexpr QRgb kWalk = qRgb(255, 0, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);
const QPoint kStart(100, 405);
const QPoint kDestination(605, 490);
// The two routes beyond the crossing, down to the destination.
const QRect kRoute3South(598, 420, 5, 60);
const QRect kRoute8South(618, 420, 5, 60);

TEST_F(ChangeTripsWindow, NoDirectTripListsTheChangesAndDrawsTheBest) {
    tripQuery(kStart, kDestination);
    EXPECT_EQ(window->candidates().shownCount, 0);
    ASSERT_TRUE(listsChanges());
    ASSERT_EQ(window->changeTrips().count, 2);
    EXPECT_EQ(lines(), (std::vector<std::string>{"27 \u2192 3", "27 \u2192 8"}));
    const MapSurfaces& surfaces = window->surfaces();
    // The best trip alone: two rides, along route 27 to the crossing and down route 3 towards
    // the destination, and the walks at both ends; no whole route, nothing of route 8.
    EXPECT_TRUE(colourIn(surfaces, QRect(300, 399, 3, 3), kRide));
    EXPECT_TRUE(colourIn(surfaces, QRect(599, 450, 3, 3), kRide));
    EXPECT_TRUE(colourIn(surfaces, QRect(98, 401, 4, 3), kWalk));
    EXPECT_TRUE(colourIn(surfaces, QRect(601, 487, 4, 4), kWalk));
    EXPECT_FALSE(drawnIn(surfaces, kRoute8South));
    EXPECT_FALSE(colourIn(surfaces, QRect(0, 0, 800, 600), kBlack));

    // A chosen line: that trip alone, both whole routes, black outside the rides.
    choose(1);
    EXPECT_TRUE(colourIn(surfaces, kRoute8South, kRide));
    EXPECT_FALSE(drawnIn(surfaces, kRoute3South));
    EXPECT_TRUE(colourIn(surfaces, QRect(619, 250, 3, 3), kBlack));  // route 8 before Y
    choose(0);
    EXPECT_TRUE(colourIn(surfaces, QRect(300, 399, 3, 3), kRide));
    EXPECT_TRUE(colourIn(surfaces, QRect(700, 399, 3, 3), kBlack));   // route 27 after X
    EXPECT_TRUE(colourIn(surfaces, QRect(599, 250, 3, 3), kBlack));   // route 3 before Y
    EXPECT_TRUE(colourIn(surfaces, QRect(45, 395, 10, 10), kBlack));  // route 27's square
    EXPECT_FALSE(drawnIn(surfaces, kRoute8South));

    // A query with a direct trip lists it as before, and the changes are gone.
    tripQuery(QPoint(100, 406), QPoint(700, 406));
    EXPECT_GT(window->candidates().shownCount, 0);
    EXPECT_FALSE(listsChanges());
    EXPECT_EQ(lines(), (std::vector<std::string>{"27"}));
}

// S is 5 pixels above route 27 and D 5 pixels beside route 3: the walks are 5, 0 and 5, the
// rides 500 and 90, so the time is 5 + 500 / 9 + 0 + 60 + 90 / 9 + 5 = 135.6 and the score
// 135.6 / (505 + 85 + 1) = 0.229. At 2.5 m a pixel the time is 339 m, 4.1 minutes at 5 km/h.
TEST_F(ChangeTripsWindow, ChangeLinesTellBothRoutesTheWalksRidesPenaltyAndScore) {
    window->setMetresPerPixel(2.5);
    window->setRouteNames({{27, QStringLiteral("Вокзал — Завод")}});
    tripQuery(kStart, kDestination);
    ASSERT_EQ(window->changeTrips().count, 2);
    const ChangeTrip& best = window->changeTrips().trips[0];
    // The table's own numbers are those of the picture above.
    EXPECT_DOUBLE_EQ(best.boarding.walk, 5);
    EXPECT_DOUBLE_EQ(best.firstRide, 500);
    EXPECT_DOUBLE_EQ(best.changeWalk, 0);
    EXPECT_DOUBLE_EQ(best.secondRide, 90);
    EXPECT_DOUBLE_EQ(best.alighting.walk, 5);
    EXPECT_DOUBLE_EQ(best.time, 5 + 500.0 / 9 + 60 + 90.0 / 9 + 5);
    EXPECT_EQ(static_cast<int>(best.score * 1000), 229);
    const QListWidget* list = window->routeList()->listBox();
    EXPECT_EQ(list->item(0)->toolTip().toStdString(),
              "Маршрут 27\nВокзал — Завод\nпешком до посадки: 13 м\nв маршрутке: 1250 м\n"
              "пересадка на маршрут 3\nпешком на пересадке: 0 м\nштраф за пересадку: 150 м\n"
              "в маршрутке: 225 м\nпешком от высадки: 13 м\nвремя в пути: ≈ 4 мин\n"
              "оценка: 229 ‰");
    EXPECT_TRUE(list->item(1)->toolTip().contains(QStringLiteral("пересадка на маршрут 8\n")));
}

// A change trip's tooltip names the places nearest where each of its two routes is boarded and
// left: B (100,400), X and Y (600,400), A (600,490) for 27 -> 3; X and Y (620,400) and A
// (620,490) for 27 -> 8. Within K3 = 7 pixels without the scale, within 20 pixels (50 m) at 2.5 m
// a pixel; «Склад» is as near B as that, but «Школа» is nearer.
TEST_F(ChangeTripsWindow, ChangeLinesNameTheStopsOfBothRoutes) {
    korvane::places::PlaceTable places;
    places.places = {{"Школа", 102, 397, "stop"},
                     {"Склад", 100, 420, "stop"},
                     {"Перекрёсток", 603, 402, "stop"},
                     {"Больница", 610, 495, "stop"}};
    window->setPlaces(places);
    struct Case {
        const char* name;
        std::optional<double> metresPerPixel;
        const char* best;           // the tooltip of 27 -> 3
        const char* otherStops[2];  // the stop lines of 27 -> 8, or "" for none
    };
    const Case cases[] = {
        {"within K3 without the scale",
         std::nullopt,
         "Маршрут 27\nсадитесь у «Школа», выходите у «Перекрёсток»\n"
         "пешком до посадки: 5 пикс.\nв маршрутке: 500 пикс.\n"
         "пересадка на маршрут 3\nсадитесь у «Перекрёсток»\n"
         "пешком на пересадке: 0 пикс.\nштраф за пересадку: 60 пикс.\nв маршрутке: 90 пикс.\n"
         "пешком от высадки: 5 пикс.\nоценка: 229 ‰",
         {"садитесь у «Школа»", ""}},
        {"within 50 m at 2.5 m a pixel",
         2.5,
         "Маршрут 27\nсадитесь у «Школа», выходите у «Перекрёсток»\n"
         "пешком до посадки: 13 м\nв маршрутке: 1250 м\n"
         "пересадка на маршрут 3\nсадитесь у «Перекрёсток», выходите у «Больница»\n"
         "пешком на пересадке: 0 м\nштраф за пересадку: 150 м\nв маршрутке: 225 м\n"
         "пешком от высадки: 13 м\nвремя в пути: ≈ 4 мин\nоценка: 229 ‰",
         {"садитесь у «Школа», выходите у «Перекрёсток»",
          "садитесь у «Перекрёсток», выходите у «Больница»"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setMetresPerPixel(c.metresPerPixel);
        tripQuery(kStart, kDestination);
        ASSERT_EQ(lines(), (std::vector<std::string>{"27 \u2192 3", "27 \u2192 8"}));
        const QListWidget* list = window->routeList()->listBox();
        EXPECT_EQ(list->item(0)->toolTip().toStdString(), c.best);
        // The stop lines of the other trip, under its first route and under its second.
        const QStringList other = list->item(1)->toolTip().split(u'\n');
        ASSERT_GE(other.size(), 4);
        const auto stopsAfter = [&other](const QString& routeLine) {
            const qsizetype at = other.indexOf(routeLine);
            if (at < 0 || at + 1 >= other.size()) {
                return std::string("<no line ") + routeLine.toStdString() + ">";
            }
            const QString& next = other[at + 1];
            return next.startsWith(u"садитесь у ") || next.startsWith(u"выходите у ")
                       ? next.toStdString()
                       : std::string();
        };
        EXPECT_EQ(stopsAfter(QStringLiteral("Маршрут 27")), c.otherStops[0]);
        EXPECT_EQ(stopsAfter(QStringLiteral("пересадка на маршрут 8")), c.otherStops[1]);
    }
}

// A change search cut short says so, never that a threshold should be raised: with nothing
// found the text fills the empty list, and below the lines of what was found.
TEST_F(ChangeTripsWindow, ACutShortSearchSaysSo) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    bool found = true;
    window->setChangeSearch([&](ChangeTable& table, MapPoint start, MapPoint destination) {
        const PlanningState& planning = window->planning();
        searchChangeTrips(planning.routes, planning.settings, planning.transfer, table, start,
                          destination);
        if (!found) {
            table.count = 0;
        }
        table.complete = false;
    });
    const auto noteShownBelowTheLines = [this] {
        const QListWidget* list = window->routeList()->listBox();
        const int top = list->count() == 0
                            ? 0
                            : list->visualItemRect(list->item(list->count() - 1)).bottom() + 1;
        const QImage shown = list->viewport()->grab().toImage();
        const QRgb ground = list->viewport()->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
        int text = 0;
        for (int y = top; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                text += (shown.pixel(x, y) & 0xFFFFFF) != ground ? 1 : 0;
            }
        }
        return text > 20;
    };
    const RouteListBox* list = nullptr;
    for (const bool withTrips : {false, true}) {
        SCOPED_TRACE(withTrips ? "some trips found" : "nothing found");
        found = withTrips;
        tripQuery(kStart, kDestination);
        list = window->routeList()->listBox();
        EXPECT_EQ(list->count(), withTrips ? 2 : 0);
        EXPECT_EQ(list->placeholder(), MapWindow::changeSearchCutShortText());
        EXPECT_EQ(QString(MapWindow::changeSearchCutShortText()).remove(QChar(0x00AD)),
                  QStringLiteral("Поиск пересадок прерван: он занял слишком много времени"));
        EXPECT_TRUE(noteShownBelowTheLines());
    }
    // A whole search that finds nothing gives the usual advice.
    window->setChangeSearch(nullptr);
    tripQuery(QPoint(600, 700), QPoint(700, 750));
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->placeholder(), MapWindow::noTripsText());
    tripQuery(kStart, kDestination);
    EXPECT_TRUE(list->placeholder().isEmpty());
    EXPECT_FALSE(noteShownBelowTheLines());
}

TEST_F(ChangeTripsWindow, TransferSettingsComeFromTheSettingsFile) {
    // No walking to spare: K2 + walk leaves nothing for the three walks.
    fixture.config.write(fixture.config.file("korvane/korvane.ini"), "[transfer]\nwalk=-40\n");
    window = fixture.makeWindow();
    ASSERT_NE(window, nullptr);
    tripQuery(kStart, kDestination);
    EXPECT_FALSE(listsChanges());
    EXPECT_TRUE(lines().empty());
}

}  // namespace
