#pragma once
#include <string>
#include <string_view>

namespace korvane::gtfs {

// Text from a feed or a file as a message may show it on a terminal: control characters (below
// 0x20, and DEL) become "\xHH" and a backslash becomes "\\", so that nothing a file holds can
// move the cursor, change colours or retitle the terminal. Other bytes (UTF-8 included) stay.
inline std::string escapedText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace korvane::gtfs
