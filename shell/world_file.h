#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace korvane::shell {

// The map's scale from a world file (ff1.wld beside the map): six lines of decimal numbers,
//   A  size of a pixel along a row, in the map's ground units
//   D  rotation term             B  rotation term
//   E  size of a pixel down a column (negative for north-up maps)
//   C, F  ground position of the top-left pixel's centre (not used here)
// A pixel step along a row is sqrt(A^2 + D^2) ground units, down a column sqrt(B^2 + E^2).
// Distances can be told in metres only when both are the same (within 1 %) and lie within
// 1 mm to 10 km a pixel, the range of any city map in metres; a world file in degrees, whose
// pixels are some millionths of a degree, falls outside it and is not taken for metres.
// Gives the metres per pixel, or nothing for text that is not such a world file.
std::optional<double> worldFileScale(std::string_view text);

// The same for a file: only a regular file of at most 4 KiB is read; anything else (missing,
// a folder, a device, too large, unreadable) gives nothing.
std::optional<double> readWorldFileScale(const std::filesystem::path& file);

}  // namespace korvane::shell
