/*
 * Parses a whole text as one finite double, or gives nothing.
 */
#include "files/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace korvane::files {

std::optional<double> parseDouble(std::string_view text, PlusSign plus) {
    // from_chars takes a minus sign but no plus.
    if (plus == PlusSign::allowed && !text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "1.5x" yields 1.5 with end short
    // of the text's end; it accepts "inf" too, hence isfinite.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace korvane::files
