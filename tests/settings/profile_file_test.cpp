/*
 * Pins down the rules for reading and writing one key in the text of a settings file, without
 * touching the disk. Reading finds the first matching section and the first matching key in it,
 * whatever their case, and strips blanks and one pair of matching quotes. Writing follows the same
 * search, so that the line it changes is the line a later read returns, and it leaves the other
 * lines as they were. Numbers are a separate step: the value found is a string, and
 * parseProfileInt turns it into an integer without ever reporting an error.
 */
#include "settings/profile_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using namespace korvane::settings;

namespace {

TEST(FindProfileString, ReadRules) {
    struct Case {
        const char* name;
        const char* text;
        // An empty optional means that the key was not found; a key with nothing after its "="
        // gives an empty string instead.
        std::optional<std::string> k1;
    };
    // Only the first [options] is searched, so a K1 in a second one is not found even when the
    // first has none. A line such as "[x" without its closing bracket is no header: it opens no
    // section and does not end the current one.
    const Case cases[] = {
        {"plain", "[options]\nK1=250\n", "250"},
        {"section and key in another case", "[OPTIONS]\nk1=250\n", "250"},
        {"blanks around names and value", "  [ options ]  \n  K1   =   250  \n", "250"},
        {"double quotes", "[options]\nK1=\" 250 \"\n", " 250 "},
        {"single quotes", "[options]\nK1='250'\n", "250"},
        {"unmatched quotes stay", "[options]\nK1=\"250'\n", "\"250'"},
        {"comment line", "[options]\n;K1=1\nK1=2\n", "2"},
        {"CR LF", "[options]\r\nK1=250\r\n", "250"},
        {"first key wins", "[options]\nK1=1\nK1=2\n", "1"},
        {"first section wins", "[options]\nK2=1\n[options]\nK1=2\n", std::nullopt},
        {"key in another section", "[other]\nK1=1\n[options]\nK2=3\n", std::nullopt},
        {"key before any section", "K1=1\n[options]\n", std::nullopt},
        {"missing section", "[other]\nK1=1\n", std::nullopt},
        {"empty value", "[options]\nK1=\n", ""},
        {"no final newline", "[options]\nK1=77", "77"},
        {"no closing bracket: no section", "[options\nK1=1\n", std::nullopt},
        {"no closing bracket: the section goes on", "[options]\n[x\nK1=1\n", "1"},
        {"99 characters at most", nullptr, std::string(99, '7')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The long value cannot be written as a plain literal in the table, so nullptr stands for
        // a line of 150 sevens, of which the default limit lets 99 through.
        const std::string text =
            c.text != nullptr ? c.text : "[options]\nK1=" + std::string(150, '7') + "\n";
        EXPECT_EQ(findProfileString(text, "options", "K1"), c.k1);
    }
}

// A folder's path is read whole: cut at 99 characters it would name another folder.
TEST(FindProfileString, WholeValueWhenAsked) {
    const std::string path = "/home/a/" + std::string(150, 'x') + "/city";
    const std::string text = "[recent]\ncity1 = \"" + path + "\"\n";
    EXPECT_EQ(findProfileString(text, "recent", "city1", kProfileValueWhole), path);
    // The quotes are taken off before the cut and do not count towards the 99 characters: the
    // result starts with the path's own slash.
    EXPECT_EQ(findProfileString(text, "recent", "city1"), path.substr(0, 99));
    EXPECT_EQ(findProfileString(text, "recent", "city2", kProfileValueWhole), std::nullopt);
}

TEST(SetProfileString, WriteRulesKeepOtherBytes) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    // A replaced line keeps its indentation, the spelling of its key and the blanks around "=".
    // All that follows is the old value, so "300  ; old" becomes "5" and the remark goes with it.
    // An added key goes after the last line of its section that is not blank, with the line ending
    // the file already uses.
    const Case cases[] = {
        {"empty file", "", "[options]\nK1=5\n"},
        {"replace in place",
         "; my settings\n[other]\nK1=9\n\n[Options]\n  k1 = 300  ; old\nskor=9\n",
         "; my settings\n[other]\nK1=9\n\n[Options]\n  k1 = 5\nskor=9\n"},
        {"append at end of section before blank line", "[options]\nK2=1\n\n[x]\ny=2\n",
         "[options]\nK2=1\nK1=5\n\n[x]\ny=2\n"},
        {"append to a header-only section", "[options]\n[x]\n", "[options]\nK1=5\n[x]\n"},
        {"missing section appended", "[x]\ny=2", "[x]\ny=2\n[options]\nK1=5\n"},
        {"CR LF kept", "[options]\r\nK1=1\r\nK2=2\r\n", "[options]\r\nK1=5\r\nK2=2\r\n"},
        {"CR LF used for an added key", "[options]\r\nK2=2\r\n", "[options]\r\nK2=2\r\nK1=5\r\n"},
        {"only the first of two lines", "[options]\nK1=1\nK1=2\n", "[options]\nK1=5\nK1=2\n"},
        // A last line ending in a bare CR reads without it; the key added after it gets a line
        // of its own, and the CR does not become part of that line's value.
        {"bare CR after the section", "[options]\r", "[options]\r\nK1=5\n"},
        {"bare CR after a key", "[options]\nx=1\r", "[options]\nx=1\r\nK1=5\n"},
        {"bare CR in a CR LF file, section missing", "[a]\r\n=\r",
         "[a]\r\n=\r\n[options]\r\nK1=5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setProfileString(c.before, "options", "K1", "5"), c.after);
    }
}

TEST(ParseProfileInt, DecimalPrefixWithSaturation) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // A sign counts only directly before a digit, so "- 5" gives 0. Numbers out of range stop at
    // the nearest limit: 2147483648 is one too many and gives 2147483647, while -2147483648 still
    // fits as it is.
    const Case cases[] = {
        {"25", 25},
        {" 25", 25},
        {"\t-3", -3},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"- 5", 0},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"99999999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-2147483649", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseProfileInt(c.text), c.value);
    }
}

}  // namespace
