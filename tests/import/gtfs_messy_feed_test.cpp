// The GTFS import on feeds as they come: directions sharing one out-and-back shape, routes that
// cannot be used, more routes than a route database holds, stray stops, a network across the
// 180th meridian, text that would drive a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "import/gtfs_import.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "tests/cli/cli_support.h"
#include "tests/import/gtfs_fixture.h"
#include "tests/settings/temp_config.h"

using namespace korvane::gtfs;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

GtfsImport importFolder(const TempConfig& config, const FeedFixture& feed,
                        GtfsImportOptions options = {}) {
    const std::filesystem::path folder = config.file("feed");
    std::filesystem::remove_all(folder);
    feed.writeFolder(folder);
    options.feed = folder;
    return buildGtfsImport(options, {});
}

// What `korvane-cli check --map` finds in the route database and map of an import: nothing, for
// every import that succeeds.
std::string checkFindings(const TempConfig& config, const GtfsImport& result) {
    const std::filesystem::path city = config.file("checked");
    std::filesystem::create_directories(city);
    config.write(city / "Bus.tx2", result.files.at("Bus.tx2"));
    config.write(city / "ff1.dat", result.files.at("ff1.dat"));
    const CliRun run = runInProcess(
        {"--routes", (city / "Bus.tx2").string(), "check", "--map", (city / "ff1.dat").string()});
    const size_t summary = run.out.rfind("{\"routeCount\"");
    return summary != std::string::npos &&
                   run.out.find("\"findings\":0}", summary) != std::string::npos
               ? ""
               : run.out + run.err;
}

// The record indices a trip query between two map points shows, best first.
std::vector<int> shownRecords(const RouteTable& routes, MapPoint start, MapPoint destination) {
    SearchSettings settings;
    setDefaultSettings(settings);
    auto table = std::make_unique<CandidateTable>();
    RecordingPresenter presenter;
    searchTrips(routes, settings, *table, start, destination);
    rankAndShowTrips(*table, settings, presenter);
    std::vector<int> shown;
    for (int k = 0; k < table->shownCount; ++k) {
        shown.push_back(table->slots[static_cast<size_t>(k)].routeIndex);
    }
    return shown;
}

// The whole pixel a fraction of the way along a record.
MapPoint along(const ImportedRecord& record, double fraction) {
    std::vector<double> lengths{0};
    for (size_t k = 1; k < record.points.size(); ++k) {
        lengths.push_back(lengths.back() + std::hypot(record.points[k].x - record.points[k - 1].x,
                                                      record.points[k].y - record.points[k - 1].y));
    }
    const double at = fraction * lengths.back();
    size_t k = 1;
    while (k + 1 < record.points.size() && lengths[k] < at) {
        ++k;
    }
    const double t = (at - lengths[k - 1]) / std::max(lengths[k] - lengths[k - 1], 1e-9);
    const WholePixel a = record.points[k - 1];
    const WholePixel b = record.points[k];
    return {static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))),
            static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))};
}

// Volunteer-mapped feeds often give a route one shape that goes out and comes back along the
// same streets (shape_pt_sequence 1001... out, 2001... back), used by the trips of both
// directions, each of which calls only on its own half.
struct OutAndBack {
    std::string id;
    std::vector<std::pair<double, double>> street;  // metres east, north: the way out
};

FeedFixture outAndBackFeed(bool withDistances) {
    const std::vector<OutAndBack> routes = {
        {"E", {{0, 0}, {800, 0}, {1600, 40}, {2400, 0}, {3200, 0}}},
        {"N", {{1600, -1600}, {1640, -600}, {1600, 400}, {1600, 1600}}},
        {"D", {{-400, -1200}, {600, -200}, {1400, 600}, {2600, 1400}}},
    };
    FeedFixture feed;
    std::string shapes = "shape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence";
    shapes += withDistances ? ",shape_dist_traveled\n" : "\n";
    std::string stops = "stop_id,stop_name,stop_lat,stop_lon\n";
    std::string times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence";
    times += withDistances ? ",shape_dist_traveled\n" : "\n";
    std::string trips = "route_id,service_id,trip_id,direction_id,shape_id\n";
    std::string routeTable = "route_id,route_short_name,route_long_name,route_type\n";
    for (const OutAndBack& route : routes) {
        routeTable += route.id + "," + route.id + ",Out and back " + route.id + ",3\n";
        // The shape, with its distances in metres.
        std::vector<std::pair<double, double>> loop = route.street;
        loop.insert(loop.end(), route.street.rbegin() + 1, route.street.rend());
        std::vector<double> distance{0};
        for (size_t k = 1; k < loop.size(); ++k) {
            distance.push_back(distance.back() + std::hypot(loop[k].first - loop[k - 1].first,
                                                            loop[k].second - loop[k - 1].second));
        }
        const double half = distance[route.street.size() - 1];
        for (size_t k = 0; k < loop.size(); ++k) {
            const int sequence = k < route.street.size()
                                     ? 1001 + static_cast<int>(k)
                                     : 2001 + static_cast<int>(k - route.street.size());
            shapes += route.id + "-loop," + FeedFixture::lat(loop[k].second) + "," +
                      FeedFixture::lon(loop[k].first) + "," + std::to_string(sequence);
            shapes += withDistances ? "," + std::to_string(distance[k]) + "\n" : "\n";
        }
        // Stops at the street's corners, on its own side for each direction: the way out calls
        // at the first three corners... the last; the way back at the last... the first.
        for (int direction = 0; direction < 2; ++direction) {
            const std::string trip = route.id + "-t" + std::to_string(direction);
            trips += route.id + ",daily," + trip + "," + std::to_string(direction) + "," +
                     route.id + "-loop\n";
            for (size_t k = 0; k < route.street.size(); ++k) {
                const size_t corner = direction == 0 ? k : route.street.size() - 1 - k;
                const auto [east, north] = route.street[corner];
                const double side = direction == 0 ? 8 : -8;
                const std::string stop =
                    route.id + std::to_string(direction) + "-" + std::to_string(corner);
                stops += stop + ",Corner " + stop + "," + FeedFixture::lat(north + side) + "," +
                         FeedFixture::lon(east + side) + "\n";
                times += trip + ",08:00:00,08:00:00," + stop + "," + std::to_string(k + 1);
                if (withDistances) {
                    const double d =
                        direction == 0 ? distance[corner] : 2 * half - distance[corner];
                    times += "," + std::to_string(d);
                }
                times += "\n";
            }
        }
    }
    feed.tables["routes.txt"] = routeTable;
    feed.tables["shapes.txt"] = shapes;
    feed.tables["stops.txt"] = stops;
    feed.tables["trips.txt"] = trips;
    feed.tables["stop_times.txt"] = times;
    return feed;
}

TEST(GtfsMessyFeed, EachDirectionOfAnOutAndBackShapeRidesItsOwnHalf) {
    for (const bool withDistances : {false, true}) {
        SCOPED_TRACE(withDistances ? "by shape_dist_traveled" : "by the stops' order");
        TempConfig config;
        const GtfsImport result = importFolder(config, outAndBackFeed(withDistances));
        ASSERT_TRUE(result.ok()) << result.status.reason();
        ASSERT_EQ(result.records.size(), 6u);
        EXPECT_EQ(checkFindings(config, result), "");
        auto table = std::make_unique<RouteTable>();
        std::istringstream database(result.files.at("Bus.tx2"));
        ASSERT_EQ(loadRouteTable(*table, database), 6);
        for (size_t i = 0; i < result.records.size(); ++i) {
            const ImportedRecord& record = result.records[i];
            SCOPED_TRACE("record " + std::to_string(i));
            // Half a loop: the record ends far from where it starts, at the other terminus.
            const WholePixel front = record.points.front();
            const WholePixel back = record.points.back();
            EXPECT_GT(std::hypot(back.x - front.x, back.y - front.y), 100);
            EXPECT_EQ(record.kind, 0);
            // A passenger riding a stretch of it is offered this very record.
            const std::vector<int> shown =
                shownRecords(*table, along(record, 0.2), along(record, 0.8));
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front(), static_cast<int>(i));
        }
        // The way back starts where the way out ends.
        const WholePixel outEnd = result.records[0].points.back();
        const WholePixel backStart = result.records[1].points.front();
        EXPECT_LE(std::hypot(outEnd.x - backStart.x, outEnd.y - backStart.y), 2);
    }
}

TEST(GtfsMessyFeed, WhatCannotBeUsedIsLeftOutWithItsReason) {
    TempConfig config;
    FeedFixture feed = FeedFixture::twoRoutes();
    feed.addRoute("R50", "50", "Retired");   // no trips at all
    feed.addRoute("R60", "60", "Unmapped");  // trips, but nothing to draw them with
    feed.addTrip("R60", "t60", 0, "", {"nowhere"});
    // A route whose whole line lies within one pixel.
    feed.addStop("P1", "Pole", 500, 500);
    feed.addStop("P2", "Pole too", 500, 500);
    feed.addRoute("R70", "70", "Tiny");
    feed.addTrip("R70", "t70", 0, "", {"P1", "P2"});
    const GtfsImport result = importFolder(config, feed);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    EXPECT_EQ(result.summary.routes, 2);
    EXPECT_EQ(result.summary.records, 4);
    EXPECT_EQ(result.summary.skippedRoutes, 3);
    EXPECT_EQ(checkFindings(config, result), "");
    EXPECT_EQ(result.files.at("skipped.csv"),
              "route_id,route_short_name,reason\n"
              "R50,50,no trips\n"
              "R60,60,no geometry (no shape and fewer than two stops with a position)\n"
              "R70,70,direction 0: its line covers fewer than two whole pixels\n");
    for (const ImportedRecord& record : result.records) {
        EXPECT_GE(record.points.size(), 2u);
    }

    // Nothing usable at all: then, and only then, the import fails, naming every route.
    FeedFixture useless;
    useless.tables["stops.txt"] = feed.tables["stops.txt"];
    useless.addRoute("R50", "50", "Retired");
    useless.addRoute("R70", "70", "Tiny");
    useless.addTrip("R70", "t70", 0, "", {"P1", "P2"});
    const GtfsImport none = importFolder(config, useless);
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.files.empty());
    EXPECT_EQ(none.status.reason(), "nothing to import: all 2 routes were left out");
    ASSERT_EQ(none.skipped.size(), 2u);
    EXPECT_EQ(none.skipped[1].reason, "direction 0: its line covers fewer than two whole pixels");
}

TEST(GtfsMessyFeed, BeyondTheDatabasesLimitsTheRoutesWithMostTripsAreKept) {
    TempConfig config;
    FeedFixture feed;
    feed.addStop("P", "Post Office", 0, 0);
    feed.addStop("Q", "Quarry", 500, 0);
    for (int r = 1; r <= 402; ++r) {
        const std::string id = "r" + std::to_string(r);
        feed.addRoute(id, std::to_string(r), "");
        // r401 and r402 are the busiest: three trips each, the others one.
        for (int t = 0; t < (r > 400 ? 3 : 1); ++t) {
            feed.addTrip(id, "t" + id + "-" + std::to_string(t), 0, "", {"P", "Q"});
        }
    }
    const GtfsImport result = importFolder(config, feed);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    EXPECT_EQ(result.summary.routes, 400);
    EXPECT_EQ(result.summary.routesOverLimits, 2);
    EXPECT_EQ(checkFindings(config, result), "");
    // Of the routes with one trip, the last two by route_id go.
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(result.feed.routes[static_cast<size_t>(result.skipped[0].route)].id, "r399");
    EXPECT_EQ(result.feed.routes[static_cast<size_t>(result.skipped[1].route)].id, "r400");
    EXPECT_NE(result.skipped[0].reason.find("the routes with the most trips are kept, and this "
                                            "one has 1"),
              std::string::npos)
        << result.skipped[0].reason;
    // The kept routes keep their own numbers where they can: 401 and 402 get the two free ones.
    std::vector<int> numbers;
    for (const ImportedRecord& record : result.records) {
        numbers.push_back(record.number);
    }
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 400);
    EXPECT_EQ(result.summary.numbersAssigned, 2);

    // --routes still picks by hand.
    GtfsImportOptions options;
    options.routeIds = {"r3", "r401", "r402"};
    const GtfsImport subset = importFolder(config, feed, options);
    ASSERT_TRUE(subset.ok()) << subset.status.reason();
    EXPECT_EQ(subset.summary.routes, 3);
    EXPECT_TRUE(subset.skipped.empty());
}

TEST(GtfsMessyFeed, StrayStopsAreLeftOutAndDoNotMoveTheMap) {
    TempConfig config;
    FeedFixture feed = FeedFixture::twoRoutes();
    // A stop with its coordinates missing as zeros, and one 300 km out.
    feed.tables["stops.txt"] += "Z,Null Island,0,0\n";
    feed.addStop("F", "Far Away", 300000, 0);
    feed.addTrip("R7", "t7z", 0, "S7E", {"A", "X", "B", "Z", "F"});
    const GtfsImport result = importFolder(config, feed);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    EXPECT_EQ(result.summary.mapWidth, kDrawnMapMinWidth);
    EXPECT_EQ(result.summary.mapHeight, kDrawnMapMinHeight);
    EXPECT_EQ(result.summary.metresPerPixel, kDefaultMetresPerPixel);
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_NE(result.warnings[0].find("stop Z (Null Island) at 0.000000, 0.000000 is at 0, 0; "
                                      "left out"),
              std::string::npos)
        << result.warnings[0];
    EXPECT_NE(result.warnings[1].find("stop F (Far Away)"), std::string::npos);
    EXPECT_NE(result.warnings[1].find("more than 50 km from the middle of the network"),
              std::string::npos)
        << result.warnings[1];
    EXPECT_EQ(result.files.at("places.csv").find("Far Away"), std::string::npos);
}

TEST(GtfsMessyFeed, ANetworkAcrossTheAntimeridianIsDrawnNorthUp) {
    // Two streets in Fiji-like longitudes: one west to east across 180°, one south to north.
    auto lon = [](double degrees) { return std::to_string(degrees); };
    FeedFixture feed;
    feed.tables["stops.txt"] =
        "stop_id,stop_name,stop_lat,stop_lon\n"
        "W,West," +
        std::string("-16.8,") + lon(179.99) + "\n" + "E,East,-16.8," + lon(-179.99) + "\n" +
        "S,South,-16.82," + lon(179.995) + "\n" + "N,North,-16.78," + lon(179.995) + "\n";
    feed.addRoute("A", "1", "West - East");
    feed.addRoute("B", "2", "South - North");
    feed.addTrip("A", "a", 0, "", {"W", "E"});
    feed.addTrip("B", "b", 0, "", {"S", "N"});
    TempConfig config;
    const GtfsImport result = importFolder(config, feed);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(checkFindings(config, result), "");
    const ImportedRecord& eastward = result.records[0];
    const ImportedRecord& northward = result.records[1];
    // About 2.1 km east at 15 m a pixel, and 4.4 km north.
    EXPECT_NEAR(eastward.points.back().x - eastward.points.front().x, 142, 3);
    EXPECT_NEAR(eastward.points.back().y - eastward.points.front().y, 0, 1);
    EXPECT_NEAR(northward.points.back().y - northward.points.front().y, -295, 3);
    EXPECT_LT(result.summary.mapWidth, 1000);
}

TEST(GtfsMessyFeed, TheScaleIsCheckedAndNeverChangedSilently) {
    TempConfig config;
    GtfsImportOptions options;
    options.metresPerPixel = 1e-300;
    const GtfsImport tiny = importFolder(config, FeedFixture::twoRoutes(), options);
    EXPECT_EQ(tiny.status.reason(), "--metres-per-pixel must lie between 0.001 and 10000");

    // A network 80 km across keeps the default scale: the map grows, the scale stays.
    FeedFixture wide = FeedFixture::twoRoutes();
    wide.addStop("W1", "Far West", -40000, 0);
    wide.addStop("W2", "Far East", 40000, 0);
    wide.addRoute("R90", "90", "Long distance");
    wide.addTrip("R90", "t90", 0, "", {"W1", "A", "B", "W2"});
    const GtfsImport kept = importFolder(config, wide);
    ASSERT_TRUE(kept.ok()) << kept.status.reason();
    EXPECT_EQ(kept.summary.metresPerPixel, kDefaultMetresPerPixel);
    EXPECT_NEAR(kept.summary.mapWidth, 80000 / kDefaultMetresPerPixel + 2 * kDrawnMapMargin, 15);
    // At 2 m a pixel it would not fit the map reader: refused with the network's extent.
    options.metresPerPixel = 2;
    const GtfsImport refused = importFolder(config, wide, options);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(
        refused.status.reason().find("the network is 80.1 x 2.0 km: at 2.00 m per pixel its map "
                                     "would be larger than the 16384 pixels a side the map reader "
                                     "takes; give --metres-per-pixel 4.95 or more"),
        std::string::npos)
        << refused.status.reason();
}

TEST(GtfsMessyFeed, PlacesAndTheOpeningViewForTheWindow) {
    TempConfig config;
    FeedFixture feed = FeedFixture::twoRoutes();
    feed.tables["stops.txt"] += "Q,\"Quote \"\"and\"\", comma\"," + FeedFixture::lat(10) + "," +
                                FeedFixture::lon(10) + "\n";
    feed.addTrip("R7", "t7q", 0, "S7E", {"Q", "X", "B"});
    const GtfsImport result = importFolder(config, feed);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    std::istringstream places(result.files.at("places.csv"));
    std::string line;
    std::getline(places, line);
    EXPECT_EQ(line, "name,x,y,kind");
    std::vector<std::string> rows;
    while (std::getline(places, line)) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 6u);
    // Stop X, where both routes call, lies at the crossing of the two records.
    const WholePixel crossing = result.records[2].points[2];
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "Cross Roads," + std::to_string(crossing.x) + "," +
                            std::to_string(crossing.y) + ",stop"),
              rows.end())
        << result.files.at("places.csv");
    EXPECT_NE(result.files.at("places.csv").find("\"Quote \"\"and\"\", comma\","),
              std::string::npos);
    // The window opens on the middle of the stops, weighted by the routes calling there.
    const std::string ini = result.files.at("city.ini");
    EXPECT_EQ(ini.rfind("[city]\nname=Test Trotro\n\n[view]\nx=", 0), 0u) << ini;
    const int x = std::stoi(ini.substr(ini.find("x=") + 2));
    const int y = std::stoi(ini.substr(ini.find("y=") + 2));
    EXPECT_NEAR(x, crossing.x, 30);
    EXPECT_NEAR(y, crossing.y, 30);
}

}  // namespace
