#include "settings/transfer_settings.h"

#include <string>

#include "settings/profile_file.h"

namespace {

constexpr const char* kSection = "transfer";

struct TransferKey {
    const char* key;
    int32_t TransferSettings::*value;
};

constexpr TransferKey kKeys[] = {
    {"penalty", &TransferSettings::penalty},
    {"walk", &TransferSettings::walk},
};

}  // namespace

void setDefaultTransferSettings(TransferSettings& transfer) {
    transfer = TransferSettings{};
}

void loadTransferSettings(TransferSettings& transfer, const std::filesystem::path& file) {
    const std::string text = readProfileFile(file).value_or(std::string());
    for (const TransferKey& k : kKeys) {
        if (const auto value = findProfileString(text, kSection, k.key)) {
            transfer.*k.value = parseProfileInt(*value);
        }
    }
}
