// The one reader of decimal numbers: what it takes and refuses, with and without a plus sign.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string_view>

#include "files/number_text.h"

using namespace korvane::files;

namespace {

// Runs one table of texts through parseDouble under both plus-sign rules, so each row states what
// either rule must give.
TEST(ParseDouble, TakesWholeFiniteDecimalNumbersOnly) {
    struct Case {
        std::string_view text;
        // An empty optional means the text must be refused, which keeps a refusal distinct from a
        // parsed zero.
        std::optional<double> refused;  // without a plus sign allowed
        std::optional<double> allowed;  // with it
    };
    // A number must fill the whole text: "1 " and "1.5x" give nothing rather than 1 and 1.5. 1e999
    // is beyond a double's range and is refused, not turned into infinity.
    const Case cases[] = {
        {"15", 15, 15},
        {"-0.25", -0.25, -0.25},
        {"1e3", 1000, 1000},
        {"2.5E-1", 0.25, 0.25},
        {".5", 0.5, 0.5},
        {"5.", 5, 5},
        {"-0", -0.0, -0.0},
        {"1e-300", 1e-300, 1e-300},
        {"+2.5", std::nullopt, 2.5},
        // After the plus the number is read as without it, a minus sign too.
        {"+-2.5", std::nullopt, -2.5},
        {"++2.5", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1\r", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"1.5x", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"ten", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-infinity", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"-1e999", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Leaving out the second argument must act as PlusSign::refused: "+2.5" gives nothing here
        // and 2.5 only under PlusSign::allowed.
        EXPECT_EQ(parseDouble(c.text), c.refused);
        EXPECT_EQ(parseDouble(c.text, PlusSign::refused), c.refused);
        EXPECT_EQ(parseDouble(c.text, PlusSign::allowed), c.allowed);
    }
}

// Seventeen significant digits identify any double, so the comparison is exact, with no tolerance;
// 0.1 is printed as 0.10000000000000001.
TEST(ParseDouble, ReadsSeventeenDigitsBackExactly) {
    for (const double value : {0.1, 1.0 / 3, 6378137.0, -1e-7, 123456.789012345678}) {
        char buffer[32];
        const int length = std::snprintf(buffer, sizeof buffer, "%.17g", value);
        // The view ends at the printed length, leaving out the terminating zero.
        EXPECT_EQ(parseDouble(std::string_view(buffer, static_cast<size_t>(length))), value)
            << buffer;
    }
}

}  // namespace
