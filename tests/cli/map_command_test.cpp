/*
 * Runs the map command in process and checks its exit code, standard output and standard error.
 * Two bitmaps written by Qt must be described as one line of JSON, while a file that is no bitmap,
 * a missing file or a wrong number of arguments must leave standard output empty and give one line
 * of error.
 */
#include <gtest/gtest.h>
#include <QImage>

#include <string>

#include "cli/command_table.h"
#include "tests/cli/cli_support.h"

using namespace korvane::cli;

namespace {

// A map file as an image editor saves it: Qt writes an Indexed8 image of 256 colours as an
// 8-bit bitmap (bfOffBits 1078) and one of 16 colours as a 4-bit bitmap (bfOffBits 118).
std::string writeMap(const TempConfig& config, const std::string& name, int colours) {
    QImage image(5, 3, QImage::Format_Indexed8);
    image.setColorCount(colours);
    // The product is taken before the remainder, so blue stays within a byte: entry 100 gets 300 -
    // 256 = 44.
    for (int i = 0; i < colours; ++i) {
        image.setColor(i, qRgb(i, 255 - i, 3 * i % 256));
    }
    image.fill(1);
    const std::string file = config.file(name).string();
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns a
    // string.
    EXPECT_TRUE(image.save(QString::fromStdString(file), "BMP"));
    return file;
}

TEST(CliMap, DescribesALoadedMapOrGivesTheReason) {
    TempConfig config;
    const std::string eightBit = writeMap(config, "ff1.dat", 256);
    const std::string fourBit = writeMap(config, "small.dat", 16);
    const std::string notMap = config.file("notes.txt").string();
    config.write(notMap, "these are no pixels\n");
    const std::string missing = config.file("missing.dat").string();

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string errorPart;  // empty: nothing on standard error
    };
    // bfOffBits is the 14-byte file header, the 40-byte info header and 4 bytes per palette entry:
    // 14 + 40 + 4 * 256 = 1078 and 14 + 40 + 4 * 16 = 118.
    const Case cases[] = {
        {"8-bit map",
         {"map", eightBit},
         kExitOk,
         R"({"width":5,"height":3,"bitsPerPixel":8,"compression":0,"bfOffBits":1078,)"
         R"("paletteEntries":256})"
         "\n",
         ""},
        {"4-bit map",
         {"map", fourBit},
         kExitOk,
         R"({"width":5,"height":3,"bitsPerPixel":4,"compression":0,"bfOffBits":118,)"
         R"("paletteEntries":16})"
         "\n",
         ""},
        {"not a bitmap", {"map", notMap}, kExitFailed, "", notMap + ": not a bitmap file"},
        {"missing file", {"map", missing}, kExitFailed, "", missing + ": cannot open the file"},
        {"no file named", {"map"}, kExitBadUsage, "", "map: missing argument"},
        {"two files", {"map", eightBit, fourBit}, kExitBadUsage, "", "map: surplus argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runInProcess(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, c.out);
        if (c.errorPart.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(lineCount(run.err), 1) << run.err;
            // With position 0, rfind can match at the start alone, so 0 means the line begins with
            // this text.
            EXPECT_EQ(run.err.rfind("korvane-cli: " + c.errorPart, 0), 0u) << run.err;
        }
    }
}

}  // namespace
