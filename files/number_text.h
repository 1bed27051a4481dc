#pragma once
#include <optional>
#include <string_view>

namespace korvane::files {

// Whether a plus sign may stand before a number: refused in a GTFS field and a command-line
// value, allowed in a world file, which GIS programs write with one. After the plus the number is
// read as it would be without it.
enum class PlusSign { refused, allowed };

// The one reader of decimal numbers in the text of files and command lines. The whole text must
// be a number as std::from_chars reads it: an optional minus sign, digits with an optional
// decimal point, an optional exponent ("1.5", "-0.25", "1e3", ".5"), in the C locale's form
// whatever the program's locale; and finite. Anything else is nothing: a comma for the point,
// hexadecimal, "inf", "nan", a value beyond a double's range, an empty text, and blanks, which
// each caller takes off as its lines or fields have them.
std::optional<double> parseDouble(std::string_view text, PlusSign plus = PlusSign::refused);

}  // namespace korvane::files
