/*
 * Checks that places are read from CSV text and from a file, and that the nearest place to a point
 * is found. Parsed results are tested with ok() before the table behind them is used, and failures
 * are judged by a fragment of their reason. The nearest-place cases fill their table directly, so
 * they do not depend on parsing.
 */
#include "places/place_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

using namespace korvane::places;

namespace {

TEST(ParsePlaces, ReadsTheColumnsByNameAndSkipsRowsThatCannotBeUsed) {
    // The columns stand in another order than the fields of Place, so reading by position would
    // fail here.
    const auto table = parsePlaces(
        "kind,y,name,x\n"
        "stop,20,\"Kaneshie Market, Lorry Park\",10\n"
        "label,-5,ул. Мира,7\n"
        "stop,1,,2\n"              // no name
        "stop,1.5,Circle,2\n"      // not a whole number
        "stop,9999999999,Far,2\n"  // beyond 32 bits
        "stop,3,Tema Station,4\n",
        "places.csv");
    ASSERT_TRUE(table.ok()) << table.reason();
    // Stops the test on a wrong count, since the indexing below is unchecked.
    ASSERT_EQ(table->places.size(), 3u);
    EXPECT_EQ(table->places[0].name, "Kaneshie Market, Lorry Park");
    EXPECT_EQ(table->places[0].x, 10);
    EXPECT_EQ(table->places[0].y, 20);
    EXPECT_EQ(table->places[0].kind, "stop");
    EXPECT_EQ(table->places[1].name, "ул. Мира");
    EXPECT_EQ(table->places[1].y, -5);
    // This row follows the three skipped ones, so a bad row must not end the reading.
    EXPECT_EQ(table->places[2].name, "Tema Station");
    EXPECT_EQ(table->skippedRows, 3);
}

TEST(ParsePlaces, FailsOnAFileThatIsNoPlaceList) {
    struct Case {
        const char* text;
        const char* reasonHas;
    };
    const std::vector<Case> cases = {
        {"", "places.csv"},
        {"name,x\nA,1\n", "no name, x and y"},
        {"name,x,y\nA,1,2,3\n", "places.csv:2"},  // a row with more fields than the header
    };
    for (const Case& c : cases) {
        const auto table = parsePlaces(c.text, "places.csv");
        EXPECT_FALSE(table.ok()) << c.text;
        EXPECT_NE(table.reason().find(c.reasonHas), std::string::npos) << table.reason();
    }
    // Without a kind column every place is read, with no kind.
    const auto kindless = parsePlaces("name,x,y\nA,1,2\n", "places.csv");
    ASSERT_TRUE(kindless.ok());
    EXPECT_EQ(kindless->places.at(0).kind, "");
}

TEST(ReadPlaces, NamesTheFileItCannotRead) {
    TempFolder folder;
    const auto missing = readPlaces(folder.path() / "places.csv");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.reason().find("places.csv"), std::string::npos);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // readPlaces opens the file.
    std::ofstream(folder.path() / "places.csv") << "name,x,y,kind\nCircle,5,6,stop\n";
    const auto read = readPlaces(folder.path() / "places.csv");
    ASSERT_TRUE(read.ok()) << read.reason();
    EXPECT_EQ(read->places.at(0).name, "Circle");
}

TEST(NearestPlace, TakesTheNearestWithinReachAndTheFirstOfEqualOnes) {
    PlaceTable table;
    // B and C lie 10 to either side of A, so (5, 0) is 5 from both A and B, and (-5, 0) is 5 from
    // both A and C.
    table.places = {{"A", 0, 0, "stop"}, {"B", 10, 0, "stop"}, {"C", -10, 0, "stop"}};
    struct Case {
        double x, y, reach;
        const char* expected;  // null: none
    };
    const std::vector<Case> cases = {
        {1, 0, 50, "A"},       {9, 0, 50, "B"},         {5, 0, 50, "A"},  // A and B equally near: A
        {-5, 0, 50, "A"},      {0, 7, 7, "A"},  // exactly at the reach counts
        {0, 7, 6.99, nullptr}, {100, 100, 50, nullptr},
    };
    for (const Case& c : cases) {
        const Place* place = nearestPlace(table, c.x, c.y, c.reach);
        if (c.expected == nullptr) {
            EXPECT_EQ(place, nullptr) << c.x << "," << c.y;
        } else {
            // A null here must end the test before the name is read through it.
            ASSERT_NE(place, nullptr) << c.x << "," << c.y;
            EXPECT_EQ(place->name, c.expected) << c.x << "," << c.y;
        }
    }
    EXPECT_EQ(nearestPlace(PlaceTable{}, 0, 0, 50), nullptr);
}

}  // namespace
