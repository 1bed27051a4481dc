#include "settings/search_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "settings/profile_file.h"

namespace korvane::settings {

namespace {

constexpr const char* kSection = "options";

struct SettingKey {
    const char* key;
    int32_t SearchSettings::*value;
    int field;
};

constexpr SettingKey kKeys[] = {
    {"K1", &SearchSettings::K1, SettingsView::kK1Field},
    {"K2", &SearchSettings::K2, SettingsView::kK2Field},
    {"K3", &SearchSettings::K3, SettingsView::kK3Field},
    {"skor", &SearchSettings::skor, SettingsView::kSkorField},
};

}  // namespace

void setDefaultSettings(SearchSettings& settings) {
    settings = SearchSettings{};
}

void loadSettings(SearchSettings& settings, const std::filesystem::path& file, SettingsView* view) {
    // The file is read once for all four keys; one that cannot be read counts as no file.
    const std::string text = readProfileFile(file).value_or(std::string());
    for (const SettingKey& k : kKeys) {
        if (const auto value = findProfileString(text, kSection, k.key)) {
            settings.*k.value = parseProfileInt(*value);
        }
        if (view != nullptr) {
            view->showSetting(k.field, settings.*k.value);
        }
    }
}

bool saveSettings(const SearchSettings& settings, const std::filesystem::path& file,
                  std::string* reason) {
    std::pair<std::string, std::string> entries[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        entries[i] = {kKeys[i].key, std::to_string(settings.*kKeys[i].value)};
    }
    return writePrivateProfileStrings(kSection, entries, file, reason);
}

std::filesystem::path settingsFilePath() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored, so that
    // the settings file does not move with the working directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir) {
        base = std::filesystem::path(user->pw_dir) / ".config";
    } else {
        base = ".config";
    }
    return base / "korvane" / "korvane.ini";
}

}  // namespace korvane::settings
