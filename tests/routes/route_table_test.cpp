/*
 * Checks how a route database is read from a stream or a named file, and how it is written back. A
 * record is a run of 16-bit words: number, kind, point count, then an x and a y for each point;
 * reading stops at a number outside 1 to 400. Most tests build the bytes with words(), load them
 * with load() and look at the route count and at the record just after the last route, which shows
 * why reading stopped.
 */
#include "routes/route_table.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "routes/route_writer.h"

#include "tests/routes/route_bytes.h"
#include "tests/support/temp_folder.h"

using namespace korvane::routes;

namespace {

// A route counts only when it was read whole. For words 12 0 1 5 6 7 1 3 1 2 3, route 12 is
// complete and route 7 breaks off in its second point, so the count is 1 and records[1] still
// carries the number 7.
TEST(LoadRouteTable, EndRules) {
    struct Case {
        const char* name;
        std::string bytes;
        int routeCount;
        int nextNumber;  // number of the record right after the last loaded route
    };
    // Past the end a word reads as 65535, which is above 400 and so ends the table like any other
    // number out of range. A single odd byte makes no word either. Records with the same number,
    // such as the two 12s, are kept as separate routes.
    const Case cases[] = {
        {"first word zero", words({0}), 0, 0},
        {"empty file", "", 0, 65535},
        {"400 loads, 401 ends", words({400, 0, 1, 5, 6, 401, 1, 1, 7, 8}), 1, 401},
        {"ends after a record without zero word", words({12, 0, 1, 5, 6}), 1, 65535},
        {"cut short in the points", words({12, 0, 1, 5, 6, 7, 1, 3, 1, 2, 3}), 1, 7},
        {"cut short after the kind", words({12, 0, 1, 5, 6, 7, 1}), 1, 7},
        {"odd byte after a record", words({12, 0, 1, 5, 6}) + "\x07", 1, 65535},
        {"odd byte in the points", words({12, 0, 2, 5, 6, 7}) + "\x08", 0, 12},
        {"12 12 7 all loaded", words({12, 0, 0, 12, 1, 0, 7, 0, 0, 0}), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = load(c.bytes);
        EXPECT_EQ(table->routeCount, c.routeCount);
        EXPECT_EQ(table->records[c.routeCount].number, c.nextNumber);
    }
}

TEST(LoadRouteTable, FieldsOfLoadedAndCutRecords) {
    const auto table = load(words({27, 1, 2, 120, 340, 180, 341, 9, 0, 3, 1, 2}));
    ASSERT_EQ(table->routeCount, 1);
    const RouteRecord& r = table->records[0];
    EXPECT_EQ(r.number, 27);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.pointCount, 2);
    EXPECT_EQ(r.x[0], 120);
    EXPECT_EQ(r.y[0], 340);
    EXPECT_EQ(r.x[1], 180);
    EXPECT_EQ(r.y[1], 341);
    // Slots behind the route's points stay 0.
    EXPECT_EQ(r.x[2], 0);
    // The record cut short keeps what was read, the words read at the end being 65535.
    const RouteRecord& cut = table->records[1];
    EXPECT_EQ(cut.number, 9);
    EXPECT_EQ(cut.kind, 0);
    // The count stays as the file gave it, although only one of the three points could be read.
    EXPECT_EQ(cut.pointCount, 3);
    EXPECT_EQ(cut.x[0], 1);
    EXPECT_EQ(cut.y[0], 2);
    EXPECT_EQ(cut.x[1], 65535);
    EXPECT_EQ(cut.y[2], 65535);
}

// Route 5 has no points and route 6 claims 40, each with x = i and y = 1000 + i, followed by route
// 7 with the point 11,12.
TEST(LoadRouteTable, PointCountZeroAndForty) {
    std::vector<int> w = {5, 0, 0, 6, 1, 40};
    for (int i = 0; i < 40; ++i) {
        w.push_back(i);
        w.push_back(1000 + i);
    }
    w.push_back(7);
    w.push_back(0);
    w.push_back(1);
    w.push_back(11);
    w.push_back(12);
    w.push_back(0);
    std::string bytes;
    for (int v : w) {
        // One word at a time, because words() takes an initializer list and can't be given a
        // vector.
        bytes += words({v});
    }
    const auto table = load(bytes);
    ASSERT_EQ(table->routeCount, 3);
    EXPECT_EQ(table->records[0].pointCount, 0);
    EXPECT_EQ(table->records[0].x[0], 0);
    const RouteRecord& forty = table->records[1];
    // The count is cut to the 30 points a record has room for, and the last one kept is index 29.
    EXPECT_EQ(forty.pointCount, 30);
    EXPECT_EQ(forty.x[29], 29);
    EXPECT_EQ(forty.y[29], 1029);
    // The ten points beyond the record's room were read and dropped: route 7 follows intact.
    EXPECT_EQ(table->records[2].number, 7);
    EXPECT_EQ(table->records[2].x[0], 11);
    EXPECT_EQ(table->records[2].y[0], 12);
}

TEST(LoadRouteTable, EightHundredAndOneRoutes) {
    std::string bytes;
    for (int i = 0; i < 801; ++i) {
        // The numbers wrap after 400 to stay valid, so only the table's room can end the reading:
        // the 801st route has the valid number 1 and is still not loaded.
        bytes += words({1 + i % 400, 0, 1, i, i + 1});
    }
    bytes += words({0});
    const auto table = load(bytes);
    EXPECT_EQ(table->routeCount, 800);
    EXPECT_EQ(table->records[799].number, 1 + 799 % 400);
    EXPECT_EQ(table->records[799].x[0], 799);
}

TEST(LoadRouteTable, MissingFileGivesOneEmptyRoute) {
    // Nothing but a regular file is a database: a folder must not read like a file that ends at
    // once (route count 0, number 65535), a FIFO without a writer must not block, and a device
    // must not be read (/dev/zero would read as an empty table, /dev/urandom as noise).
    const TempFolder temp("korvane-routes");
    const std::filesystem::path& dir = temp.path();
    const std::filesystem::path folder = dir / "folder.tx2";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo((dir / "fifo.tx2").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/urandom", dir / "random.tx2");
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"no such file", "/nonexistent/Bus.tx2"},
        {"a folder", folder},
        {"a FIFO", dir / "fifo.tx2"},
        {"/dev/zero", "/dev/zero"},
        {"a link to /dev/urandom", dir / "random.tx2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_unique<RouteTable>();
        // A number set beforehand shows that a failed load clears the first record instead of
        // leaving what the table held.
        table->records[0].number = 99;
        // The return value is the route count and gives 1 here as well as for a file with one real
        // route, so a caller can't tell a missing file by it; the empty record with number 0 does.
        EXPECT_EQ(loadRouteTable(*table, c.file), 1);
        EXPECT_EQ(table->routeCount, 1);
        EXPECT_EQ(table->records[0].number, 0);
        EXPECT_EQ(table->records[0].pointCount, 0);
        EXPECT_EQ(table->records[1].number, 0);
    }
}

TEST(LoadRouteTable, ReadsANamedFile) {
    const TempFolder temp("korvane-routes");
    const auto file = temp.file("Bus.tx2");
    temp.write(file, words({3, 0, 1, 10, 20, 0}));
    RouteTable table;
    EXPECT_EQ(loadRouteTable(table, file), 1);
    // The count of 1 would also come from a file that could not be read, so the coordinate is what
    // proves that this one was.
    EXPECT_EQ(table.records[0].x[0], 10);
}

TEST(EncodeRouteDatabase, RoundTripsThroughTheReader) {
    // The bytes end with the zero word, which the writer also puts at the end, so encoding must
    // give back exactly these words. They include a repeated number, a coordinate of 65535 and a
    // route without points.
    const auto original =
        load(words({27, 1, 3, 1, 2, 3, 4, 65535, 6, 27, 0, 2, 9, 9, 8, 8, 400, 7, 0, 0}));
    ASSERT_EQ(original->routeCount, 3);
    const std::string bytes = encodeRouteDatabase(*original);
    EXPECT_EQ(bytes, words({27, 1, 3, 1, 2, 3, 4, 65535, 6, 27, 0, 2, 9, 9, 8, 8, 400, 7, 0, 0}));
    const auto again = load(bytes);
    ASSERT_EQ(again->routeCount, 3);
    // One more than the three routes, so that the record holding the closing zero is compared too.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RouteRecord& a = original->records[i];
        const RouteRecord& b = again->records[i];
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.pointCount, b.pointCount);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
}

}  // namespace
