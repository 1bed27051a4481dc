/*
 * Loads the transfer settings by walking a table that ties each key to its member and lower bound,
 * so one loop serves them all.
 */
#include "settings/transfer_settings.h"

#include <algorithm>
#include <limits>
#include <string>

#include "settings/profile_file.h"

namespace korvane::settings {

namespace {

constexpr const char* kSection = "transfer";

struct TransferKey {
    const char* key;
    int32_t TransferSettings::*value;
    int32_t least;  // a value from the file below this is read as this
};

// The lowest int32_t as a bound makes std::max return the parsed number unchanged.
constexpr int32_t kAnyValue = std::numeric_limits<int32_t>::min();

constexpr TransferKey kKeys[] = {
    {"penalty", &TransferSettings::penalty, 0},
    {"walk", &TransferSettings::walk, kAnyValue},
    {"ride", &TransferSettings::ride, 0},
};

}  // namespace

void setDefaultTransferSettings(TransferSettings& transfer) {
    transfer = TransferSettings{};
}

void loadTransferSettings(TransferSettings& transfer, const std::filesystem::path& file) {
    const std::string text = readProfileFile(file).value_or(std::string());
    for (const TransferKey& k : kKeys) {
        if (const auto value = findProfileString(text, kSection, k.key)) {
            // The bound applies after parsing: "-5" gives 0 for penalty but stays -5 for walk.
            transfer.*k.value = std::max(parseProfileInt(*value), k.least);
        }
    }
}

}  // namespace korvane::settings
