#include <charconv>
#include <ostream>

#include "cli/command_table.h"

namespace korvane::cli {

bool expectArguments(const Command& command, std::span<const std::string> args, size_t count,
                     std::ostream& err) {
    if (args.size() == count) {
        return true;
    }
    err << command.name << ": " << (args.size() < count ? "missing" : "surplus")
        << " argument; usage: " << command.synopsis << "\n";
    return false;
}

std::optional<int32_t> parseInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    // from_chars takes a minus sign but no plus; after a plus only digits may follow.
    if (digits.empty() || (digits.front() == '-' && text.front() == '+')) {
        return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> integerArgument(const Command& command, std::string_view argumentName,
                                       std::string_view text, std::ostream& err) {
    const std::optional<int32_t> value = parseInteger(text);
    if (!value) {
        err << command.name << ": " << argumentName
            << " must be a decimal integer in the 32-bit range, not " << quotedWord(text) << "\n";
    }
    return value;
}

std::string quotedWord(std::string_view text) {
    // Messages are one line of plain text: control characters and bytes outside ASCII show as
    // '?', and a long word is cut.
    constexpr size_t kMaxShown = 40;
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        out += (byte < 0x20 || byte >= 0x7F) ? '?' : text[i];
    }
    if (text.size() > kMaxShown) {
        out += "...";
    }
    out += "'";
    return out;
}

}  // namespace korvane::cli
