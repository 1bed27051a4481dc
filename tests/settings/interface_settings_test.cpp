#include "settings/interface_settings.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/settings/temp_config.h"

using namespace korvane::settings;

namespace {

TEST(ParseWalkSpeed, TakesAPositiveDecimalNumberAlone) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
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
        EXPECT_EQ(parseWalkSpeed(c.text), c.expected);
    }
}

TEST(LoadInterfaceSettings, FromFile) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file at all
        double expected;
    };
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
    InterfaceSettings settings{3};
    loadInterfaceSettings(settings, file);
    EXPECT_EQ(settings.walkSpeed, 3);
    config.write(file, "[interface]\nwalkSpeed=slow\n");
    loadInterfaceSettings(settings, file);
    EXPECT_EQ(settings.walkSpeed, 5);
}

}  // namespace
