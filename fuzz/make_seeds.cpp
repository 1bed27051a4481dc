// Writes the first corpus of each fuzz target from the tests' own fixtures: small maps of every
// accepted layout, route databases and their text form. make_seeds FOLDER writes FOLDER/map_image,
// FOLDER/route_table and FOLDER/route_text.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "routes/route_text.h"
#include "routes/route_writer.h"
#include "tests/display/bmp_fixture.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::routes;

namespace {

namespace fs = std::filesystem;

// Parent folders are created first because an ofstream does not make them; the target folders
// therefore need not exist beforehand. Truncation lets a second run replace the files of the
// first.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The length is passed explicitly, so zero bytes inside a bitmap are kept instead of ending the
// string.
std::string asString(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Palette indices, one inner vector per row. At 5 x 3 the largest sum is 4 + 2 * 2 = 8, so with 16
// or 256 colours nothing wraps and the rows start at 0, 2 and 4; with 2 colours the 2 * y term
// drops out and every row is 0 1 0 1 0.
std::vector<std::vector<uint8_t>> grid(int width, int height, int colours) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rows[static_cast<size_t>(y)].push_back(static_cast<uint8_t>((x + 2 * y) % colours));
        }
    }
    return rows;
}

void writeMaps(const fs::path& dir) {
    struct Map {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        int colours;
        uint32_t headerSize;
        bool topDown;
    };
    const Map maps[] = {
        {"8bit.bmp", 8, 0, 256, 40, false},     {"4bit.bmp", 4, 0, 16, 40, false},
        {"1bit.bmp", 1, 0, 2, 40, false},       {"8bit-topdown.bmp", 8, 0, 256, 40, true},
        {"8bit-v5.bmp", 8, 0, 256, 124, false}, {"8bit-v4.bmp", 8, 0, 16, 108, false},
    };
    for (const Map& m : maps) {
        BmpLayout layout;
        layout.width = 5;
        // A negative height is how a BMP header says that the top row is stored first. packRows
        // gets the same topDown flag, so header and row order must be changed together.
        layout.storedHeight = m.topDown ? -3 : 3;
        layout.headerSize = m.headerSize;
        layout.bitsPerPixel = m.bits;
        layout.compression = m.compression;
        layout.palette = testPalette(m.colours);
        // In a BMP header 0 stands for the full palette of 2^bits entries. Only a shorter palette
        // is written as a count: 8bit-v4.bmp has 16 colours where 1 << 8 is 256, so it stores 16,
        // while 4bit.bmp has 1 << 4 = 16 and stores 0.
        layout.colorsUsed = m.colours == (1 << m.bits) ? 0 : static_cast<uint32_t>(m.colours);
        layout.pixelBytes = packRows(grid(5, 3, m.colours), m.bits, m.topDown);
        writeFile(dir / m.name, asString(makeBmp(layout)));
    }
    BmpLayout rgb;
    rgb.width = 3;
    rgb.storedHeight = 2;
    rgb.bitsPerPixel = 24;
    rgb.pixelBytes = packRgbRows({{qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)},
                                  {qRgb(9, 8, 7), qRgb(6, 5, 4), qRgb(3, 2, 1)}});
    writeFile(dir / "24bit.bmp", asString(makeBmp(rgb)));
    // Run-length streams with a run, literal pixels, a delta, an end of line and of the bitmap.
    BmpLayout rle8;
    rle8.width = 6;
    rle8.storedHeight = 3;
    rle8.compression = 1;
    rle8.palette = testPalette(256);
    rle8.pixelBytes = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 1, 2, 9, 0, 0, 0, 1};
    writeFile(dir / "rle8.bmp", asString(makeBmp(rle8)));
    // Starting from a copy keeps the 6 x 3 size; compression, depth, palette and stream all have
    // to be replaced to turn it into a 4-bit map.
    BmpLayout rle4 = rle8;
    rle4.compression = 2;
    rle4.bitsPerPixel = 4;
    rle4.palette = testPalette(16);
    // Each pixel byte holds two indices, high half first: 4, 0x12 is the run 1 2 1 2, and 0, 4,
    // 0x34, 0x56 gives the literals 3 4 5 6. After the end of line, the delta 0, 2, 0, 1 moves up
    // one row without moving sideways, so the middle row gets no pixels, and 6, 0x77 fills the
    // last.
    rle4.pixelBytes = {4, 0x12, 0, 4, 0x34, 0x56, 0, 0, 0, 2, 0, 1, 6, 0x77, 0, 1};
    writeFile(dir / "rle4.bmp", asString(makeBmp(rle4)));
}

std::vector<RouteRecord> records(std::initializer_list<RouteShape> shapes) {
    std::vector<RouteRecord> out;
    for (const RouteShape& shape : shapes) {
        out.push_back(makeRecord(shape));
    }
    return out;
}

void writeRoutes(const fs::path& databases, const fs::path& texts) {
    // The lists cover edge cases: a number used twice with its points reversed, a ring that ends
    // where it starts, a route of one point, one with no points, and coordinates at 65535, the
    // largest 16-bit value.
    const std::vector<std::vector<RouteRecord>> tables = {
        records({{27, 0, {{120, 340}, {180, 340}, {180, 410}}},
                 {27, 0, {{180, 410}, {180, 340}, {120, 340}}},
                 {9, 1, {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}}}),
        records({{400, 1, {{5, 5}}}, {12, 0, {}}, {12, 3, {{1, 2}, {3, 4}}}}),
        records({{1, 0, {{0, 0}, {65535, 65535}, {0, 0}, {65535, 65535}}}}),
    };
    int n = 0;
    for (const std::vector<RouteRecord>& table : tables) {
        // Counted up before use, so names start at 1 and table1.tx2, table1-open.tx2 and
        // table1.txt all come from the same list.
        ++n;
        const std::string bytes = encodeRouteDatabase(table);
        writeFile(databases / ("table" + std::to_string(n) + ".tx2"), bytes);
        // The same without the zero word at the end, as a file that simply stops.
        writeFile(databases / ("table" + std::to_string(n) + "-open.tx2"),
                  bytes.substr(0, bytes.size() - 2));
        auto loaded = std::make_unique<RouteTable>();
        for (const RouteRecord& record : table) {
            // routeCount serves as the next free slot and ends as the number of records, which
            // relies on a new table starting at 0.
            loaded->records[static_cast<size_t>(loaded->routeCount++)] = record;
        }
        writeFile(texts / ("table" + std::to_string(n) + ".txt"), exportRouteText(*loaded));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const fs::path out = argv[1];
    writeMaps(out / "map_image");
    writeRoutes(out / "route_table", out / "route_text");
    return 0;
}
