/*
 * Checks loadMapImage, which reads a bitmap from bytes or from a path into a MapImage, and
 * createMapSurfaces, which makes the drawing surfaces from it. Most tests build a file with
 * makeBmp, load it and compare the headers, palette and pixels with the values that went in.
 * Others feed damaged files, things that are not regular files and a process short of memory, and
 * expect a refusal with a one-line reason. The last two use sample files from a shared folder and
 * are skipped when their subfolder is not there.
 */
#include "display/map_image.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "display/map_surfaces.h"
#include "tests/display/bmp_fixture.h"

using namespace korvane::display;

namespace {

using Grid = std::vector<std::vector<uint8_t>>;

// indices[y][x] = (x + 2y) % colours: neighbours differ, so a shifted row or column shows.
Grid indexGrid(int width, int height, int colours) {
    Grid grid(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With at most 256 colours the remainder fits the byte.
            grid[y][x] = static_cast<uint8_t>((x + 2 * y) % colours);
        }
    }
    return grid;
}

// Needs at least one expected row. The two size checks come first because a failed ASSERT leaves
// this helper before the loops index past the expected grid; the calling test itself goes on.
void expectColours(const QImage& image, const std::vector<std::vector<QRgb>>& expected) {
    ASSERT_EQ(image.height(), static_cast<int>(expected.size()));
    ASSERT_EQ(image.width(), static_cast<int>(expected[0].size()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            EXPECT_EQ(image.pixel(x, y), expected[y][x]) << "pixel " << x << "," << y;
        }
    }
}

// Looks the indices up unchecked, so each index in the grid must lie inside the palette.
std::vector<std::vector<QRgb>> coloursOf(const Grid& grid, const std::vector<QRgb>& palette) {
    std::vector<std::vector<QRgb>> colours;
    for (const auto& row : grid) {
        colours.emplace_back();
        for (uint8_t index : row) {
            colours.back().push_back(palette[index]);
        }
    }
    return colours;
}

// The good 8-bit file the damaged ones are made from: 4 x 2 pixels, 256 colours, 1086 bytes.
BmpLayout goodSpec() {
    // The defaults give the 4 x 2 size at 8 bits. Rows of 4 bytes need no padding, so the pixels
    // are the last 8 of the 1086 bytes.
    BmpLayout layout;
    layout.palette = testPalette(256);
    layout.pixelBytes = packRows(indexGrid(4, 2, 256), 8);
    return layout;
}

std::filesystem::path sharedTestData() {
    return std::filesystem::path(KORVANE_SHARED_TESTDATA);
}

TEST(LoadMapImage, ReadsEachAcceptedLayout) {
    struct Case {
        const char* name;
        uint16_t bitsPerPixel;
        uint32_t headerSize;
        bool topDown;
        int colours;
        uint32_t expectedOffBits;
    };
    // The offset is 14 + header size + 4 * colours: 12 colours give 14 + 40 + 48 = 102, and the
    // 108-byte header with 256 colours gives 14 + 108 + 1024 = 1146.
    const Case cases[] = {
        {"8 bits, 256 colours", 8, 40, false, 256, 1078},
        {"4 bits, 16 colours", 4, 40, false, 16, 118},
        {"4 bits, 12 colours used", 4, 40, false, 12, 102},
        {"1 bit, 2 colours", 1, 40, false, 2, 62},
        {"8 bits, rows top-down", 8, 40, true, 256, 1078},
        {"8 bits, 108-byte info header", 8, 108, false, 256, 1146},
        {"8 bits, 124-byte info header", 8, 124, false, 256, 1162},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Grid grid = indexGrid(5, 3, c.colours);  // 5 pixels: every row is padded
        BmpLayout layout;
        layout.width = 5;
        layout.storedHeight = c.topDown ? -3 : 3;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.headerSize = c.headerSize;
        layout.palette = testPalette(c.colours);
        // A full table is written as 0, which in a bitmap stands for all the colours its depth
        // allows. Only the case with 12 of 16 colours writes a real count.
        layout.colorsUsed = c.colours == 1 << c.bitsPerPixel ? 0 : static_cast<uint32_t>(c.colours);
        layout.pixelBytes = packRows(grid, c.bitsPerPixel, c.topDown);
        const std::vector<std::byte> file = makeBmp(layout);

        MapImage map;
        const MapLoadResult result = loadMapImage(map, file);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_TRUE(result.reason.empty());
        EXPECT_EQ(map.width, 5);
        EXPECT_EQ(map.height, 3);
        EXPECT_EQ(map.topDown, c.topDown);
        EXPECT_EQ(map.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(map.compression, 0);
        EXPECT_EQ(map.headerSize, static_cast<int32_t>(c.headerSize));
        EXPECT_EQ(map.bfOffBits, c.expectedOffBits);
        // The map keeps the 14 bytes of the file header exactly as stored.
        EXPECT_EQ(std::memcmp(map.fileHeader.data(), file.data(), 14), 0);
        // The info area is all that lies between the file header and the pixels, so it holds the
        // info header and the colour table: 1078 - 14 = 1064 bytes in the first case.
        ASSERT_EQ(map.infoArea.size(), c.expectedOffBits - 14);
        EXPECT_TRUE(std::equal(map.infoArea.begin(), map.infoArea.end(), file.begin() + 14));
        ASSERT_EQ(map.palette.size(), static_cast<size_t>(c.colours));
        for (size_t i = 0; i < map.palette.size(); ++i) {
            const PaletteEntry& e = map.palette[i];
            // The file stores blue first, so this also shows whether the channels were put in the
            // right order.
            EXPECT_EQ(qRgb(e.red, e.green, e.blue), layout.palette[i]) << "entry " << i;
            EXPECT_EQ(e.flags, 0);
        }
        // The expected grid is top row first in each case, so rows stored either way up must come
        // out the same way.
        expectColours(map.pixels, coloursOf(grid, layout.palette));
    }
}

TEST(LoadMapImage, Reads24BitRowsWithoutColourTable) {
    std::vector<std::vector<QRgb>> colours(3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The three channels follow different formulas, so swapped channels, rows or columns
            // change the colours.
            colours[y].push_back(qRgb(10 * x + 1, 20 * y + 2, 3 * x + 5 * y));
        }
    }
    BmpLayout layout;
    layout.width = 5;
    layout.storedHeight = 3;
    layout.bitsPerPixel = 24;
    layout.pixelBytes = packRgbRows(colours);  // 15 bytes a row, padded to 16
    MapImage map;
    const MapLoadResult result = loadMapImage(map, makeBmp(layout));
    ASSERT_TRUE(result.ok) << result.reason;
    // With no colour table the pixels start right behind the headers, at 14 + 40.
    EXPECT_EQ(map.bfOffBits, 54u);
    EXPECT_TRUE(map.palette.empty());
    expectColours(map.pixels, colours);
}

TEST(LoadMapImage, RunLengthStreamsLeaveSkippedPixelsBlack) {
    // In testPalette red and green add up to 255, so none of its entries is black. A black pixel
    // can thus only be a skipped one, and filling the gaps with entry 0, which is green, would be
    // noticed.
    const QRgb k = qRgb(0, 0, 0);
    struct Case {
        const char* name;
        uint16_t bitsPerPixel;
        uint32_t compression;
        int colours;
        std::vector<uint8_t> stream;             // bottom row first
        std::vector<std::vector<int>> expected;  // [y][x] palette index, -1 skipped (black)
    };
    // RLE8, bottom row: a run of four 1s, end of line; top row: three pixels given one by one
    // (padded to a word), then the end of the bitmap before the fourth.
    const std::vector<uint8_t> runsAndEnd = {0x04, 0x01, 0x00, 0x00, 0x00, 0x03,
                                             0x02, 0x03, 0x01, 0x00, 0x00, 0x01};
    // In the delta case 01 02 sets pixel 0 to index 2, 00 02 02 00 moves two to the right and none
    // up, and 01 03 sets pixel 3. The line then ends and the bitmap with it, so the top row is
    // never written. In the RLE4 case 00 04 announces four single nibbles, 31 23, which already
    // fill a word and need no padding.
    const Case cases[] = {
        {"RLE8 ending early, small colour table",
         8,
         1,
         4,
         runsAndEnd,
         {{2, 3, 1, -1}, {1, 1, 1, 1}}},
        {"RLE8 ending early, full colour table",
         8,
         1,
         256,
         runsAndEnd,
         {{2, 3, 1, -1}, {1, 1, 1, 1}}},
        {"RLE8 delta skipping two pixels and the top row",
         8,
         1,
         256,
         {0x01, 0x02, 0x00, 0x02, 0x02, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01},
         {{-1, -1, -1, -1}, {2, -1, -1, 3}}},
        {"RLE4 runs of nibble pairs and absolute nibbles",
         4,
         2,
         4,
         {0x04, 0x12, 0x00, 0x00, 0x00, 0x04, 0x31, 0x23, 0x00, 0x01},
         {{3, 1, 2, 3}, {1, 2, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.compression = c.compression;
        layout.palette = testPalette(c.colours);
        layout.colorsUsed = static_cast<uint32_t>(c.colours);
        layout.pixelBytes = c.stream;
        MapImage map;
        const MapLoadResult result = loadMapImage(map, makeBmp(layout));
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(map.compression, static_cast<int32_t>(c.compression));
        EXPECT_EQ(map.palette.size(), static_cast<size_t>(c.colours));
        std::vector<std::vector<QRgb>> expected;
        for (const auto& row : c.expected) {
            expected.emplace_back();
            for (int index : row) {
                // The test must not index the palette with -1, so skipped pixels are sorted out
                // first.
                expected.back().push_back(index < 0 ? k : layout.palette[index]);
            }
        }
        expectColours(map.pixels, expected);
    }
}

TEST(LoadMapImage, RefusesDamagedFilesWithOneLineReason) {
    struct Case {
        const char* name;
        std::vector<std::byte> file;
        const char* reason;  // a part of the reason that names the fault
    };
    // Changes the layout before the file is built, so makeBmp still works out the offset and sizes
    // that were not set by hand.
    const auto withSpec = [](auto change) {
        BmpLayout layout = goodSpec();
        change(layout);
        return makeBmp(layout);
    };
    // Changes the finished bytes, so the headers go on describing the undamaged file.
    const auto withBytes = [](auto change) {
        std::vector<std::byte> file = makeBmp(goodSpec());
        change(file);
        return file;
    };
    const Case cases[] = {
        {"no BM signature", withBytes([](auto& f) { f[1] = std::byte{'A'}; }),
         "does not start with \"BM\""},
        {"cut inside the file header", withBytes([](auto& f) { f.resize(12); }),
         "ends inside its headers (12 bytes)"},
        {"OS/2 core header", withSpec([](BmpLayout& s) { s.headerSize = 12; }),
         "info header of 12 bytes is not supported"},
        {"bfOffBits below 54", withSpec([](BmpLayout& s) { s.offBits = 50; }),
         "bfOffBits 50 points into the headers"},
        {"bfOffBits at the end", withSpec([](BmpLayout& s) { s.pixelBytes.clear(); }),
         "bfOffBits 1078 points at or past the end"},
        {"info area over 8000 bytes", withSpec([](BmpLayout& s) {
             s.palette.clear();
             // The colour table is gone, so makeBmp fills the space up to the pixels with zeros.
             // The info area is then 8001 bytes, one over the limit, with pixels still behind it.
             s.offBits = 14 + 8001;
         }),
         "take 8001 bytes, more than 8000"},
        {"257 colour-table entries", withSpec([](BmpLayout& s) { s.palette = testPalette(257); }),
         "257 entries, more than 256"},
        {"negative width", withSpec([](BmpLayout& s) { s.width = -4; }), "width -4 is negative"},
        {"zero height", withSpec([](BmpLayout& s) { s.storedHeight = 0; }), "size of zero"},
        {"too large", withSpec([](BmpLayout& s) {
             // Only 8 pixel bytes are in the file, yet the reason must speak of the size: the size
             // has to be judged before the rows are measured.
             s.width = 20000;
             s.storedHeight = 20000;
         }),
         "20000 x 20000 pixels, more than the program shows"},
        {"two colour planes", withSpec([](BmpLayout& s) { s.planes = 2; }), "2 colour planes"},
        {"16 bits per pixel", withSpec([](BmpLayout& s) { s.bitsPerPixel = 16; }),
         "16 bits per pixel with compression 0 are not supported"},
        {"top-down RLE8", withSpec([](BmpLayout& s) {
             s.compression = 1;
             s.storedHeight = -2;
         }),
         "cannot be stored top-down"},
        {"colour table smaller than the header uses",
         withSpec([](BmpLayout& s) { s.palette = testPalette(16); }),
         "uses 256 colours but the colour table holds 16"},
        {"pixel rows cut short", withBytes([](auto& f) { f.pop_back(); }),
         "pixel rows need 8 bytes, 7 follow"},
        {"compressed size past the end", withSpec([](BmpLayout& s) {
             // The header claims 100 bytes, but only the two of the end-of-bitmap code follow.
             s.compression = 1;
             s.pixelBytes = {0x00, 0x01};
             s.sizeImage = 100;
         }),
         "compressed pixels take 100 bytes, 2 follow"},
        {"RLE8 stream ending inside a run", withSpec([](BmpLayout& s) {
             s.compression = 1;
             // 00 05 announces five single pixels, but the stream ends after two.
             s.pixelBytes = {0x00, 0x05, 0x01, 0x02};
         }),
         "cannot be decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapImage map;
        // A value no case contains; it shows below whether a refused load wrote to the map.
        map.width = 77;
        const MapLoadResult result = loadMapImage(map, c.file);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_EQ(result.reason.find('\n'), std::string::npos);
        EXPECT_EQ(map.width, 77) << "a refused file leaves the map as it was";
    }
}

TEST(LoadMapImage, ReadsTheWholeFileOrNamesWhyNot) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path dir = folder.path().toStdString();
    const std::vector<std::byte> bytes = makeBmp(goodSpec());
    {
        // The block closes the file before it is loaded, since QFile buffers what is written and
        // closing flushes it.
        QFile out(QString::fromStdString((dir / "ff1.dat").string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    MapImage fromFile;
    const MapLoadResult loaded = loadMapImage(fromFile, dir / "ff1.dat");
    ASSERT_TRUE(loaded.ok) << loaded.reason;
    MapImage fromBytes;
    ASSERT_TRUE(loadMapImage(fromBytes, bytes).ok);
    // Loading by path and loading from bytes must agree, which shows that the file was read to its
    // end.
    EXPECT_EQ(fromFile.infoArea, fromBytes.infoArea);
    EXPECT_EQ(fromFile.pixels, fromBytes.pixels);

    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    // Nothing but a regular file is read: a FIFO without a writer would block and a device
    // reports no size and never ends.
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    // The path ends in .dat but leads to a device, so the loader has to judge the target of the
    // link, not the link.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.dat");
    // A file larger than any map is refused for its size before anything of it is read (this
    // one is sparse: it takes no room on the disk).
    std::filesystem::copy_file(dir / "ff1.dat", dir / "huge.dat");
    // One byte over the limit. The file still begins with a good map, so its content gives no
    // earlier ground for a refusal.
    std::filesystem::resize_file(dir / "huge.dat", kMaxMapFileBytes + 1);
    const Case cases[] = {
        {"missing file", dir / "missing.dat"}, {"a folder", dir},
        {"a FIFO", dir / "fifo.dat"},          {"a link to /dev/zero", dir / "zero.dat"},
        {"/dev/urandom", "/dev/urandom"},      {"more bytes than any map", dir / "huge.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapImage map;
        const MapLoadResult result = loadMapImage(map, c.file);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(result.reason.find('\n'), std::string::npos);
    }
    MapImage huge;
    // The loop above accepts any reason; this one has to name the size.
    EXPECT_NE(loadMapImage(huge, dir / "huge.dat").reason.find("more bytes than any map"),
              std::string::npos);
}

// Pixels whose index lies past the colour table (here 2 or 6 colours, and pixels up to 255) are
// black on the surfaces, and drawing them reads nothing outside the table.
TEST(LoadMapImage, PixelsPastTheColourTableAreBlack) {
    struct Case {
        const char* name;
        uint16_t bitsPerPixel;
        uint32_t colorsUsed;
        std::vector<uint8_t> row;  // one row of indices
    };
    // Indices below the colour count take their table entry and the others turn black: with 2
    // colours, the row 0, 1, 2, 255 shows two colours and then two black pixels. No entry of the
    // palette below is black, so the two cannot be confused.
    const Case cases[] = {
        {"8 bits, 2 colours", 8, 2, {0, 1, 2, 255}},
        {"4 bits, 6 colours", 4, 6, {5, 6, 15, 0}},
        {"1 bit, 1 colour", 1, 1, {0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.colorsUsed = c.colorsUsed;
        layout.palette = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(1, 2, 3),
                          qRgb(4, 5, 6),     qRgb(7, 8, 9),     qRgb(10, 11, 12)};
        // Cuts the six colours to the count of the case, so the table in the file really ends
        // there.
        layout.palette.resize(c.colorsUsed);
        layout.pixelBytes = packRows({c.row, c.row}, c.bitsPerPixel);
        MapImage map;
        const MapLoadResult loaded = loadMapImage(map, makeBmp(layout));
        ASSERT_TRUE(loaded.ok) << loaded.reason;
        MapSurfaces surfaces;
        MapViewState view;
        ASSERT_TRUE(createMapSurfaces(surfaces, map, QSize(4, 2), view).ok);
        // Both rows of the map are the same, so checking the top one is enough.
        for (int x = 0; x < 4; ++x) {
            const uint8_t index = c.row[static_cast<size_t>(x)];
            const QRgb expected = index < c.colorsUsed ? layout.palette[index] : qRgb(0, 0, 0);
            EXPECT_EQ(surfaces.clean.pixel(x, 0), expected) << "pixel " << x;
        }
    }
}

// 10000 x 8000 pixels, 8 bits: the size of a large scanned city map.
std::vector<std::byte> largeMapFile() {
    BmpLayout layout;
    layout.width = 10000;
    layout.storedHeight = 8000;
    layout.palette = testPalette(256);
    // 10000 is a multiple of 4, so the rows need no padding and the pixels take exactly 80,000,000
    // bytes.
    layout.pixelBytes.assign(10000u * 8000u, 7);
    return makeBmp(layout);
}

TEST(LoadMapImage, LoadsLargeMap) {
    MapImage map;
    const MapLoadResult result = loadMapImage(map, largeMapFile());
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(map.pixels.size(), QSize(10000, 8000));
    // The last pixel of the last row shows that the load went all the way.
    EXPECT_EQ(map.pixels.pixel(9999, 7999), testPalette(256)[7]);
}

// In a child process: lets the address space grow by only extraBytes, so that the allocations
// for the map fail, runs body and exits with 0 when it refused with the expected reason.
[[noreturn, maybe_unused]] void exitWhetherRefusedForMemory(
    size_t extraBytes, const std::function<MapLoadResult()>& body, const std::string& reasonPart) {
    // The first number in statm is the size of the address space in pages. If it cannot be read,
    // pages stays 0 and the limit is extraBytes alone.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    // Counts 4096 bytes to a page. The limit covers what the process has mapped already plus
    // extraBytes, so whatever body needs must fit into that rest.
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + extraBytes;
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    const MapLoadResult result = body();
    // The death test matches its pattern against stderr, so the reason has to be printed there. It
    // is flushed by hand because _Exit need not flush open streams.
    std::fprintf(stderr, "%s\n", result.reason.c_str());
    std::fflush(stderr);
    // Straight out: the test run's objects (the application among them) are not torn down here.
    std::_Exit(!result.ok && result.reason.find(reasonPart) != std::string::npos ? 0 : 1);
}

// reasonPart is used twice, as plain text in the child and as a regular expression on its output,
// so it must not contain characters with a special meaning there.
[[maybe_unused]] void expectRefusalWhenMemoryRunsOut(size_t extraBytes,
                                                     const std::function<MapLoadResult()>& body,
                                                     const std::string& reasonPart) {
    // In this style the child starts the test program anew instead of going on from a fork, which
    // is the sounder way when other threads may be running. The child therefore runs the test from
    // its beginning up to the EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWhetherRefusedForMemory(extraBytes, body, reasonPart),
                ::testing::ExitedWithCode(0), reasonPart);
}

TEST(LoadMapImage, MapTooLargeForMemoryIsRefusedWithReason) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // Built before the limit is set, so that its 80 MB are not what runs out.
    const std::vector<std::byte> file = largeMapFile();
    // 32 MiB are 33,554,432 bytes, too few for 80,000,000 pixels even at one byte each.
    expectRefusalWhenMemoryRunsOut(
        32u << 20,
        [&file] {
            MapImage map;
            return loadMapImage(map, file);
        },
        "not enough memory for a map of 10000 x 8000 pixels");

    MapImage map;
    // The map is loaded without a limit first, so in the child only the surfaces can fail.
    ASSERT_TRUE(loadMapImage(map, file).ok);
    // Two surfaces take at least 160,000,000 bytes at one byte a pixel; 100 MiB are 104,857,600.
    expectRefusalWhenMemoryRunsOut(
        100u << 20,
        [&map] {
            MapSurfaces surfaces;
            MapViewState view;
            return createMapSurfaces(surfaces, map, QSize(800, 600), view);
        },
        "not enough memory for the two map surfaces of 10000 x 8000 pixels");
#endif
}

// Gives the raw bytes, or an empty vector if the file cannot be opened, which the caller's size
// check then reports.
std::vector<std::byte> readFile(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = in.readAll();
    const auto* begin = reinterpret_cast<const std::byte*>(data.constData());
    return std::vector<std::byte>(begin, begin + data.size());
}

// Every file of the BMP test suite either loads or is refused with a reason; none crashes or
// reads outside its bytes (the sanitizer build runs this too). The palettised layouts a map has
// must load, and those that encode the same picture must give the same pixels.
TEST(LoadMapImage, BmpSuiteFilesLoadOrAreRefused) {
    const std::filesystem::path suite = sharedTestData() / "bmpsuite";
    if (!std::filesystem::exists(suite)) {
        GTEST_SKIP() << "no BMP suite beside the project";
    }
    int loadedCount = 0;
    int refusedCount = 0;
    QDirIterator files(QString::fromStdString(suite.string()), {QStringLiteral("*.bmp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const std::string name = files.next().toStdString();
        SCOPED_TRACE(name);
        MapImage map;
        const MapLoadResult result = loadMapImage(map, std::filesystem::path(name));
        if (!result.ok) {
            ++refusedCount;
            EXPECT_FALSE(result.reason.empty());
            EXPECT_EQ(result.reason.find('\n'), std::string::npos);
            continue;
        }
        ++loadedCount;
        EXPECT_TRUE(result.reason.empty());
        EXPECT_EQ(map.pixels.size(), QSize(map.width, map.height));
        EXPECT_LE(map.palette.size(), 256u);
        MapSurfaces surfaces;
        MapViewState view;
        ASSERT_TRUE(createMapSurfaces(surfaces, map, QSize(50, 40), view).ok);
        // A new working surface must start out equal to the clean one.
        EXPECT_EQ(surfaces.working, surfaces.clean);
    }
    // Both counts must be above zero: a loader that refuses everything, or accepts everything,
    // would pass the loop.
    EXPECT_GT(loadedCount, 0);
    EXPECT_GT(refusedCount, 0);

    // Brings each picture to RGB32, so that two files compare by their colours and not by how
    // their pixels or palettes are stored. The checks use EXPECT because ASSERT cannot stand in a
    // function that returns a value.
    const auto load = [&suite](const char* file) {
        MapImage map;
        const MapLoadResult result = loadMapImage(map, suite / file);
        EXPECT_TRUE(result.ok) << file << ": " << result.reason;
        return map.pixels.convertToFormat(QImage::Format_RGB32);
    };
    const QImage pal8 = load("g/pal8.bmp");
    // The same picture stored with rows top-down, with larger info headers or run-length coded.
    for (const char* same : {"g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp", "g/pal8rle.bmp",
                             "q/pal8os2v2-40sz.bmp"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(load(same), pal8);
    }
    EXPECT_EQ(load("g/pal4rle.bmp"), load("g/pal4.bmp"));
    for (const char* good :
         {"g/pal1.bmp", "g/pal1bg.bmp", "g/pal1wb.bmp", "g/pal4gs.bmp", "g/pal8-0.bmp",
          "g/pal8gs.bmp", "g/pal8nonsquare.bmp", "g/pal8w124.bmp", "g/pal8w125.bmp",
          "g/pal8w126.bmp", "g/rgb24.bmp", "g/rgb24pal.bmp"}) {
        SCOPED_TRACE(good);
        EXPECT_FALSE(load(good).isNull());
    }
}

// The real cities' maps are 3001 pixels wide: 3 bytes of padding end every row.
TEST(LoadMapImage, RealCityMapsLoadWithPaddedRows) {
    const std::filesystem::path cities = sharedTestData() / "realcity";
    if (!std::filesystem::exists(cities)) {
        GTEST_SKIP() << "no real-city maps beside the project";
    }
    int mapCount = 0;
    for (const auto& city : std::filesystem::directory_iterator(cities)) {
        const std::filesystem::path file = city.path() / "ff1.dat";
        // An entry of the folder without a map is passed over; mapCount below makes sure that at
        // least one was tested.
        if (!std::filesystem::exists(file)) {
            continue;
        }
        SCOPED_TRACE(file.string());
        ++mapCount;
        // Read separately from the loader's path overload, so the expected colours can be worked
        // out from the raw bytes.
        const std::vector<std::byte> bytes = readFile(file);
        MapImage map;
        const MapLoadResult result = loadMapImage(map, bytes);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(map.width, 3001);
        EXPECT_EQ(map.bitsPerPixel, 8);
        EXPECT_EQ(map.bfOffBits, 1078u);
        ASSERT_EQ(map.palette.size(), 256u);
        // 3001 bytes of pixels and 3 of padding. Reading rows without the padding would shift each
        // one by 3 more pixels than the one before.
        const size_t stride = 3004;
        // The file must end with its last row; this also keeps the lookups below inside the bytes.
        ASSERT_EQ(bytes.size(), 1078 + stride * static_cast<size_t>(map.height));
        // Samples the first and last rows and columns, where a wrong stride or a flipped picture
        // shows, and some in the middle.
        for (int y : {0, 1, map.height / 2, map.height - 1}) {
            for (int x : {0, 1, 1500, 2999, 3000}) {
                // Rows are stored bottom first, so the image's last row is stored row 0 and starts
                // at byte 1078.
                const size_t row = static_cast<size_t>(map.height - 1 - y);
                const auto index = std::to_integer<uint8_t>(bytes[1078 + row * stride + x]);
                const PaletteEntry& e = map.palette[index];
                EXPECT_EQ(map.pixels.pixel(x, y), qRgb(e.red, e.green, e.blue))
                    << "pixel " << x << "," << y;
            }
        }
    }
    EXPECT_GT(mapCount, 0);
}

}  // namespace
