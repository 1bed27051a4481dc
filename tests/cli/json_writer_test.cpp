/*
 * Pins the exact text that formatDouble and JsonWriter produce. Chosen doubles are compared with
 * literal strings, random bit patterns are printed and read back, and one chain of writer calls is
 * compared as a whole document. The last test expects the process to die on an unmatched close.
 */
#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using namespace korvane::cli;

namespace {

TEST(FormatDouble, ShortestRoundTripAndNonFiniteStrings) {
    struct Case {
        double value;
        const char* text;
    };
    // The sign of zero is kept and the sign of NaN is dropped. 123456789012345680 stays in plain
    // digits while 1e21 takes an exponent.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {10.0, "10"},
        {0.1, "0.1"},
        {18.0 / 71.0, "0.2535211267605634"},
        {std::sqrt(2701.0), "51.97114584074513"},
        {1e21, "1e+21"},
        {123456789012345680.0, "123456789012345680"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDouble(c.value), c.text);
    }
}

TEST(FormatDouble, ReadsBackToTheSameBits) {
    std::mt19937_64 engine(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = engine();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs are printed as words, and a NaN read back need not have the same
        // bits.
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = formatDouble(value);
        const double back = std::strtod(text.c_str(), nullptr);
        // Comparing bytes tells -0.0 from 0.0, which == would not.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

TEST(JsonWriter, NestingCommasAndEscapes) {
    JsonWriter json;
    json.beginObject();
    json.key("a").integer(-3);
    json.key("b").beginArray().number(0.5).number(-std::numeric_limits<double>::infinity());
    json.beginArray().endArray().boolean(false).endArray();
    json.key("c").beginObject().endObject();
    json.key("d\"").string("q\"\\\n\x01");
    json.endObject();
    EXPECT_EQ(json.text(), R"({"a":-3,"b":[0.5,"-inf",[],false],"c":{},"d\"":"q\"\\\n\u0001"})");
}

#ifndef NDEBUG
// Closing more than was opened is a fault of the command that writes, caught where assertions
// are on (the sanitizer build).
TEST(JsonWriter, ClosingWhatWasNotOpenedIsAFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(JsonWriter().endObject(), "");
    // The first endArray closes the open array; the second has nothing left to close.
    EXPECT_DEATH(JsonWriter().beginArray().endArray().endArray(), "");
}
#endif

}  // namespace
