/*
 * Checks how long route names are taken from the CSV mapping table. routeLongNames parses text
 * already in memory and pairs route numbers with names; readRouteLongNames puts a file in front of
 * it and gives an empty result for a file it will not read. Neither reports an error: bad input
 * only means fewer names or none.
 */
#include "shell/route_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/settings/temp_config.h"

using namespace korvane::shell;

namespace {

constexpr const char* kHeader =
    "number,direction,route_id,route_short_name,route_long_name,points,deviation_px,"
    "deviation_m\n";

TEST(RouteLongNames, ReadsTheImportsMappingTable) {
    struct Case {
        const char* name;
        std::string text;
        RouteNames names;
    };
    const std::string header = kHeader;
    // Columns are found by their header names, not by place. Rows numbered 0, 401 or x are skipped
    // and reading goes on to 9, but the two-field row "3,0" stops it, so 2 is kept and 6 is never
    // reached.
    const Case cases[] = {
        {"both directions of a route, one name",
         header + "7,0,R7,7,West End - East End,5,0.40,6.0\n7,1,R7,7,West End - East End,5,0.4,6\n",
         {{7, QStringLiteral("West End - East End")}}},
        {"quoted, with a comma, a quote and a line break",
         header + "12,0,R12,12,\"Вокзал, \"\"Центр\"\"\n— Завод\",5,0,0\r\n",
         {{12, QStringLiteral("Вокзал, \"Центр\"\n— Завод")}}},
        {"a byte-order mark, columns in another order",
         "\xEF\xBB\xBFroute_long_name,number\nРынок — Парк,3\n",
         {{3, QStringLiteral("Рынок — Парк")}}},
        {"the first row of a number counts",
         header + "4,0,A,4,Первый,5,0,0\n4,1,B,4,Второй,5,0,0\n",
         {{4, QStringLiteral("Первый")}}},
        {"no name, or no route number",
         header + "5,0,R5,5,,5,0,0\n0,0,R0,0,Zero,5,0,0\n401,0,X,401,Past,5,0,0\n"
                  "x,0,R,x,Word,5,0,0\n9,0,R9,9,Ring,5,0,0\n",
         {{9, QStringLiteral("Ring")}}},
        {"a damaged row ends the table",
         header + "2,0,R2,2,Two,5,0,0\n3,0\n6,0,R6,6,Six,5,0,0\n",
         {{2, QStringLiteral("Two")}}},
        {"no name column", "number,direction,route_id\n7,0,R7\n", {}},
        {"not a table", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routeLongNames(c.text), c.names);
    }
}

TEST(ReadRouteLongNames, ReadsOnlyARegularFileOfAtMostAMebibyte) {
    TempConfig folder;
    const auto file = folder.file("routes-mapping.csv");
    EXPECT_TRUE(readRouteLongNames(file).empty()) << "missing";
    const std::string table = std::string(kHeader) + "7,0,R7,7,West End - East End,5,0.40,6.0\n";
    folder.write(file, table);
    // The extra parentheses keep the preprocessor from splitting the braced value at its comma.
    EXPECT_EQ(readRouteLongNames(file), (RouteNames{{7, QStringLiteral("West End - East End")}}));
    // The table alone is readable and 2^20 line breaks push the file past the limit by the table's
    // length. An empty result therefore shows that the whole file was refused, not cut at the
    // limit.
    folder.write(file, table + std::string(size_t{1} << 20, '\n'));
    EXPECT_TRUE(readRouteLongNames(file).empty()) << "too large";
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_TRUE(readRouteLongNames(file).empty()) << "a folder";
    // /dev/zero has no end, so a reader that waited for the end of the file would never return.
    EXPECT_TRUE(readRouteLongNames("/dev/zero").empty()) << "a device";
}

}  // namespace
