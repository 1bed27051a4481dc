#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::settings {

// What the window tells beside the planning's answers, in a section of its own ("interface") of
// the settings file: the planning never reads it, and nothing writes it.
struct InterfaceSettings {
    // km/h: the pace at which a trip's time, reckoned as walking (rides at 1/skor of it), is told
    // in minutes. 5 km/h is an unhurried adult's walk.
    double walkSpeed = 5;
    // The interface's language as a lower-case ISO 639 code ("ru", "en"); empty: the desktop's.
    // Which codes the window speaks is the window's business: a code it has no translation for
    // leaves the choice to the desktop.
    std::string language;
};

// walkSpeed 5, the desktop's language.
void setDefaultInterfaceSettings(InterfaceSettings& settings);

// A walking speed as the file holds it: a decimal number, with a point or a comma before its
// fraction ("4.5", "4,5"), and nothing after it. Text that is no such number, or a number that
// is not above 0 or not finite, gives nothing.
std::optional<double> parseWalkSpeed(std::string_view text);

// A language as the file holds it: two or three Latin letters, in any case ("ru", "EN"), given
// in lower case. Anything else ("russian", "en_US", an empty value) gives nothing.
std::optional<std::string> parseLanguageCode(std::string_view text);

// Reads "walkSpeed" and "language" from section "interface" of the settings file. A key that is
// missing keeps the value in force; a walking speed that parseWalkSpeed refuses gives the
// built-in 5 km/h, so that a slip in the file never makes every trip take no time or forever,
// and a language that parseLanguageCode refuses gives the desktop's.
void loadInterfaceSettings(InterfaceSettings& settings, const std::filesystem::path& file);

}  // namespace korvane::settings
