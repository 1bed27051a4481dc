#include "shell/trip_tooltip.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "places/place_table.h"
#include "shell/map_window.h"
#include "tests/shell/map_fixture.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;
using namespace korvane::shell;
using korvane::places::PlaceTable;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PlaceReach, K3OrFiftyMetresWhicheverIsFarther) {
    struct Case {
        const char* name;
        int32_t k3;
        std::optional<double> metresPerPixel;
        double expected;
    };
    const Case cases[] = {
        {"no scale: K3", 7, std::nullopt, 7},
        {"2.5 m a pixel: 50 m", 7, 2.5, 20},
        {"15 m a pixel: K3", 7, 15.0, 7},
        {"10 m a pixel: both", 5, 10.0, 5},
        {"a wide K3", 40, 2.5, 40},
        {"K3 of 0 from the file, no scale", 0, std::nullopt, 0},
        {"K3 below 0, with the scale", -3, 5.0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(placeReach(c.k3, c.metresPerPixel), c.expected);
    }
}

TEST(TripMinutes, WalkedMetresOverTheWalkingSpeedRounded) {
    struct Case {
        const char* name;
        double time, metresPerPixel, walkSpeed;
        std::optional<long long> expected;
    };
    // 5 km/h is 83.33 m a minute.
    const Case cases[] = {
        {"23 minutes", 766.7, 2.5, 5, 23},
        {"to the nearest", 560, 15, 5, 101},       // 8400 m: 100.8 minutes
        {"rounded up at the half", 250, 1, 6, 3},  // 100 m a minute: 2.5 minutes
        {"rounded down below the half", 249, 1, 6, 2},
        {"a slower walk takes longer", 766.7, 2.5, 2.5, 46},
        {"never below 1", 10, 2.5, 5, 1},
        {"no time at all is 1", 0, 2.5, 5, 1},
        {"below 0", -10, 2.5, 5, std::nullopt},
        {"infinite", kInfinity, 2.5, 5, std::nullopt},
        {"not a number", kNaN, 2.5, 5, std::nullopt},
        {"beyond a long long", 1e300, 2.5, 5, std::nullopt},
        {"no walking speed", 100, 2.5, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tripMinutes(c.time, c.metresPerPixel, c.walkSpeed), c.expected);
    }
}

// The stop line of a direct trip: both ends, either alone, or none; the nearest place within
// the reach; the reach inclusive.
TEST(TripToolTip, NamesThePlacesNearestBoardingAndAlighting) {
    RouteTable routes;
    routes.records[0].number = 13;
    routes.routeCount = 1;
    TripCandidate trip;
    trip.routeNumber = 13;
    trip.boarding = {100, 100, 3, 0, 0};
    trip.alighting = {500, 100, 4, 0, 0};
    trip.ride = 400;
    trip.time = 400.0 / 9 + 7;
    trip.score = 0.125;

    const PlaceTable places{{{"Kaneshie Market", 104, 103, "stop"},  // 5 from boarding
                             {"Бойня", 100, 110, "stop"},            // 10 from boarding
                             {"Circle", 500, 108, "stop"},           // 8 from alighting
                             {"Осиновая роща", 300, 100, "label"}},  // 200 from either
                            0};
    const PlaceTable none;
    struct Case {
        const char* name;
        const PlaceTable* places;
        double reach;
        const char* stops;  // the line after the route's, or "" for none
    };
    const Case cases[] = {
        {"both within the reach", &places, 8, "садитесь у «Kaneshie Market», выходите у «Circle»"},
        {"the boarding alone", &places, 7, "садитесь у «Kaneshie Market»"},
        {"nearest of two within the reach", &places, 100,
         "садитесь у «Kaneshie Market», выходите у «Circle»"},
        {"nothing within the reach", &places, 4, ""},
        {"a city without places", &none, 100, ""},
        {"no table", nullptr, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TripSurroundings surroundings{c.places, c.reach, 5};
        const std::string stops = *c.stops != '\0' ? std::string(c.stops) + "\n" : "";
        EXPECT_EQ(tripToolTip(routes, trip, std::nullopt, {}, surroundings).toStdString(),
                  "Маршрут 13\n" + stops +
                      "пешком до посадки: 3 пикс.\nв маршрутке: 400 пикс.\n"
                      "пешком от высадки: 4 пикс.\nоценка: 125 ‰");
    }

    // The alighting alone; the long name stays next to the number, the stops come after it.
    trip.boarding = {0, 0, 3, 0, 0};
    const TripSurroundings near{&places, 8, 5};
    EXPECT_EQ(
        tripToolTip(routes, trip, 2.5, {{13, QStringLiteral("Рынок — Порт")}}, near).toStdString(),
        "Маршрут 13\nРынок — Порт\nвыходите у «Circle»\nпешком до посадки: 8 м\n"
        "в маршрутке: 1000 м\nпешком от высадки: 10 м\nвремя в пути: ≈ 2 мин\n"
        "оценка: 125 ‰");
    // A time that cannot be told in minutes says so.
    trip.time = kInfinity;
    EXPECT_TRUE(tripToolTip(routes, trip, 2.5, {}, near)
                    .contains(QStringLiteral("\nвремя в пути: —\nоценка: ")));
}

// The fixture's query from (100,106) to (700,106) rides route 5 from (100,100) to (700,100) and
// route 12 from (100,112) to (700,112). «Рынок» is 4.2 pixels from route 5's boarding and 15.3
// from route 12's, «Мост» 4 from route 12's alighting and 16 from route 5's: without the scale
// (and at 15 m a pixel, where K3 = 7 pixels is farther than 50 m) only the near ones are named,
// at 2.5 m a pixel all four, 50 m being 20 pixels.
TEST(TripToolTipWindow, DirectTripsNameTheirStopsAndTime) {
    MapFixture fixture;
    const auto window = fixture.makeWindow();
    ASSERT_NE(window, nullptr);
    window->setPlaces(PlaceTable{{{"Рынок", 103, 97, "stop"}, {"Мост", 700, 116, "stop"}}, 0});
    struct Case {
        const char* name;
        std::optional<double> metresPerPixel;
        const char* stops[2];  // the stop lines of route 5 and of route 12
        const char* numbers;   // the walks and the ride, then the time when there is one
    };
    const Case cases[] = {
        {"without the scale",
         std::nullopt,
         {"садитесь у «Рынок»", "выходите у «Мост»"},
         "пешком до посадки: 6 пикс.\nв маршрутке: 600 пикс.\nпешком от высадки: 6 пикс.\n"},
        {"2.5 m a pixel",
         2.5,
         {"садитесь у «Рынок», выходите у «Мост»", "садитесь у «Рынок», выходите у «Мост»"},
         "пешком до посадки: 15 м\nв маршрутке: 1500 м\nпешком от высадки: 15 м\n"
         "время в пути: ≈ 2 мин\n"},
        // 78.67 pixels of walking are 1180 m, 14.2 minutes.
        {"15 m a pixel",
         15.0,
         {"садитесь у «Рынок»", "выходите у «Мост»"},
         "пешком до посадки: 90 м\nв маршрутке: 9000 м\nпешком от высадки: 90 м\n"
         "время в пути: ≈ 14 мин\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setMetresPerPixel(c.metresPerPixel);
        QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, QPoint(100, 106));
        QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, QPoint(700, 106));
        ASSERT_EQ(window->candidates().shownCount, 2);
        for (int line = 0; line < 2; ++line) {
            const int32_t number =
                window->candidates().slots[static_cast<size_t>(line)].routeNumber;
            SCOPED_TRACE(number);
            ASSERT_TRUE(number == 5 || number == 12);
            const std::string expected = "Маршрут " + std::to_string(number) + "\n" +
                                         c.stops[number == 5 ? 0 : 1] + "\n" + c.numbers +
                                         "оценка: 130 ‰";
            EXPECT_EQ(window->routeList()->listBox()->item(line)->toolTip().toStdString(),
                      expected);
        }
    }
}

// [interface] walkSpeed in korvane.ini sets the pace of the time: the fixture's trip is 196.7 m
// of walking at 2.5 m a pixel, 2.4 minutes at the built-in 5 km/h.
TEST(TripToolTipWindow, TheTimeIsToldAtTheWalkSpeedOfTheSettingsFile) {
    struct Case {
        const char* name;
        const char* settings;  // nullptr: no file at all
        const char* time;
    };
    const Case cases[] = {
        {"no file", nullptr, "≈ 2 мин"},
        {"no key", "[options]\nK3=7\n", "≈ 2 мин"},
        {"3 km/h", "[interface]\nwalkSpeed=3\n", "≈ 4 мин"},
        {"2,5 km/h", "[interface]\nwalkSpeed=2,5\n", "≈ 5 мин"},
        {"not a number", "[interface]\nwalkSpeed=brisk\n", "≈ 2 мин"},
        {"zero", "[interface]\nwalkSpeed=0\n", "≈ 2 мин"},
        {"below zero", "[interface]\nwalkSpeed=-4\n", "≈ 2 мин"},
        {"at a run, still a minute", "[interface]\nwalkSpeed=100\n", "≈ 1 мин"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFixture fixture;
        if (c.settings != nullptr) {
            fixture.config.write(fixture.config.file("korvane/korvane.ini"), c.settings);
        }
        const auto window = fixture.makeWindow();
        ASSERT_NE(window, nullptr);
        window->setMetresPerPixel(2.5);
        QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, QPoint(100, 106));
        QTest::mouseClick(window->mapView(), Qt::LeftButton, {}, QPoint(700, 106));
        ASSERT_GT(window->routeList()->listBox()->count(), 0);
        const QStringList lines = window->routeList()->listBox()->item(0)->toolTip().split(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("время в пути: ") + QString::fromUtf8(c.time)))
            << lines.join(u'|').toStdString();
    }
}

}  // namespace
