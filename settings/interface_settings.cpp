#include "settings/interface_settings.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "settings/profile_file.h"

namespace {

constexpr const char* kSection = "interface";
constexpr const char* kWalkSpeedKey = "walkSpeed";

}  // namespace

void setDefaultInterfaceSettings(InterfaceSettings& settings) {
    settings = InterfaceSettings{};
}

std::optional<double> parseWalkSpeed(std::string_view text) {
    // A Russian keyboard writes "4,5"; from_chars takes only the point, and no locale.
    std::string number(text);
    if (const size_t comma = number.find(','); comma != std::string::npos) {
        number[comma] = '.';
    }
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [rest, error] = std::from_chars(number.data(), end, value, std::chars_format::fixed);
    if (number.empty() || error != std::errc() || rest != end || !std::isfinite(value) ||
        !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

void loadInterfaceSettings(InterfaceSettings& settings, const std::filesystem::path& file) {
    const std::string text = readProfileFile(file).value_or(std::string());
    if (const auto value = findProfileString(text, kSection, kWalkSpeedKey)) {
        settings.walkSpeed = parseWalkSpeed(*value).value_or(InterfaceSettings{}.walkSpeed);
    }
}
