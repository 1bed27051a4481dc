/*
 * Checks the text form of a route table: exporting it, importing it with its list of errors,
 * importing from file to file, and the whole way round through the binary database. A text line
 * holds a number, a kind and any points as x,y; an import gives either all its records or only
 * errors, each with its line number. Records and errors are compared as strings made by the
 * describe helpers, so a failure shows both sides in full.
 */
#include "routes/route_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "routes/route_writer.h"

#include "tests/routes/route_bytes.h"
#include "tests/support/temp_folder.h"

using namespace korvane::files;
using namespace korvane::routes;

namespace {

namespace fs = std::filesystem;

// Appends each point at pointCount, counting on a new RouteRecord to start at 0. There is no check
// against the record's room, so a caller must not pass more points than it holds.
RouteRecord route(int number, int kind, std::initializer_list<std::pair<int, int>> points) {
    RouteRecord r;
    r.number = number;
    r.kind = kind;
    for (const auto& [x, y] : points) {
        r.x[r.pointCount] = x;
        r.y[r.pointCount] = y;
        ++r.pointCount;
    }
    return r;
}

std::string describe(const RouteRecord& r) {
    std::string out = std::to_string(r.number) + "/" + std::to_string(r.kind) + "/" +
                      std::to_string(r.pointCount) + ":";
    // Goes through every slot and not just the first pointCount, so stale values behind a route's
    // last point also make two records differ.
    for (size_t k = 0; k < r.x.size(); ++k) {
        out += " " + std::to_string(r.x[k]) + "," + std::to_string(r.y[k]);
    }
    return out;
}

// Gives one "line: message" entry per error, each closed by a newline, which is the form of the
// expected texts in the Refusals test.
std::string describe(const std::vector<RouteTextError>& errors) {
    std::string out;
    for (const RouteTextError& e : errors) {
        out += std::to_string(e.line) + ": " + e.message + "\n";
    }
    return out;
}

TEST(ExportRouteText, OneLineEachWithCommentOnTop) {
    auto table = std::make_unique<RouteTable>();
    table->records[0] = route(27, 0, {{120, 340}, {180, 340}});
    table->records[1] = route(27, 0, {{180, 340}, {120, 340}});
    table->records[2] = route(5, 1, {});
    table->records[3] = route(9, 0, {{1, 2}});  // not loaded: after the route count
    table->routeCount = 3;
    const std::string text = exportRouteText(*table);
    const size_t firstLine = text.find('\n');
    ASSERT_NE(firstLine, std::string::npos);
    // Of the comment line only its mark and the naming of the columns are fixed; the rest of its
    // wording may change without breaking the test.
    EXPECT_EQ(text.substr(0, 2), "# ");
    EXPECT_NE(text.substr(0, firstLine).find("number kind x,y"), std::string::npos);
    // Routes keep the table's order, and both routes numbered 27 are written. The one without
    // points ends right after its kind, with no trailing space.
    EXPECT_EQ(text.substr(firstLine + 1), "27 0 120,340 180,340\n27 0 180,340 120,340\n5 1\n");
}

// A missing database gives the planning one empty stand-in route; it is no route to export.
TEST(ExportRouteText, NoStandInRouteOfAMissingFile) {
    auto table = std::make_unique<RouteTable>();
    loadRouteTable(*table, fs::path("/nonexistent/Bus.tx2"));
    ASSERT_EQ(table->routeCount, 1);
    const std::string text = exportRouteText(*table);
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // the comment line alone
}

TEST(ImportRouteText, AcceptedForms) {
    // Covers blank and comment lines, indentation, tabs and runs of blanks between fields, a
    // carriage return before the newline, leading zeros (007 is route 7), the largest kind and
    // coordinates, and a last line without a newline.
    const std::string text =
        "# routes of the test town\n"
        "\n"
        "27 0 120,340 180,340\r\n"
        "  27\t0   180,340\t120,340  \n"
        "   # an indented comment\n"
        "400 65535 0,0 65535,65535\n"
        "007 1\n"
        "12 0 5,6";  // no newline at the end
    const RouteTextImport result = importRouteText(text);
    ASSERT_TRUE(result.ok()) << describe(result.errors);
    const RouteRecord expected[] = {
        route(27, 0, {{120, 340}, {180, 340}}), route(27, 0, {{180, 340}, {120, 340}}),
        route(400, 65535, {{0, 0}, {65535, 65535}}), route(7, 1, {}), route(12, 0, {{5, 6}})};
    // Has to hold before the loop, which indexes the imported records by the expected ones.
    ASSERT_EQ(result.records.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(describe(result.records[k]), describe(expected[k]));
    }
}

// Every point brings its own leading blank, so the result can follow "27 0" directly:
// manyPoints(2) gives " 0,0 1,1".
std::string manyPoints(int count) {
    std::string out;
    for (int k = 0; k < count; ++k) {
        out += " " + std::to_string(k) + "," + std::to_string(k);
    }
    return out;
}

// One case for each kind of fault; a text with faults on several lines lists them all.
TEST(ImportRouteText, Refusals) {
    struct Case {
        const char* name;
        std::string text;
        // Without a map size, coordinates are held only to 0 to 65535; with one, each point must
        // also lie on the map.
        std::optional<MapSize> map;
        std::string errors;  // line: message, one a line
    };
    std::string eightHundredAndOne = "# header\n";
    for (int k = 0; k < 801; ++k) {
        eightHundredAndOne += "5 0 1,1\n";
    }
    // Lines and points are both counted from 1, and comment and blank lines count as lines. On a
    // map of 100 x 80 the last pixel is 99,79, so x = 100 and y = 80 are both refused, each with
    // its own error. A coordinate with too many digits for any integer type must be reported as
    // out of range and not as malformed. In the last case a bad kind doesn't stop the line: its
    // point is checked as well.
    const Case cases[] = {
        {"number 0", "0 0 1,1\n", {}, "1: route number 0 is outside 1 to 400\n"},
        {"number 401", "5 0\n401 0 1,1\n", {}, "2: route number 401 is outside 1 to 400\n"},
        {"number not a number", "12a 0\n", {}, "1: '12a' is not a route number\n"},
        {"signed number", "+12 0\n", {}, "1: '+12' is not a route number\n"},
        {"no kind", "27\n", {}, "1: no kind after the route number\n"},
        {"kind 65536", "27 65536\n", {}, "1: kind 65536 is outside 0 to 65535\n"},
        {"kind not a number", "27 ring\n", {}, "1: 'ring' is not a kind\n"},
        {"31 points", "27 0" + manyPoints(31) + "\n", {}, "1: 31 points; a route has at most 30\n"},
        {"coordinate 65536",
         "27 0 1,65536\n",
         {},
         "1: point 1 '1,65536' has a coordinate outside 0 to 65535\n"},
        {"huge coordinate",
         "27 0 99999999999999999999999,1\n",
         {},
         "1: point 1 '99999999999999999999999,1' has a coordinate outside 0 to 65535\n"},
        {"point without comma", "27 0 1,1 12\n", {}, "1: point 2 '12' is not x,y\n"},
        {"point with empty half", "27 0 3,\n", {}, "1: point 1 '3,' is not x,y\n"},
        {"point with two commas", "27 0 1,2,3\n", {}, "1: point 1 '1,2,3' is not x,y\n"},
        {"outside the map", "27 0 99,79 100,5 5,80\n", MapSize{100, 80},
         "1: point 2 '100,5' lies outside the map of 100 x 80 pixels\n"
         "1: point 3 '5,80' lies outside the map of 100 x 80 pixels\n"},
        {"801 routes",
         eightHundredAndOne,
         {},
         "802: more than 800 routes; the reader loads no more than 800\n"},
        {"every fault listed",
         "# header\n27 0 1,1\n0 0\n\n27 x 1;1\n",
         {},
         "3: route number 0 is outside 1 to 400\n"
         "5: 'x' is not a kind\n"
         "5: point 1 '1;1' is not x,y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RouteTextImport result = importRouteText(c.text, c.map);
        EXPECT_FALSE(result.ok());
        // One fault anywhere empties the result, even when other lines are good, so a caller can't
        // take half a file by mistake.
        EXPECT_TRUE(result.records.empty());
        EXPECT_EQ(describe(result.errors), c.errors);
    }
}

TEST(ImportRouteFile, WritesOnlyAWholeGoodFile) {
    TempFolder dir;
    const fs::path text = dir.file("routes.txt");
    const fs::path out = dir.file("Bus.tx2");
    // Known contents in the target let the test see whether a refused import touched it.
    atomicWriteFile(out, "old contents");

    // The first line is good and the second has a number out of range; the good one must not reach
    // the target.
    atomicWriteFile(text, "27 0 1,1 2,2\n401 0\n");
    RouteFileImport bad = importRouteFile(text, out);
    EXPECT_FALSE(bad.ok());
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0].line, 2);
    EXPECT_EQ(readWholeFile(out).value_or(""), "old contents");

    atomicWriteFile(text, "27 0 1,1 2,2\n");
    // The target's folder doesn't exist yet. The point 2,2 lies outside a map of 2 x 2, whose last
    // pixel is 1,1, so the import is refused and no file may appear.
    const fs::path fresh = dir.file("new/Bus.tx2");
    EXPECT_FALSE(importRouteFile(text, fresh, MapSize{2, 2}).ok());
    EXPECT_FALSE(fs::exists(fresh));

    // The same text passes without a map size, and this time the old contents are replaced.
    RouteFileImport good = importRouteFile(text, out);
    EXPECT_TRUE(good.ok()) << good.failure << describe(good.errors);
    EXPECT_EQ(readWholeFile(out).value_or(""), words({27, 0, 2, 1, 1, 2, 2, 0}));
    // No temporary file is left beside it.
    EXPECT_EQ(dir.names().size(), 2u);

    // A text that can't be read is reported in failure, not as an error with a line number, since
    // there is no line to name.
    RouteFileImport missing = importRouteFile(dir.file("none.txt"), out);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.failure.find("cannot read"), std::string::npos);
}

// Export, then import and write: the new file loads to the same table, for any file the reader
// takes. The record after the last route is not carried over: the written file ends with the zero
// word, so that record reads as number 0 whatever the original held there.
TEST(RouteTextRoundTrip, LoadsToTheSameTable) {
    std::string full;
    for (int k = 0; k < 801; ++k) {
        // 801 routes with valid numbers, kinds 0 to 2 and two points each, one route more than the
        // table takes.
        full += words({1 + k % 400, k % 3, 2, k, k + 1, k + 2, k + 3});
    }
    // The largest route that fits, with y running down from 65535 so that the upper end of the
    // coordinates makes the trip too.
    std::string thirtyPoints = words({30, 1, 30});
    for (int k = 0; k < 30; ++k) {
        thirtyPoints += words({k * 7, 65535 - k});
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool writtenByWriter;  // then the round trip gives the same bytes
    };
    // The cases marked false lose something on loading or lack the closing zero word, so their
    // routes must come back the same but their bytes can't: the 40 points are written as 30, and a
    // final 401 is replaced by 0.
    const Case cases[] = {
        {"written by the writer",
         encodeRouteDatabase(std::vector<RouteRecord>{
             route(27, 0, {{120, 340}, {180, 340}}), route(27, 0, {{180, 340}, {120, 340}}),
             route(5, 1, {}), route(400, 65535, {{65535, 0}})}),
         true},
        {"thirty points", thirtyPoints + words({0}), true},
        {"empty table", words({0}), true},
        {"no zero word", words({12, 0, 1, 5, 6}), false},
        {"cut-short trailing record", words({12, 0, 1, 5, 6, 7, 1, 3, 1, 2, 3}), false},
        {"pointCount 40", [] {
             std::string b = words({9, 0, 40});
             for (int k = 0; k < 40; ++k) {
                 b += words({k, 2 * k});
             }
             return b + words({10, 0, 1, 7, 7, 0});
         }(),
         false},
        {"ends at 401", words({12, 0, 1, 5, 6, 401, 0, 0}), false},
        {"odd byte at the end", words({12, 0, 1, 5, 6}) + "\x07", false},
        {"801 routes", full, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto original = load(c.bytes);
        // The path is bytes, table, text, records, bytes and table again. The import gets no map
        // size, so any coordinate that fits a word is accepted.
        const RouteTextImport imported = importRouteText(exportRouteText(*original));
        ASSERT_TRUE(imported.ok()) << describe(imported.errors);
        const std::string written = encodeRouteDatabase(imported.records);
        const auto copy = load(written);
        ASSERT_EQ(copy->routeCount, original->routeCount);
        for (int r = 0; r < original->routeCount; ++r) {
            ASSERT_EQ(describe(copy->records[r]), describe(original->records[r])) << "record " << r;
        }
        // A full table is left out: the check is made only where a record follows the last route
        // within the first kMaxRoutes.
        if (original->routeCount < kMaxRoutes) {
            EXPECT_EQ(copy->records[copy->routeCount].number, 0);
        }
        if (c.writtenByWriter) {
            // Compared inside EXPECT_TRUE, so a failure doesn't print the binary contents of both
            // strings.
            EXPECT_TRUE(written == c.bytes);
        }
    }
}

}  // namespace
