/*
 * Checks how the walking speed and the interface language are read, first as bare texts and then
 * from the [interface] section of a settings file. The parsers answer with an empty optional for a
 * text they refuse, and loading builds on that difference: a good value is taken, a refused one
 * gives the default, and a missing key changes nothing. Settings must therefore hold sensible
 * values before a load, which is why the file tests set the defaults first. Each case from a file
 * gets a temporary folder of its own.
 */
#include "settings/interface_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/settings/temp_config.h"

using namespace korvane::settings;

namespace {

TEST(ParseWalkSpeed, TakesAPositiveDecimalNumberAlone) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // The whole text has to be one finite number above zero. Anything left over, as in "5 km/h" or
    // "4.5.6", refuses it rather than cutting it short, and 1e999 is refused because it is too
    // large for a double.
    const Case cases[] = {
        {"5", 5.0},
        {"4.5", 4.5},
        {"4,5", 4.5},  // as a Russian keyboard writes it
        {"12", 12.0},
        {"0.25", 0.25},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"0.0", std::nullopt},
        {"-3", std::nullopt},
        {"fast", std::nullopt},
        {"5 km/h", std::nullopt},
        {"4,5,6", std::nullopt},
        {"4.5.6", std::nullopt},
        {"+5", std::nullopt},
        {"5e1", 50.0},  // the one number reader of files takes an exponent
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Equal means that both are empty or both hold the very same double. Exact comparison
        // works because values such as 4.5 and 0.25 have an exact binary form.
        EXPECT_EQ(parseWalkSpeed(c.text), c.expected);
    }
}

TEST(LoadInterfaceSettings, FromFile) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file at all
        double expected;
    };
    // Zero, a negative number, a word and an empty value all end at 5, the same as no file. The
    // value "3,6" has to give the double nearest to 3.6, since the result is compared without
    // tolerance.
    const Case cases[] = {
        {"no file", nullptr, 5},
        {"the key", "[interface]\nwalkSpeed=4\n", 4},
        {"any case, blanks and quotes", "[Interface]\n  WALKSPEED = \"3,6\"\n", 3.6},
        {"under another section", "[options]\nwalkSpeed=4\n[interface]\n", 5},
        {"not a number", "[interface]\nwalkSpeed=brisk\n", 5},
        {"zero", "[interface]\nwalkSpeed=0\n", 5},
        {"negative", "[interface]\nwalkSpeed=-4\n", 5},
        {"empty", "[interface]\nwalkSpeed=\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const auto file = config.file("korvane.ini");
        if (c.text != nullptr) {
            config.write(file, c.text);
        }
        InterfaceSettings settings;
        // Loading leaves a value alone when its key is missing, so without this call the cases
        // with no file or no key would have nothing definite to compare.
        setDefaultInterfaceSettings(settings);
        loadInterfaceSettings(settings, file);
        EXPECT_EQ(settings.walkSpeed, c.expected);
    }
}

// A key that is missing keeps what is in force; a bad one falls back to the built-in speed,
// not to what was in force.
TEST(LoadInterfaceSettings, MissingKeyKeepsTheValueBadKeyGivesTheDefault) {
    TempConfig config;
    const auto file = config.file("korvane.ini");
    config.write(file, "[interface]\n");
    // A speed of 3 differs from the built-in 5, so the two outcomes can be told apart: 3 after the
    // missing key, 5 after the bad one.
    InterfaceSettings settings{3, ""};
    loadInterfaceSettings(settings, file);
    EXPECT_EQ(settings.walkSpeed, 3);
    config.write(file, "[interface]\nwalkSpeed=slow\n");
    loadInterfaceSettings(settings, file);
    EXPECT_EQ(settings.walkSpeed, 5);
}

TEST(ParseLanguageCode, TakesTwoOrThreeLettersInAnyCase) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // Letters are counted as ASCII bytes and the result is in lower case. The Cyrillic text has
    // two letters but four bytes, none of them an ASCII letter, so it is refused.
    const Case cases[] = {
        {"ru", "ru"},
        {"en", "en"},
        {"EN", "en"},
        {"Ru", "ru"},
        {"fil", "fil"},
        {"", std::nullopt},
        {"r", std::nullopt},
        {"russian", std::nullopt},
        {"en_US", std::nullopt},
        {"en-GB", std::nullopt},
        {"e1", std::nullopt},
        {"\xd1\x80\xd1\x83", std::nullopt},  // "ру" in Cyrillic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseLanguageCode(c.text), c.expected);
    }
}

TEST(LoadInterfaceSettings, LanguageFromFile) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file at all
        const char* expected;
    };
    // A locale's name is refused as a whole: en_US.UTF-8 is not shortened to "en".
    const Case cases[] = {
        {"no file", nullptr, ""},
        {"english", "[interface]\nlanguage=en\n", "en"},
        {"russian beside the walking speed", "[interface]\nwalkSpeed=4\nlanguage=ru\n", "ru"},
        {"any case, blanks and quotes", "[INTERFACE]\n  Language = \"EN\"\n", "en"},
        {"under another section", "[options]\nlanguage=en\n[interface]\n", ""},
        {"a locale's name", "[interface]\nlanguage=en_US.UTF-8\n", ""},
        {"empty", "[interface]\nlanguage=\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const auto file = config.file("korvane.ini");
        if (c.text != nullptr) {
            config.write(file, c.text);
        }
        InterfaceSettings settings;
        setDefaultInterfaceSettings(settings);
        loadInterfaceSettings(settings, file);
        EXPECT_EQ(settings.language, c.expected);
    }
    // A missing key keeps the language in force; a bad one gives the desktop's.
    TempConfig config;
    const auto file = config.file("korvane.ini");
    config.write(file, "[interface]\nwalkSpeed=4\n");
    InterfaceSettings settings{5, "en"};
    loadInterfaceSettings(settings, file);
    EXPECT_EQ(settings.language, "en");
    // The settings still hold "en" from the load before, so a changed language here can come only
    // from the refused value.
    config.write(file, "[interface]\nlanguage=english\n");
    loadInterfaceSettings(settings, file);
    EXPECT_EQ(settings.language, "");
}

}  // namespace
