// The whole Accra trotro feed (© OpenStreetMap contributors, ODbL), read in place where the
// shared test data is at hand; skipped otherwise.
#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "display/map_image.h"
#include "import/gtfs_feed.h"
#include "import/gtfs_import.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "tests/cli/cli_support.h"
#include "tests/settings/temp_config.h"

using namespace korvane::display;
using namespace korvane::files;
using namespace korvane::gtfs;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

const std::filesystem::path kAccra =
    std::filesystem::path(KORVANE_SHARED_TESTDATA) / "gtfs/accra/GTFS_Accra.zip";

// Skips the tests when the feed is not there: GTEST_SKIP in SetUp keeps the test body from
// running, so the bodies may take the archive's presence for granted.
class GtfsAccra : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::is_regular_file(kAccra)) {
            GTEST_SKIP() << "no " << kAccra;
        }
    }
};

// Checks the import by the bytes it produces: the route database and the map are loaded back with
// the program's own loaders and compared with the records the import reports. Then the same files
// go through the check command, and a trip search runs along each record.
TEST_F(GtfsAccra, TheWholeFeedBecomesARouteDatabaseOnADrawnMap) {
    GtfsImportOptions options;
    options.feed = kAccra;
    options.attribution = "© OpenStreetMap contributors";
    const GtfsImport result = buildGtfsImport(options, {});
    ASSERT_TRUE(result.ok()) << result.status.reason();
    EXPECT_EQ(result.summary.routes, 277);
    EXPECT_EQ(result.summary.records, 554);
    // A number is either taken from the route's name or assigned, so the two counts have to add up
    // to the number of routes.
    EXPECT_EQ(result.summary.numbersFromNames + result.summary.numbersAssigned, 277);

    auto table = std::make_unique<RouteTable>();
    std::istringstream database(result.files.at("Bus.tx2"));
    ASSERT_EQ(loadRouteTable(*table, database), 554);
    MapImage map;
    // The span below looks into this string, which result owns, so it has to stay unchanged while
    // the map loads.
    const std::string& mapBytes = result.files.at("ff1.dat");
    ASSERT_TRUE(loadMapImage(map, std::span(reinterpret_cast<const std::byte*>(mapBytes.data()),
                                            mapBytes.size()))
                    .ok);
    EXPECT_LE(map.width, kDrawnMapMaxSide);
    // The 554 records must leave exactly 277 different numbers: the two records of a route share
    // one, and no two routes do.
    std::set<int> numbers;
    // The r ^ 1 below flips the lowest bit, so record 6 is compared with 7 and 7 with 6.
    for (int r = 0; r < table->routeCount; ++r) {
        SCOPED_TRACE(r);
        const RouteRecord& record = table->records[static_cast<size_t>(r)];
        // The database keeps the order of result.records, so one index serves both.
        const ImportedRecord& imported = result.records[static_cast<size_t>(r)];
        EXPECT_EQ(record.number, imported.number);
        EXPECT_EQ(record.pointCount, static_cast<int>(imported.points.size()));
        EXPECT_GE(record.pointCount, 2);
        for (int k = 0; k < record.pointCount; ++k) {
            EXPECT_EQ(record.x[k], imported.points[static_cast<size_t>(k)].x);
            EXPECT_EQ(record.y[k], imported.points[static_cast<size_t>(k)].y);
            EXPECT_TRUE(record.x[k] >= 0 && record.x[k] < map.width && record.y[k] >= 0 &&
                        record.y[k] < map.height);
        }
        // Every route has both directions: records 2k and 2k + 1 share a number.
        EXPECT_EQ(record.number, table->records[static_cast<size_t>(r ^ 1)].number);
        numbers.insert(record.number);
    }
    EXPECT_EQ(numbers.size(), 277u);
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_TRUE(result.warnings.empty());

    // korvane-cli check finds nothing to say about the database on its map.
    TempConfig config;
    ASSERT_TRUE(writeImportFiles(config.file("accra"), result.files).ok());
    const CliRun check = runInProcess({"--routes", config.file("accra/Bus.tx2").string(), "check",
                                       "--map", config.file("accra/ff1.dat").string()});
    // The comma belongs to the text searched for: without it a count of 5540 would match too.
    EXPECT_NE(check.out.find("\"routeCount\":554,"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("\"findings\":0}"), std::string::npos) << check.out;

    // A trip between two points of one record, riding its way, finds that record's route.
    SearchSettings settings;
    setDefaultSettings(settings);
    auto candidates = std::make_unique<CandidateTable>();
    int found = 0;
    for (int r = 0; r < table->routeCount; ++r) {
        const RouteRecord& record = table->records[static_cast<size_t>(r)];
        // The two points lie about a quarter of the way in from each end: with 10 points they are
        // 2 and 7, with 2 points 0 and 1. As a record has at least two points, from stays below to
        // and the ride goes in the record's direction.
        const int from = record.pointCount / 4;
        const int to = record.pointCount - 1 - record.pointCount / 4;
        searchTrips(*table, settings, *candidates, {record.x[from], record.y[from]},
                    {record.x[to], record.y[to]});
        for (int k = 0; k < candidates->count; ++k) {
            // The break counts a record once however many candidates name it, so found equals
            // routeCount only if each record turned up for its own trip.
            if (candidates->slots[static_cast<size_t>(k)].routeIndex == r) {
                ++found;
                break;
            }
        }
    }
    EXPECT_EQ(found, table->routeCount);
}

TEST_F(GtfsAccra, ATripAlongARouteShowsIt) {
    GtfsImportOptions options;
    options.feed = kAccra;
    // With one route chosen the database holds two records, and the trip below rides record 0 from
    // its first point to its last.
    options.routeIds = {"7421019"};  // short name 2, Osu (37 Station) to 37 Lorry Park
    const GtfsImport result = buildGtfsImport(options, {});
    ASSERT_TRUE(result.ok()) << result.status.reason();
    auto table = std::make_unique<RouteTable>();
    std::istringstream database(result.files.at("Bus.tx2"));
    ASSERT_EQ(loadRouteTable(*table, database), 2);
    const RouteRecord& there = table->records[0];
    EXPECT_EQ(there.number, 2);
    SearchSettings settings;
    setDefaultSettings(settings);
    auto candidates = std::make_unique<CandidateTable>();
    RecordingPresenter presenter;
    const int last = there.pointCount - 1;
    searchTrips(*table, settings, *candidates, {there.x[0], there.y[0]},
                {there.x[last], there.y[last]});
    // Works on the candidates that searchTrips left, so it has to come second; shownCount and the
    // first slot are read only after it.
    rankAndShowTrips(*candidates, settings, presenter);
    ASSERT_GE(candidates->shownCount, 1);
    EXPECT_EQ(candidates->slots[0].routeIndex, 0);
    EXPECT_EQ(candidates->slots[0].routeNumber, 2);
}

TEST_F(GtfsAccra, OntoAGivenMapAShapeStartsOnItsPixel) {
    // Every record starts on its shape (where its trips first call), on a 1000 x 600 web Mercator
    // map of 50 m pixels whose top left corner is at 0.43 W, 5.78 N.
    TempConfig config;
    constexpr double kPi = 3.14159265358979323846;
    // Spherical web Mercator in metres, written out here so that the expected positions do not
    // depend on the importer's own projection. In mercatorY, lat * kPi / 360 is half the latitude
    // in radians.
    auto mercatorX = [](double lon) { return 6378137.0 * lon * kPi / 180; };
    auto mercatorY = [](double lat) {
        return 6378137.0 * std::log(std::tan(kPi / 4 + lat * kPi / 360));
    };
    const double left = mercatorX(-0.43);
    const double top = mercatorY(5.78);
    QImage image(1000, 600, QImage::Format_Indexed8);
    image.setColorCount(256);
    // QImage leaves the pixels of a new image uninitialised.
    image.fill(0);
    const std::filesystem::path mapFile = config.file("accra.bmp");
    ASSERT_TRUE(image.save(QString::fromStdString(mapFile.string()), "BMP"));
    // The lines of a world file are pixel width, two rotation terms, pixel height, then x and y of
    // the centre of the top left pixel. The height is negative because rows run south while y
    // grows north. Whole pixel coordinates thus fall on pixel centres.
    config.write(config.file("accra.wld"),
                 "50\n0\n0\n-50\n" + std::to_string(left) + "\n" + std::to_string(top) + "\n");
    GtfsImportOptions options;
    options.feed = kAccra;
    options.mapFile = mapFile;
    options.worldFile = config.file("accra.wld");
    options.crs = "EPSG:3857";
    const GtfsImport result = buildGtfsImport(options, {});
    ASSERT_TRUE(result.ok()) << result.status.reason();
    ASSERT_EQ(result.records.size(), 554u);

    // The feed is read again here to get at its trips and shapes.
    const Result<GtfsFeed> feed = loadGtfsFeed(kAccra);
    ASSERT_TRUE(feed.ok()) << feed.reason();
    int checked = 0;
    for (const ImportedRecord& record : result.records) {
        if (record.reversed || record.fromStops) {
            continue;
        }
        // The record's direction has one trip in this feed; the record's first point lies on
        // that trip's shape, projected here by hand, within the rounding to whole pixels.
        for (const GtfsTrip& trip : feed->trips) {
            if (trip.route == record.route && trip.direction == record.direction) {
                const auto& shape = feed->shapes[static_cast<size_t>(trip.shape)];
                const double px = record.points.front().x;
                const double py = record.points.front().y;
                // Larger than any distance on the map, so the first segment replaces it; a shape
                // of fewer than two points would leave it and fail the check below.
                double nearest = 1e300;
                for (size_t k = 0; k + 1 < shape.size(); ++k) {
                    const double ax = (mercatorX(shape[k].lon) - left) / 50;
                    // Metres become pixels of 50 m, and y is measured from top downwards, as the
                    // rows count.
                    const double ay = (top - mercatorY(shape[k].lat)) / 50;
                    const double bx = (mercatorX(shape[k + 1].lon) - left) / 50;
                    const double by = (top - mercatorY(shape[k + 1].lat)) / 50;
                    const double length2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
                    // How far along the segment its closest place to the point lies, held to 0..1
                    // so that it stays between the ends. On the segment from (0, 0) to (4, 0) the
                    // point (6, 0) gives 24 / 16 = 1.5, held to 1, a distance of 2. A repeated
                    // shape point has length 0 and takes 0, which avoids a division by zero.
                    const double t =
                        length2 > 0
                            ? std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / length2,
                                         0.0, 1.0)
                            : 0;
                    nearest = std::min(
                        nearest, std::hypot(ax + t * (bx - ax) - px, ay + t * (by - ay) - py));
                }
                // Rounding moves a point by up to half a pixel on each axis, so by at most
                // sqrt(0.5), about 0.707, in all.
                EXPECT_LE(nearest, 0.71) << record.number << " " << record.direction;
                ++checked;
            }
        }
    }
    // Keeps the test from passing with little or nothing compared, should the flags or the trip
    // match leave the records out.
    EXPECT_GT(checked, 500);
}

}  // namespace
