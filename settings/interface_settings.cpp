/*
 * Reads the walking speed and the language from the settings file's text, fetched once per load.
 * Each key found goes through its own parser, which returns nothing for text it refuses, and the
 * loader then puts a built-in value in its place.
 */
#include "settings/interface_settings.h"

#include <cmath>
#include <string>

#include "files/number_text.h"
#include "settings/profile_file.h"

namespace korvane::settings {

namespace {

constexpr const char* kSection = "interface";
constexpr const char* kWalkSpeedKey = "walkSpeed";
constexpr const char* kLanguageKey = "language";

}  // namespace

void setDefaultInterfaceSettings(InterfaceSettings& settings) {
    settings = InterfaceSettings{};
}

std::optional<double> parseWalkSpeed(std::string_view text) {
    // A Russian keyboard writes "4,5"; the number reader takes only the point, and no locale.
    std::string number(text);
    // Only the first comma becomes a point: "4,5" turns into "4.5", while a second comma stays in
    // the text.
    if (const size_t comma = number.find(','); comma != std::string::npos) {
        number[comma] = '.';
    }
    const std::optional<double> value = files::parseDouble(number);
    if (!value || !std::isfinite(*value) || !(*value > 0)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> parseLanguageCode(std::string_view text) {
    if (text.size() < 2 || text.size() > 3) {
        return std::nullopt;
    }
    std::string code;
    for (const char letter : text) {
        // Plain ASCII ranges keep the result independent of the locale: 'E' - 'A' + 'a' gives 'e'.
        if (letter >= 'A' && letter <= 'Z') {
            code += static_cast<char>(letter - 'A' + 'a');
        } else if (letter >= 'a' && letter <= 'z') {
            code += letter;
        } else {
            return std::nullopt;
        }
    }
    return code;
}

void loadInterfaceSettings(InterfaceSettings& settings, const std::filesystem::path& file) {
    // An unreadable file gives empty text, where no key is found, so both settings stay as they
    // were.
    const std::string text = readProfileFile(file).value_or(std::string());
    if (const auto value = findProfileString(text, kSection, kWalkSpeedKey)) {
        settings.walkSpeed = parseWalkSpeed(*value).value_or(InterfaceSettings{}.walkSpeed);
    }
    if (const auto value = findProfileString(text, kSection, kLanguageKey)) {
        settings.language = parseLanguageCode(*value).value_or(std::string());
    }
}

}  // namespace korvane::settings
