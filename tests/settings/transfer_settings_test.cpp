#include "settings/transfer_settings.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/settings/temp_config.h"

using namespace korvane::settings;

namespace {

// The three values as one that tests compare whole and print as penalty,walk,ride.
struct TransferValues {
    int32_t penalty, walk, ride;
    bool operator==(const TransferValues&) const = default;
};

void PrintTo(const TransferValues& v, std::ostream* os) {
    *os << v.penalty << "," << v.walk << "," << v.ride;
}

TEST(LoadTransferSettings, FromFile) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file at all
        TransferValues expected;
    };
    const Case cases[] = {
        {"no file", nullptr, {60, 40, 40}},
        {"all three", "[transfer]\npenalty=25\nwalk=10\nride=14\n", {25, 10, 14}},
        {"under another section", "[options]\nride=5\n[transfer]\n", {60, 40, 40}},
        // A change that saves time, or a ride below none, means nothing; a walk allowance
        // below 0 leaves less than K2 for the three walks.
        {"below zero", "[transfer]\npenalty=-5\nwalk=-3\nride=-7\n", {0, -3, 0}},
        {"saturation", "[transfer]\npenalty=4294967296\nride=-4294967296\n", {2147483647, 40, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfig config;
        const auto file = config.file("korvane.ini");
        if (c.text != nullptr) {
            config.write(file, c.text);
        }
        TransferSettings transfer;
        setDefaultTransferSettings(transfer);
        loadTransferSettings(transfer, file);
        EXPECT_EQ((TransferValues{transfer.penalty, transfer.walk, transfer.ride}), c.expected);
    }
}

TEST(LoadTransferSettings, MissingKeysKeepTheValuesInForce) {
    TempConfig config;
    const auto file = config.file("korvane.ini");
    config.write(file, "[transfer]\nride=12\n");
    TransferSettings transfer{1, 2, 3};
    loadTransferSettings(transfer, file);
    EXPECT_EQ((TransferValues{transfer.penalty, transfer.walk, transfer.ride}),
              (TransferValues{1, 2, 12}));
}

}  // namespace
