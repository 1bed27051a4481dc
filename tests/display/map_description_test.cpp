/*
 * Loads small bitmaps built in memory and compares the JSON that describeMapJson gives for them
 * with the exact expected text, so the order of the members and the lack of spaces count too.
 */
#include "display/map_description.h"

#include <gtest/gtest.h>

#include "tests/display/bmp_fixture.h"

using namespace korvane::display;

namespace {

TEST(DescribeMapJson, GivesTheMembersInContractOrder) {
    struct Case {
        const char* name;
        BmpLayout layout;
        const char* json;
    };
    BmpLayout eightBit;
    eightBit.width = 5;
    eightBit.storedHeight = 3;
    eightBit.palette = testPalette(256);
    eightBit.pixelBytes =
        packRows(std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(5)), 8);
    BmpLayout rle4;
    rle4.width = 4;
    rle4.storedHeight = 2;
    rle4.bitsPerPixel = 4;
    rle4.compression = 2;
    rle4.palette = testPalette(16);
    // A run of four pixels from the nibbles 1 and 2, end of line, the same run again, end of
    // bitmap.
    rle4.pixelBytes = {0x04, 0x12, 0x00, 0x00, 0x04, 0x12, 0x00, 0x01};
    BmpLayout topDown = eightBit;
    // Apart from the sign of the height the file equals the 8-bit one, and so does its JSON: -3 is
    // reported as 3 rows.
    topDown.storedHeight = -3;
    const Case cases[] = {
        {"8 bits", eightBit,
         R"({"width":5,"height":3,"bitsPerPixel":8,"compression":0,"bfOffBits":1078,"paletteEntries":256})"},
        {"4 bits RLE4", rle4,
         R"({"width":4,"height":2,"bitsPerPixel":4,"compression":2,"bfOffBits":118,"paletteEntries":16})"},
        {"top-down rows: the height counts rows", topDown,
         R"({"width":5,"height":3,"bitsPerPixel":8,"compression":0,"bfOffBits":1078,"paletteEntries":256})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapImage map;
        const MapLoadResult result = loadMapImage(map, makeBmp(c.layout));
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(describeMapJson(map), c.json);
    }
}

}  // namespace
