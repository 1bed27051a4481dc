/*
 * Runs the GTFS import on small feeds built by FeedFixture and checks the records, route numbers,
 * summary and output files that come back. A test builds or edits a feed, importFolder writes it
 * to disk and passes the folder to buildGtfsImport, and success is asserted before records or
 * files are read. The output files arrive as byte strings in memory; loadDatabase, loadMap and
 * shownNumbers put those bytes through the program's own readers and trip search, so they are
 * judged by use as well as by content. The georeference test replaces the drawn map with a
 * GivenMap, whose expected pixels are computed separately from the import.
 */
#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/map_image.h"
#include "import/gtfs_import.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "tests/import/gtfs_fixture.h"
#include "tests/settings/temp_config.h"
#include "tests/support/text_lines.h"

using namespace korvane::display;
using namespace korvane::gtfs;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

// Takes the options by value and sets only the feed path in them, so a caller can reuse its own
// options, with their map or scale, for several imports.
GtfsImport importFolder(const TempConfig& config, const FeedFixture& feed,
                        GtfsImportOptions options = {}) {
    const std::filesystem::path folder = config.file("feed");
    // A test may import several feeds through one TempConfig. writeFolder writes just the tables
    // the feed has, so without this a shapes.txt from an earlier feed would still be there for a
    // feed that has none.
    std::filesystem::remove_all(folder);
    feed.writeFolder(folder);
    options.feed = folder;
    return buildGtfsImport(options, {});
}

// Reads the bytes of a Bus.tx2 as a stream. The table is returned without a verdict on the load,
// so a caller that depends on it should check its contents, as the first test does with
// routeCount.
std::unique_ptr<RouteTable> loadDatabase(const std::string& bytes) {
    auto table = std::make_unique<RouteTable>();
    std::istringstream in(bytes);
    loadRouteTable(*table, in);
    return table;
}

bool loadMap(const std::string& bytes, MapImage& map) {
    // Views the string's bytes in place, without a copy, so the string has to stay alive for the
    // whole call.
    return loadMapImage(map,
                        std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()))
        .ok;
}

// The route numbers a trip query between two map points shows, best first.
std::vector<int> shownNumbers(const RouteTable& routes, MapPoint start, MapPoint destination) {
    SearchSettings settings;
    setDefaultSettings(settings);
    auto table = std::make_unique<CandidateTable>();
    RecordingPresenter presenter;
    // The order matters: the search fills the candidate table, ranking then settles its order and
    // shownCount, and only after that do the first shownCount slots hold what the passenger would
    // see. The presenter is needed just to receive the output.
    searchTrips(routes, settings, *table, start, destination);
    rankAndShowTrips(*table, settings, presenter);
    std::vector<int> numbers;
    for (int k = 0; k < table->shownCount; ++k) {
        numbers.push_back(table->slots[static_cast<size_t>(k)].routeNumber);
    }
    return numbers;
}

MapPoint pointOf(const ImportedRecord& record, size_t k) {
    return {record.points[k].x, record.points[k].y};
}

TEST(GtfsImport, TwoRoutesBecomeTwoPairsOfRecordsOnADrawnMap) {
    TempConfig config;
    const GtfsImport result = importFolder(config, FeedFixture::twoRoutes());
    ASSERT_TRUE(result.ok()) << result.status.reason();

    // Both directions of a route, direction 0 first, in two consecutive records.
    ASSERT_EQ(result.records.size(), 4u);
    // Indexed by record, not by route: records 0 and 1 are route 7, records 2 and 3 route 12.
    // Within each pair i % 2 gives the expected direction.
    const int numbers[] = {7, 7, 12, 12};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.records[i].number, numbers[i]);
        EXPECT_EQ(result.records[i].direction, static_cast<int>(i % 2));
        EXPECT_EQ(result.records[i].kind, 0);
        EXPECT_EQ(result.records[i].points.size(), 5u);
        // A point rounded to whole pixels moves at most half a pixel on each axis, so at most
        // sqrt(0.25 + 0.25) = 0.707 pixels in all; the bound lies just above that.
        EXPECT_LT(result.records[i].deviationPixels, 0.71);
    }
    // These counts are per route, not per record: two routes make four records but give 2 here.
    EXPECT_EQ(result.summary.numbersFromNames, 2);
    EXPECT_EQ(result.summary.numbersAssigned, 0);

    // 3 km east at 15 m a pixel: 200 pixels, west to east in direction 0, back in direction 1.
    const ImportedRecord& east = result.records[0];
    EXPECT_NEAR(east.points.back().x - east.points.front().x, 200, 1);
    EXPECT_NEAR(east.points.back().y, east.points.front().y, 1);
    // S7W lists the points of S7E in reverse, so both ends must fall on the very same pixel, with
    // no tolerance.
    EXPECT_EQ(result.records[1].points.front(), east.points.back());
    // Route 12 runs north to south: y grows downwards.
    EXPECT_NEAR(result.records[2].points.back().y - result.records[2].points.front().y, 133, 1);

    // The files, as the program reads them.
    const auto table = loadDatabase(result.files.at("Bus.tx2"));
    // Fatal on failure, because the loop below pairs the table's rows with result.records by
    // index.
    ASSERT_EQ(table->routeCount, 4);
    MapImage map;
    ASSERT_TRUE(loadMap(result.files.at("ff1.dat"), map));
    EXPECT_EQ(map.width, result.summary.mapWidth);
    EXPECT_EQ(map.height, result.summary.mapHeight);
    EXPECT_EQ(map.bitsPerPixel, 8);
    EXPECT_EQ(map.palette.size(), 256u);
    for (int r = 0; r < table->routeCount; ++r) {
        const RouteRecord& record = table->records[static_cast<size_t>(r)];
        EXPECT_EQ(record.number, result.records[static_cast<size_t>(r)].number);
        for (int k = 0; k < record.pointCount; ++k) {
            // Pixels count from 0, so a coordinate equal to the width or height is already off the
            // map.
            EXPECT_TRUE(record.x[k] >= 0 && record.x[k] < map.width && record.y[k] >= 0 &&
                        record.y[k] < map.height);
        }
    }
    // A world file has six lines: x size of a pixel, two rotation terms, y size, then the position
    // of the upper left pixel. The y size is negative because rows run down while northing grows
    // upwards.
    EXPECT_EQ(linesOf(result.files.at("ff1.wld")).size(), 6u);
    EXPECT_EQ(linesOf(result.files.at("ff1.wld"))[0], "15");
    EXPECT_EQ(linesOf(result.files.at("ff1.wld"))[3], "-15");
    EXPECT_NE(result.files.at("ff1.prj").find("Transverse_Mercator"), std::string::npos);
    const std::vector<std::string> mapping = linesOf(result.files.at("routes-mapping.csv"));
    // The header and one line for each of the four records.
    ASSERT_EQ(mapping.size(), 5u);
    EXPECT_EQ(mapping[0],
              "number,direction,route_id,route_short_name,route_long_name,points,deviation_px,"
              "deviation_m");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // two deviation columns after the point count are left open.
    EXPECT_EQ(mapping[1].rfind("7,0,R7,7,West End - East End,5,", 0), 0u) << mapping[1];
    EXPECT_EQ(mapping[4].rfind("12,1,R12,12,North Gate - South Market,5,", 0), 0u);

    // The drawn map with its world file and .prj serves a later import as a map of its own.
    for (const char* name : {"ff1.dat", "ff1.wld", "ff1.prj"}) {
        config.write(config.file(std::string("drawn/") + name), result.files.at(name));
    }
    GtfsImportOptions reuse;
    reuse.mapFile = config.file("drawn/ff1.dat");
    reuse.worldFile = config.file("drawn/ff1.wld");
    // The reference system is an option of type string, so the path of the .prj is passed as text
    // in the place where a code such as EPSG:3857 could stand.
    reuse.crs = config.file("drawn/ff1.prj").string();
    const GtfsImport again = importFolder(config, FeedFixture::twoRoutes(), reuse);
    ASSERT_TRUE(again.ok()) << again.status.reason();
    // Compares the complete set of files, so the map, world file and .prj have to come through the
    // second import unchanged along with the database and the mapping.
    EXPECT_EQ(again.files, result.files);
    EXPECT_NEAR(again.summary.metresPerPixel, 15, 0.01);

    // A trip along route 7 finds it, whichever way the passenger goes.
    EXPECT_EQ(shownNumbers(*table, pointOf(east, 0), pointOf(east, 4)), std::vector<int>{7});
    EXPECT_EQ(shownNumbers(*table, pointOf(east, 4), pointOf(east, 0)), std::vector<int>{7});
}

TEST(GtfsImport, ZipArchivesAndFoldersGiveTheSameFiles) {
    TempConfig config;
    const FeedFixture feed = FeedFixture::twoRoutes();
    const GtfsImport fromFolder = importFolder(config, feed);
    ASSERT_TRUE(fromFolder.ok()) << fromFolder.status.reason();
    // writeZip simply puts inner in front of each table name, so the slash has to be part of it.
    // An empty inner places the tables at the top of the archive.
    for (const std::string inner : {"", "feed-2017/"}) {
        SCOPED_TRACE(inner);
        const std::filesystem::path zip = config.file("feed.zip");
        // Both rounds use the same file name. writeZip opens it with ZIP_TRUNCATE, so the second
        // archive does not keep the top-level tables of the first.
        ASSERT_TRUE(feed.writeZip(zip, inner));
        GtfsImportOptions options;
        options.feed = zip;
        const GtfsImport fromZip = buildGtfsImport(options, {});
        ASSERT_TRUE(fromZip.ok()) << fromZip.status.reason();
        EXPECT_EQ(fromZip.files, fromFolder.files);
    }
}

TEST(GtfsImport, ReadsTheCsvRulesOfFeeds) {
    TempConfig config;
    // The baseline for the comparison below: the same network in plain CSV.
    const GtfsImport plain = importFolder(config, FeedFixture::twoRoutes());
    ASSERT_TRUE(plain.ok()) << plain.status.reason();

    FeedFixture feed = FeedFixture::twoRoutes();
    // A byte-order mark, columns in another order with one nobody reads, quoted fields with a
    // comma, doubled quotes and a line break, and CR LF line ends throughout.
    feed.tables["routes.txt"] =
        "\xEF\xBB\xBFroute_long_name,route_color,route_id,route_short_name\n"
        "\"West End, \"\"Cross\"\" and\nEast End\",FF0000,R7,7\n"
        "North Gate - South Market,,\"R12\",12\n";
    // Changes every line feed, including the one inside the quoted long name. That is why the name
    // is expected back with CR LF in it: a break within quotes is data and is kept as it stands.
    for (auto& [name, text] : feed.tables) {
        std::string crlf;
        for (const char c : text) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        text = crlf;
    }
    const GtfsImport result = importFolder(config, feed);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    // Only the spelling of the tables and a long name differ from the plain feed, so the route
    // database must be the same byte for byte.
    EXPECT_EQ(result.files.at("Bus.tx2"), plain.files.at("Bus.tx2"));
    EXPECT_EQ(result.feed.routes[0].longName, "West End, \"Cross\" and\r\nEast End");
    // The mapping quotes what needs quotes.
    EXPECT_NE(result.files.at("routes-mapping.csv")
                  .find("7,0,R7,7,\"West End, \"\"Cross\"\" and\r\nEast End\",5,"),
              std::string::npos);
}

TEST(GtfsImport, RecordsRunTheWayTheTripsCallAtTheirStops) {
    struct Case {
        const char* name;
        const char* shape0;  // shapes of route 7's two trips ("" for none)
        const char* shape1;
        bool reversed0, reversed1;
        bool fromStops0;
    };
    // Each trip's stops are fixed and just the shape varies. In "drawn backwards" trip t7a calls
    // at A, X, B from west to east, but S7W runs from 3000 m to 0, so its points must be turned
    // round and reversed is expected.
    const Case cases[] = {
        {"own shapes", "S7E", "S7W", false, false, false},
        {"drawn backwards", "S7W", "S7E", true, true, false},
        {"one shape for both", "S7E", "S7E", false, true, false},
        {"no shape: the stops", "", "S7W", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        FeedFixture feed = FeedFixture::twoRoutes();
        // addTrip appends to both tables, so both are cleared first; otherwise the fixture's own
        // trips would remain beside the new ones under the same ids. It writes the header lines
        // again when it finds a table empty.
        feed.tables.erase("trips.txt");
        feed.tables.erase("stop_times.txt");
        feed.addTrip("R7", "t7a", 0, c.shape0, {"A", "X", "B"});
        feed.addTrip("R7", "t7b", 1, c.shape1, {"B", "X", "A"});
        feed.addTrip("R12", "t12a", 0, "S12S", {"C", "X", "D"});
        const GtfsImport result = importFolder(config, feed);
        ASSERT_TRUE(result.ok()) << result.status.reason();
        // Two directions of route 7 and the single direction given here for route 12.
        ASSERT_EQ(result.records.size(), 3u);
        const ImportedRecord& there = result.records[0];
        const ImportedRecord& back = result.records[1];
        EXPECT_EQ(there.reversed, c.reversed0);
        EXPECT_EQ(back.reversed, c.reversed1);
        EXPECT_EQ(there.fromStops, c.fromStops0);
        // A record made from stops has one point for each of A, X and B; the route 7 shapes have
        // five.
        EXPECT_EQ(there.points.size(), c.fromStops0 ? 3u : 5u);
        // Direction 0 runs east, direction 1 west, whatever the shapes said.
        EXPECT_GT(there.points.back().x - there.points.front().x, 190);
        EXPECT_LT(back.points.back().x - back.points.front().x, -190);
        const auto table = loadDatabase(result.files.at("Bus.tx2"));
        // The last index is taken from the record, since the line has three or five points
        // depending on the case.
        EXPECT_EQ(shownNumbers(*table, pointOf(there, 0), pointOf(there, there.points.size() - 1)),
                  std::vector<int>{7});
        // Route 12 has one direction and no ring: kind 0.
        EXPECT_EQ(result.records[2].kind, 0);
    }
}

TEST(GtfsImport, TheShapeMostTripsUseIsTheRecord) {
    // Route 7 eastwards: one trip takes a detour north (3 points), two the plain street (5).
    // Westwards one trip each way: a tie, which the trip listed first decides.
    TempConfig config;
    FeedFixture feed = FeedFixture::twoRoutes();
    feed.addShape("S7D", {{0, 0}, {1500, 900}, {3000, 0}});
    // With the trips of twoRoutes, eastwards S7E now has t7a and t7d against t7c on S7D. Westwards
    // S7W has t7b and S7D has t7e, one each, and t7b stands first in the table.
    feed.addTrip("R7", "t7c", 0, "S7D", {"A", "X", "B"});
    feed.addTrip("R7", "t7d", 0, "S7E", {"A", "X", "B"});
    feed.addTrip("R7", "t7e", 1, "S7D", {"B", "X", "A"});
    const GtfsImport result = importFolder(config, feed);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    ASSERT_EQ(result.records.size(), 4u);
    for (const ImportedRecord& record : result.records) {
        EXPECT_EQ(record.points.size(), 5u) << record.number << " " << record.direction;
    }
    // A second westward trip on the detour makes it the record, turned to run west.
    feed.addTrip("R7", "t7f", 1, "S7D", {"B", "X", "A"});
    // The feed on disk is a snapshot, so each change to the fixture needs a new import. Westwards
    // the count is now two for S7D against one for S7W.
    const GtfsImport detour = importFolder(config, feed);
    ASSERT_TRUE(detour.ok()) << detour.status.reason();
    EXPECT_EQ(detour.records[1].points.size(), 3u);
    EXPECT_TRUE(detour.records[1].reversed);
    // Trips are counted for each direction separately: the extra westward trip leaves the eastward
    // record on the plain street.
    EXPECT_EQ(detour.records[0].points.size(), 5u);
    // Trips without a shape travel their stops: three of them outweigh two on the street.
    for (const char* trip : {"t7h", "t7i", "t7j"}) {
        feed.addTrip("R7", trip, 0, "", {"A", "X", "B"});
    }
    const GtfsImport stops = importFolder(config, feed);
    ASSERT_TRUE(stops.ok()) << stops.status.reason();
    EXPECT_TRUE(stops.records[0].fromStops);
    EXPECT_EQ(stops.records[0].points.size(), 3u);
}

TEST(GtfsImport, AOneWayRingGetsKindOne) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> shape;
        bool bothWays;
        int kind;
    };
    // The ring ends 10 m from its start, less than one pixel at 15 m a pixel; the open line ends
    // 200 m away, about 13 pixels. The third case has the closed shape again, but trips in both
    // directions rule out kind 1.
    const Case cases[] = {
        {"ring", {{0, 0}, {800, 0}, {800, 800}, {0, 800}, {0, 10}}, false, 1},
        {"open line", {{0, 0}, {800, 0}, {800, 800}, {0, 800}, {0, 200}}, false, 0},
        {"ring both ways", {{0, 0}, {800, 0}, {800, 800}, {0, 800}, {0, 10}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        FeedFixture feed;
        feed.addStop("P", "Post Office", 0, 0);
        feed.addStop("Q", "Quarry", 800, 800);
        feed.addRoute("L", "9", "Loop");
        feed.addShape("loop", c.shape);
        feed.addTrip("L", "l1", 0, "loop", {"P", "Q"});
        if (c.bothWays) {
            feed.addTrip("L", "l2", 1, "loop", {"Q", "P"});
        }
        const GtfsImport result = importFolder(config, feed);
        ASSERT_TRUE(result.ok()) << result.status.reason();
        // With trips both ways there are two records; the first one, direction 0, is checked.
        EXPECT_EQ(result.records.front().kind, c.kind);
    }
}

TEST(GtfsImport, NumbersComeFromShortNamesOrTheFreeOnes) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> routes;  // route_id, short name
        std::vector<int> numbers;  // of the routes in the order given
    };
    // In the second case only "1" can be kept. The free numbers from 2 upwards then go to "" (d =
    // 2), "0" (e = 3), "521" (a = 4) and "K2" (c = 5). In the last case A9 comes before A9b and
    // A10, because 9 is less than 10 when digit runs are compared as numbers.
    const Case cases[] = {
        {"whole numbers kept", {{"a", "5"}, {"b", "400"}, {"c", "1"}}, {5, 400, 1}},
        {"above 400 or not a number",
         {{"a", "521"}, {"b", "1"}, {"c", "K2"}, {"d", ""}, {"e", "0"}},
         {4, 1, 5, 2, 3}},  // free numbers by short name: "", "0", "521", "K2"
        {"a short name two routes share",
         {{"x2", "12"}, {"x10", "12"}, {"y", "2"}},
         {1, 3, 2}},  // both 12s take free numbers, in the natural order of their ids
        {"digit runs compare as numbers", {{"a", "A10"}, {"b", "A9"}, {"c", "A9b"}}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        FeedFixture feed;
        feed.addStop("P", "Post Office", 0, 0);
        feed.addStop("Q", "Quarry", 500, 0);
        // One trip in one direction gives one record per route, which the size check below counts
        // on. Without a shape the line comes from the two stops.
        for (const auto& [id, shortName] : c.routes) {
            feed.addRoute(id, shortName, "");
            feed.addTrip(id, "t" + id, 0, "", {"P", "Q"});
        }
        const GtfsImport result = importFolder(config, feed);
        ASSERT_TRUE(result.ok()) << result.status.reason();
        ASSERT_EQ(result.records.size(), c.routes.size());
        for (const ImportedRecord& record : result.records) {
            // Records are matched through their route index, which follows the order of the rows
            // in routes.txt, so the test does not depend on the order in which the records come
            // out.
            EXPECT_EQ(record.number, c.numbers[static_cast<size_t>(record.route)])
                << c.routes[static_cast<size_t>(record.route)].first;
        }
    }
}

TEST(GtfsImport, ASmallerScaleDrawsASmallerMapAndATooLargeOneIsRefused) {
    TempConfig config;
    GtfsImportOptions options;
    options.metresPerPixel = 30;
    const GtfsImport coarse = importFolder(config, FeedFixture::twoRoutes(), options);
    ASSERT_TRUE(coarse.ok()) << coarse.status.reason();
    EXPECT_NEAR(coarse.records[0].points.back().x - coarse.records[0].points.front().x, 100, 1);
    // At 30 m a pixel the network covers only about 100 by 66 pixels, so the map takes its minimum
    // size.
    EXPECT_EQ(coarse.summary.mapWidth, kDrawnMapMinWidth);
    EXPECT_EQ(coarse.summary.mapHeight, kDrawnMapMinHeight);
    options.metresPerPixel = 5;
    const GtfsImport fine = importFolder(config, FeedFixture::twoRoutes(), options);
    ASSERT_TRUE(fine.ok()) << fine.status.reason();
    // 3000 m at 5 m a pixel is 600 steps between the outermost points, which takes 601 columns,
    // plus a margin on each side.
    EXPECT_NEAR(fine.summary.mapWidth, 600 + 2 * kDrawnMapMargin + 1, 1);
    // The fixture's metres are those of a sphere: 2 km north are 1989 m on the ellipsoid.
    EXPECT_NEAR(fine.summary.mapHeight, 398 + kDrawnMapTopMargin + kDrawnMapBottomMargin + 1, 1);
    // The network's northernmost point lies just below the top margin.
    EXPECT_NEAR(fine.records[2].points.front().y, kDrawnMapTopMargin, 1);

    options.metresPerPixel = 0.1;  // 30000 pixels for 3 km
    const GtfsImport tooFine = importFolder(config, FeedFixture::twoRoutes(), options);
    // Looks for part of the message only, so the text before it may vary.
    EXPECT_NE(
        tooFine.status.reason().find("its map would be larger than the 16384 pixels a side the map "
                                     "reader takes; give --metres-per-pixel"),
        std::string::npos)
        << tooFine.status.reason();
}

// A map of the user's own: 800 x 400 pixels of 10 m in web Mercator, the fixture's stop A (the
// first stop of route 7, whose trips here have no shape) at pixel (100, 200).
struct GivenMap {
    std::filesystem::path map, world;
    static constexpr double kPixelMetres = 10;

    // Spherical web Mercator, written out here so that the expected pixels do not rest on the
    // import's own projection. mercatorY needs half the latitude in radians, hence the division by
    // 360 instead of 180.
    static double mercatorX(double lon) { return 6378137.0 * lon * 3.14159265358979323846 / 180; }
    static double mercatorY(double lat) {
        return 6378137.0 *
               std::log(std::tan(3.14159265358979323846 / 4 + lat * 3.14159265358979323846 / 360));
    }

    explicit GivenMap(const TempConfig& config) {
        map = config.file("scan.bmp");
        world = config.file("scan.wld");
        // An indexed image stores palette positions, not colours. The 256 greys are set first, and
        // fill(200) then writes index 200 into every pixel.
        QImage image(800, 400, QImage::Format_Indexed8);
        image.setColorCount(256);
        for (int i = 0; i < 256; ++i) {
            image.setColor(i, qRgb(i, i, i));
        }
        image.fill(200);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(image.save(QString::fromStdString(map.string()), "BMP"));
        // Goes through the fixture's text with its seven decimals, so the origin has the same
        // rounding as the stop in the feed.
        const double x0 = mercatorX(std::stod(FeedFixture::lon(0)));
        const double y0 = mercatorY(std::stod(FeedFixture::lat(0)));
        char text[200];
        // The last two values place the centre of the upper left pixel: 100 pixels of 10 m west
        // and 200 pixels north of stop A. Counting back from there puts the stop at (100, 200).
        std::snprintf(text, sizeof text, "%.3f\n0\n0\n%.3f\n%.3f\n%.3f\n", kPixelMetres,
                      -kPixelMetres, x0 - 100 * kPixelMetres, y0 + 200 * kPixelMetres);
        config.write(world, text);
    }
};

FeedFixture withoutShapes() {
    FeedFixture feed = FeedFixture::twoRoutes();
    // trips.txt still names S7E and the others, but no such shapes exist any more, so the lines
    // have to come from the stops.
    feed.tables.erase("shapes.txt");
    return feed;
}

TEST(GtfsGeoreference, AStopLandsOnItsPixelOfTheGivenMap) {
    TempConfig config;
    const GivenMap given(config);
    GtfsImportOptions options;
    options.mapFile = given.map;
    options.worldFile = given.world;
    options.crs = "EPSG:3857";
    const GtfsImport result = importFolder(config, withoutShapes(), options);
    ASSERT_TRUE(result.ok()) << result.status.reason();
    const ImportedRecord& route7 = result.records[0];
    // The pixel checks below take the first point for stop A and the last for stop B, which is
    // sure only when the line was made from the stops.
    ASSERT_TRUE(route7.fromStops);
    EXPECT_LE(std::abs(route7.points[0].x - 100), 1);
    EXPECT_LE(std::abs(route7.points[0].y - 200), 1);
    // Stop B, 3 km east: web Mercator stretches by 1 / cos(latitude) there.
    const double eastPixels = (GivenMap::mercatorX(std::stod(FeedFixture::lon(3000))) -
                               GivenMap::mercatorX(std::stod(FeedFixture::lon(0)))) /
                              GivenMap::kPixelMetres;
    // At this latitude 3000 m on the ground become about 3014 m on the map, so B lies some 301
    // pixels east of A, not 300.
    EXPECT_LE(std::abs(route7.points.back().x - (100 + eastPixels)), 1);
    EXPECT_LE(std::abs(route7.points.back().y - 200), 1);

    // The map is the user's, copied as it was, with its world file; the reference system is
    // written as WKT, which a later import takes as --crs.
    EXPECT_EQ(result.files.at("ff1.dat"), config.read(given.map));
    EXPECT_EQ(result.files.at("ff1.wld"), config.read(given.world));
    EXPECT_FALSE(result.summary.mapDrawn);
    // The world file's 10 m are map metres; on the ground at 5.6 degrees north they are about 9.95
    // m.
    EXPECT_NEAR(result.summary.metresPerPixel,
                GivenMap::kPixelMetres * std::cos(5.6 / 180 * 3.14159265358979), 0.05);
    const std::filesystem::path prj = config.file("scan.prj");
    config.write(prj, result.files.at("ff1.prj"));
    options.crs = prj.string();
    const GtfsImport again = importFolder(config, withoutShapes(), options);
    ASSERT_TRUE(again.ok()) << again.status.reason();
    EXPECT_EQ(again.files.at("Bus.tx2"), result.files.at("Bus.tx2"));

    // The same system as a PROJ string, which names a projection rather than a system.
    options.crs = "+proj=merc +a=6378137 +b=6378137 +units=m";
    const GtfsImport projString = importFolder(config, withoutShapes(), options);
    ASSERT_TRUE(projString.ok()) << projString.status.reason();
    EXPECT_EQ(projString.files.at("Bus.tx2"), result.files.at("Bus.tx2"));

    // In UTM zone 30 N the same world file puts the network elsewhere: off this map.
    options.crs = "EPSG:32630";
    // In UTM the stops have eastings near 810 km, while the world file starts its columns near -23
    // km, so they land tens of thousands of pixels to the right of the map.
    const GtfsImport utm = importFolder(config, withoutShapes(), options);
    EXPECT_EQ(utm.status.reason(), "nothing to import: all 2 routes were left out");
    // One entry per route, with the reasons of both directions joined in one text. The list is
    // filled even though the import as a whole failed.
    ASSERT_EQ(utm.skipped.size(), 2u);
    EXPECT_EQ(utm.skipped[0].reason,
              "direction 0: its line leaves the 800 x 400 pixel map; direction 1: its line leaves "
              "the 800 x 400 pixel map");
}

}  // namespace
