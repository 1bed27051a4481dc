/*
 * Checks how the ground size of a map pixel, in metres, is read from the six lines of a world
 * file. The first test feeds text straight to worldFileScale and covers number format, rotation
 * and accepted sizes; the second goes through readWorldFileScale and real paths, where the kind
 * and size of the file matter. In both, std::nullopt is the answer for input that gives no usable
 * scale.
 */
#include "shell/world_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/settings/temp_config.h"

using namespace korvane::shell;

namespace {

TEST(WorldFileScale, TakesSquarePixelsInMetresOnly) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<double> metres;
    };
    const Case cases[] = {
        {"north-up, 2.5 m a pixel", "2.5\n0\n0\n-2.5\n500000.0\n6200000.0\n", 2.5},
        {"blanks, CR LF and a trailing blank line", " 2.5 \r\n0\r\n0\r\n-2.5\r\n1\r\n2\r\n\r\n",
         2.5},
        {"rotated by 90 degrees", "0\n2\n2\n0\n0\n0\n", 2.0},
        {"signs and exponents", "+1.0e0\n0\n0\n-1E0\n0\n0\n", 1.0},
        {"pixels 1 % apart, averaged", "1.0\n0\n0\n-1.01\n0\n0\n", 1.005},
        {"pixels more than 1 % apart", "1.0\n0\n0\n-1.02\n0\n0\n", std::nullopt},
        {"degrees", "0.00001\n0\n0\n-0.00001\n30.5\n59.9\n", std::nullopt},
        {"a zero pixel", "0\n0\n0\n0\n0\n0\n", std::nullopt},
        {"huge pixels", "20000\n0\n0\n-20000\n0\n0\n", std::nullopt},
        {"five numbers", "2.5\n0\n0\n-2.5\n1\n", std::nullopt},
        {"seven numbers", "2.5\n0\n0\n-2.5\n1\n2\n3\n", std::nullopt},
        {"a word", "2.5\n0\nzero\n-2.5\n1\n2\n", std::nullopt},
        {"a decimal comma", "2,5\n0\n0\n-2,5\n1\n2\n", std::nullopt},
        {"two numbers on a line", "2.5 0\n0\n-2.5\n1\n2\n3\n", std::nullopt},
        {"not a number", "nan\n0\n0\n-2.5\n1\n2\n", std::nullopt},
        {"infinite", "inf\n0\n0\n-2.5\n1\n2\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> scale = worldFileScale(c.text);
        // An ASSERT, because the comparison below reads *c.metres, which is undefined when the
        // case expects nothing.
        ASSERT_EQ(scale.has_value(), c.metres.has_value());
        if (scale) {
            // Tight enough to tell two means apart: for 1.0 and 1.01 the arithmetic one is 1.005,
            // the geometric one about 1.004988.
            EXPECT_NEAR(*scale, *c.metres, 1e-12);
        }
    }
}

TEST(ReadWorldFileScale, ReadsOnlyASmallRegularFile) {
    TempConfig folder;
    const auto file = folder.file("ff1.wld");
    EXPECT_EQ(readWorldFileScale(file), std::nullopt) << "missing";
    folder.write(file, "2.5\n0\n0\n-2.5\n500000\n6200000\n");
    EXPECT_EQ(readWorldFileScale(file), 2.5);
    // The same six lines as before, so only the 5000 added line ends can change the answer.
    folder.write(file, "2.5\n0\n0\n-2.5\n500000\n6200000\n" + std::string(5000, '\n'));
    EXPECT_EQ(readWorldFileScale(file), std::nullopt) << "larger than a world file can be";
    // create_directory fails while a regular file has the name.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(readWorldFileScale(file), std::nullopt) << "a folder";
    // /dev/zero gives bytes without end, so reading it to the end would never return.
    EXPECT_EQ(readWorldFileScale("/dev/zero"), std::nullopt) << "a device";
}

}  // namespace
