/*
 * Checks how a city's folder becomes a City: the parsing of city.ini text alone, the reading of
 * that file from disk, then the loading of a whole folder with its map, routes, scale, route names
 * and settings. The files are written under a TempConfig that belongs to one test. The loading
 * tests check both the outcome and what is left in the City, since a refused load can leave it
 * partly filled.
 */
#include "shell/city.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/settings/temp_config.h"
#include "tests/shell/city_folder.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;
using namespace korvane::shell;

namespace {

// The map pixel a case expects. Cases wrap it in an optional, so that no view at all differs from
// a view at pixel 0, 0, which is a proper result of clamping.
struct View {
    int x, y;
};

TEST(CityIni, NameAndOpeningViewClampedIntoTheMap) {
    // The map of every case is 300 x 200 pixels.
    struct Case {
        const char* name;
        const char* text;
        const char* cityName;
        std::optional<View> view;
    };
    // A coordinate that is missing or is no whole number drops the view altogether, while a number
    // outside the map moves to the nearest edge: on 300 x 200 pixels x=300 gives 299 and y=5000
    // gives 199. The twenty-digit values still count as numbers, so they clamp to 299 and 0
    // instead of dropping the view.
    const Case cases[] = {
        {"empty", "", "", std::nullopt},
        {"name and view", "[city]\nname=Приреченск\n[view]\nx=120\ny=80\n", "Приреченск",
         View{120, 80}},
        {"names and sections in any case, blanks, quotes", "[VIEW]\n X = \"12\" \nY='7'\n", "",
         View{12, 7}},
        {"a plus sign", "[view]\nx=+5\ny=+6\n", "", View{5, 6}},
        {"no view section", "[city]\nname=A\n", "A", std::nullopt},
        {"x alone", "[view]\nx=10\n", "", std::nullopt},
        {"y alone", "[view]\ny=10\n", "", std::nullopt},
        {"an empty value", "[view]\nx=\ny=10\n", "", std::nullopt},
        {"letters", "[view]\nx=ten\ny=10\n", "", std::nullopt},
        {"digits then letters", "[view]\nx=10px\ny=10\n", "", std::nullopt},
        {"a decimal point", "[view]\nx=10.5\ny=10\n", "", std::nullopt},
        {"a lone sign", "[view]\nx=-\ny=10\n", "", std::nullopt},
        {"two signs", "[view]\nx=+-4\ny=10\n", "", std::nullopt},
        {"blanks inside", "[view]\nx=1 0\ny=10\n", "", std::nullopt},
        {"in another section", "[city]\nx=10\ny=10\n", "", std::nullopt},
        {"past the right and bottom edges", "[view]\nx=300\ny=5000\n", "", View{299, 199}},
        {"before the left and top edges", "[view]\nx=-1\ny=-70000\n", "", View{0, 0}},
        {"past the 32-bit range", "[view]\nx=99999999999999999999\ny=-99999999999999999999\n", "",
         View{299, 0}},
        {"CR LF", "[city]\r\nname=B\r\n[view]\r\nx=1\r\ny=2\r\n", "B", View{1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CityIni ini = cityIniValues(c.text, 300, 200);
        EXPECT_EQ(ini.name, QString::fromUtf8(c.cityName));
        // This has to be an ASSERT: the lines below dereference ini.view whenever the case expects
        // a view, which is undefined behaviour when it is absent.
        ASSERT_EQ(ini.view.has_value(), c.view.has_value());
        if (c.view) {
            EXPECT_EQ(ini.view->x, c.view->x);
            EXPECT_EQ(ini.view->y, c.view->y);
        }
    }
    // Without a map there is nothing to clamp into: no view, the name all the same.
    const CityIni noMap = cityIniValues("[city]\nname=C\n[view]\nx=1\ny=1\n", 0, 0);
    EXPECT_EQ(noMap.name, QStringLiteral("C"));
    EXPECT_FALSE(noMap.view);
    // A long name is taken whole.
    const std::string longName(300, 'n');
    EXPECT_EQ(cityIniValues("[city]\nname=" + longName + "\n", 1, 1).name.size(), 300);
}

TEST(CityIni, OnlyASmallRegularFileIsRead) {
    TempConfig folder;
    const auto file = folder.file("city.ini");
    EXPECT_EQ(readCityIni(file, 10, 10).name, QString()) << "missing";
    folder.write(file, "[city]\nname=A\n[view]\nx=3\ny=4\n");
    const CityIni read = readCityIni(file, 10, 10);
    EXPECT_EQ(read.name, QStringLiteral("A"));
    ASSERT_TRUE(read.view);
    EXPECT_EQ(read.view->x, 3);
    // 71,680 semicolons follow the name, which ends within the first 14 bytes. A reader that
    // merely cut the file short would still find A, so the empty name shows that the whole file is
    // turned down.
    folder.write(file, "[city]\nname=A\n" + std::string(70 * 1024, ';'));
    EXPECT_EQ(readCityIni(file, 10, 10).name, QString()) << "too large";
    // The regular file has to go first, because a directory cannot be created under a name it
    // holds.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(readCityIni(file, 10, 10).name, QString()) << "a folder";
}

TEST(LoadCity, ReadsEverythingTheWindowShows) {
    TempConfig temp;
    const auto folder = temp.file("town");
    const auto routes = std::make_unique<RouteTable>(oneRoute(44, 10, 20, 200, 20));
    ASSERT_TRUE(writeCityFolder(folder, 320, 240, qRgb(10, 20, 30), routes.get(),
                                "[city]\nname=Town\n[view]\nx=400\ny=100\n"));
    temp.write(folder / "ff1.wld", "2.5\n0\n0\n-2.5\n1000\n2000\n");
    temp.write(folder / "routes-mapping.csv", "number,route_long_name\n44,Quay — Hill\n");
    const auto settings = temp.file("korvane/korvane.ini");
    temp.write(settings, "[options]\nK2=55\n");

    const auto city = std::make_unique<City>();
    const CityLoadResult loaded = loadCity(*city, folder, settings);
    ASSERT_TRUE(loaded.ok()) << loaded.reason;
    EXPECT_EQ(city->folder, folder);
    EXPECT_EQ(city->map.width, 320);
    EXPECT_EQ(city->map.height, 240);
    EXPECT_EQ(city->planning.routes.routeCount, 1);
    EXPECT_EQ(city->planning.routes.records[0].number, 44);
    EXPECT_EQ(city->planning.settings.K2, 55);
    // False here although Bus.tx2 was written and its route is in the table: found() tells of a
    // fault in the route file, not of the file's presence.
    EXPECT_FALSE(city->routeFile.found());
    EXPECT_EQ(city->metresPerPixel, 2.5);
    EXPECT_EQ(city->routeNames.at(44), QStringLiteral("Quay — Hill"));
    EXPECT_EQ(city->name, QStringLiteral("Town"));
    ASSERT_TRUE(city->view);
    EXPECT_EQ(city->view->x, 319);
    EXPECT_EQ(city->view->y, 100);
}

TEST(LoadCity, WhatIsMissingOrRefused) {
    TempConfig temp;
    const auto settings = temp.file("korvane/korvane.ini");

    // Only the routes: no map, and nothing is read.
    const auto routesOnly = temp.file("routes-only");
    temp.write(routesOnly / "Bus.tx2", encodeRouteDatabase(oneRoute(5, 0, 0, 10, 10)));
    auto city = std::make_unique<City>();
    EXPECT_FALSE(holdsCityMap(routesOnly));
    EXPECT_EQ(loadCity(*city, routesOnly, settings).outcome, CityLoadResult::Outcome::noMap);
    EXPECT_EQ(city->planning.routes.routeCount, 0) << "nothing read without the map";
    EXPECT_EQ(loadCity(*city, temp.file("no-such-folder"), settings).outcome,
              CityLoadResult::Outcome::noMap);

    // A map that is no bitmap: refused with the reason, the routes read before it.
    const auto refused = temp.file("refused");
    temp.write(refused / "Bus.tx2", encodeRouteDatabase(oneRoute(5, 0, 0, 10, 10)));
    temp.write(refused / "ff1.dat", "not a bitmap at all");
    city = std::make_unique<City>();
    // True even for a file of plain text: holdsCityMap does not vouch for the bitmap, so a folder
    // that passes it may still be refused by loadCity.
    EXPECT_TRUE(holdsCityMap(refused));
    const CityLoadResult result = loadCity(*city, refused, settings);
    EXPECT_EQ(result.outcome, CityLoadResult::Outcome::mapRefused);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(city->planning.routes.routeCount, 1);

    // A map without routes: the city loads with the empty table and says why.
    const auto noRoutes = temp.file("no-routes");
    ASSERT_TRUE(writeCityFolder(noRoutes, 50, 40, qRgb(1, 2, 3)));
    // A new City matters here: the refused load above left a routeCount of 1 in the old one, the
    // very number expected below, so a leftover could pass for a result.
    city = std::make_unique<City>();
    ASSERT_TRUE(loadCity(*city, noRoutes, settings).ok());
    // The routeCount of 1 below is also what a database with one route gives, so the fault is what
    // tells a missing file from a loaded one.
    EXPECT_EQ(city->routeFile.fault, RouteFileFault::missing);
    EXPECT_EQ(city->planning.routes.routeCount, 1) << "one empty route";
    EXPECT_FALSE(city->metresPerPixel);
    EXPECT_TRUE(city->routeNames.empty());
    EXPECT_EQ(city->name, QString());
    EXPECT_FALSE(city->view);
}

}  // namespace
