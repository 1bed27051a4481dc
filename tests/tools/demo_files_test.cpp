// The files the demo city generator writes: the same bytes on every run, maps in exactly the
// bitmap layout the map reader relies on, and a route database that loads and fits the map.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QImage>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "routes/route_table.h"
#include "settings/atomic_file.h"
#include "tests/support/temp_folder.h"
#include "tools/democity/demo_generator.h"
#include "tools/democity/map_palette.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kDemoDir = KORVANE_DEMO_DIR;
const fs::path kSmallMap = KORVANE_SMALL_MAP;

// Runs the generator with these arguments; its exit code, or -1 when it did not run.
int runGenerator(const std::vector<std::string>& args) {
    std::vector<std::string> all = {KORVANE_DEMOCITY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string contents(const fs::path& file) {
    return readWholeFile(file).value_or("<missing>");
}

uint32_t u16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t at) {
    return u16(b, at) | (u16(b, at + 2) << 16);
}

TEST(DemoCityFiles, SameBytesOnEveryRun) {
    TempFolder dir;
    for (const char* run : {"first", "second"}) {
        const fs::path out = dir.path() / run;
        ASSERT_EQ(runGenerator({"--fonts", KORVANE_MAP_FONT_DIR, "--small4",
                                (out / "small4.dat").string(), out.string()}),
                  0);
    }
    for (const char* file : {"ff1.dat", "Bus.tx2", "small4.dat"}) {
        SCOPED_TRACE(file);
        const std::string first = contents(dir.path() / "first" / file);
        ASSERT_NE(first, "<missing>");
        EXPECT_TRUE(first == contents(dir.path() / "second" / file));
    }
    // The files of the build (the ones the program is started on) are those same bytes.
    EXPECT_TRUE(contents(dir.path() / "first" / "ff1.dat") == contents(kDemoDir / "ff1.dat"));
    EXPECT_TRUE(contents(dir.path() / "first" / "Bus.tx2") == contents(kDemoDir / "Bus.tx2"));
    EXPECT_TRUE(contents(dir.path() / "first" / "small4.dat") == contents(kSmallMap));
}

TEST(DemoCityFiles, GeneratorRefusesBadArguments) {
    EXPECT_EQ(runGenerator({}), 1);
    EXPECT_EQ(runGenerator({"--colours", "8"}), 1);
    EXPECT_EQ(runGenerator({"--fonts"}), 1);
    TempFolder dir;
    EXPECT_EQ(runGenerator({"--fonts", (dir.path() / "none").string(), dir.path().string()}), 1);
    EXPECT_FALSE(fs::exists(dir.path() / "ff1.dat"));
}

// Every header field of both maps, and every pixel as an independent decoder (Qt's) reads it.
TEST(DemoCityFiles, MapLayout) {
    struct Case {
        const char* name;
        fs::path file;
        int width;
        int height;
        int bits;
        uint32_t offBits;
        uint32_t colours;
    };
    const Case cases[] = {
        {"ff1.dat", kDemoDir / "ff1.dat", 2400, 1800, 8, 1078, 256},
        {"small4.dat", kSmallMap, kSmallMapWidth, kSmallMapHeight, 4, 118, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string b = contents(c.file);
        const uint32_t rowBytes = (static_cast<uint32_t>(c.width) * c.bits + 31) / 32 * 4;
        ASSERT_EQ(b.size(), c.offBits + rowBytes * c.height);
        EXPECT_EQ(b.substr(0, 2), "BM");                        // bfType
        EXPECT_EQ(u32(b, 2), b.size());                         // bfSize
        EXPECT_EQ(u32(b, 6), 0u);                               // bfReserved1, bfReserved2
        EXPECT_EQ(u32(b, 10), c.offBits);                       // bfOffBits
        EXPECT_EQ(u32(b, 14), 40u);                             // biSize
        EXPECT_EQ(static_cast<int32_t>(u32(b, 18)), c.width);   // biWidth
        EXPECT_EQ(static_cast<int32_t>(u32(b, 22)), c.height);  // biHeight: positive, bottom-up
        EXPECT_EQ(u16(b, 26), 1u);                              // biPlanes
        EXPECT_EQ(u16(b, 28), static_cast<uint32_t>(c.bits));   // biBitCount
        EXPECT_EQ(u32(b, 30), 0u);                              // biCompression: BI_RGB
        EXPECT_EQ(u32(b, 34), rowBytes * c.height);             // biSizeImage
        EXPECT_EQ(u32(b, 46), c.colours);                       // biClrUsed
        EXPECT_EQ(54 + 4 * c.colours, c.offBits);               // the colour table fills the gap

        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(b.data()),
                                       static_cast<int>(b.size()), "BMP"));
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            const size_t row = c.offBits + static_cast<size_t>(c.height - 1 - y) * rowBytes;
            for (int x = 0; x < c.width; ++x) {
                const auto byte = static_cast<unsigned char>(b[row + (c.bits == 8 ? x : x / 2)]);
                const int index = c.bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 15);
                const size_t entry = 54 + 4 * static_cast<size_t>(index);
                const QRgb expected = qRgb(static_cast<unsigned char>(b[entry + 2]),
                                           static_cast<unsigned char>(b[entry + 1]),
                                           static_cast<unsigned char>(b[entry]));
                wrong += image.pixel(x, y) == expected ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

std::unique_ptr<RouteTable> loadDemoRoutes() {
    auto table = std::make_unique<RouteTable>();
    loadRouteTable(*table, kDemoDir / "Bus.tx2");
    return table;
}

TEST(DemoCityFiles, RouteDatabaseFitsTheMap) {
    const std::string bytes = contents(kDemoDir / "Bus.tx2");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));  // the zero word
    const auto table = loadDemoRoutes();
    EXPECT_EQ(table->routeCount, 110);
    EXPECT_EQ(table->records[table->routeCount].number, 0);
    std::set<int> numbers;
    for (int r = 0; r < table->routeCount; ++r) {
        const RouteRecord& record = table->records[r];
        SCOPED_TRACE("record " + std::to_string(r) + ", route " + std::to_string(record.number));
        numbers.insert(record.number);
        EXPECT_GE(record.number, 1);
        EXPECT_LE(record.number, 400);
        EXPECT_GE(record.pointCount, 2);
        EXPECT_LE(record.pointCount, 30);
        for (int k = 0; k < record.pointCount; ++k) {
            // Inside the printed frame, which is inside the map.
            EXPECT_GT(record.x[k], 22);
            EXPECT_GT(record.y[k], 22);
            EXPECT_LT(record.x[k], 2400 - 22);
            EXPECT_LT(record.y[k], 1800 - 22);
        }
    }
    EXPECT_EQ(numbers.size(), 60u);
}

// Where a route turns, the map shows a street: the pixel under every route point reads as the fill
// of a street (white, the yellow of a main road, or the green strip of the boulevard), that is
// its nearest base colour is one of those; an antialiased edge between two fills counts too.
TEST(DemoCityFiles, RoutePointsLieOnStreets) {
    const std::string b = contents(kDemoDir / "ff1.dat");
    ASSERT_EQ(b.size(), 1078u + 2400u * 1800u);
    const std::array<Rgb, 256> palette = fullPalette();
    const std::array<Rgb, 16> base = basePalette();
    PaletteMapper nearestBase(base);
    const auto table = loadDemoRoutes();
    for (int r = 0; r < table->routeCount; ++r) {
        const RouteRecord& record = table->records[r];
        for (int k = 0; k < record.pointCount; ++k) {
            const size_t at = 1078 + static_cast<size_t>(1799 - record.y[k]) * 2400 + record.x[k];
            const Rgb colour = palette[static_cast<unsigned char>(b[at])];
            const Rgb reads = base[nearestBase.nearest(colour)];
            const bool street = reads == mapcolour::kPaper || reads == mapcolour::kAvenue ||
                                reads == mapcolour::kPark;
            EXPECT_TRUE(street) << "route " << record.number << " point " << record.x[k] << ","
                                << record.y[k] << " colour " << int(colour.r) << ","
                                << int(colour.g) << "," << int(colour.b);
        }
    }
}

}  // namespace
