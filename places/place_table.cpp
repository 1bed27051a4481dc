/*
 * Turns a places file into a table in memory and searches that table by position. Reading a file
 * is a bounded read followed by the same parsing that text in memory gets, with the path as the
 * name shown in failures. A damaged file fails as a whole, while a single unusable row only raises
 * a counter.
 */
#include "places/place_table.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "files/regular_file.h"
#include "import/csv_reader.h"

namespace korvane::places {

using files::failure;
using files::FileRead;
using files::readRegularFile;
using files::Result;
using gtfs::CsvReader;

namespace {

std::optional<int32_t> wholeNumber(std::string_view text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so the number must reach the end of
    // the text: "12.5" stops at the point and is refused. So is 2147483648, one more than 32 bits
    // hold.
    if (text.empty() || error != std::errc() || rest != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Result<PlaceTable> parsePlaces(std::string_view text, const std::string& fileName) {
    // The import's own reader: the names are GTFS text, quoted by the rules it was read by.
    CsvReader reader(text, fileName);
    if (!reader.readHeader()) {
        return failure(reader.error());
    }
    const int nameColumn = reader.column("name");
    const int xColumn = reader.column("x");
    const int yColumn = reader.column("y");
    const int kindColumn = reader.column("kind");
    if (nameColumn < 0 || xColumn < 0 || yColumn < 0) {
        return failure(fileName + ": the header has no name, x and y columns");
    }
    PlaceTable table;
    while (reader.next()) {
        const std::string_view name = reader.field(nameColumn);
        const std::optional<int32_t> x = wholeNumber(reader.field(xColumn));
        const std::optional<int32_t> y = wholeNumber(reader.field(yColumn));
        if (name.empty() || !x || !y) {
            ++table.skippedRows;
            continue;
        }
        // The name and kind are copied into strings of their own, so the table does not depend on
        // the text staying alive.
        table.places.push_back(
            Place{std::string(name), *x, *y, std::string(reader.field(kindColumn))});
    }
    // The loop ends alike after the last row and at damaged CSV; only the error text tells them
    // apart, and the rows gathered so far are then dropped.
    if (!reader.error().empty()) {
        return failure(reader.error());
    }
    return table;
}

Result<PlaceTable> readPlaces(const std::filesystem::path& file) {
    const FileRead read = readRegularFile(file, kMaxPlacesFileBytes);
    if (!read.ok()) {
        return failure(file.string() + ": " + read.reason);
    }
    return parsePlaces(read.data, file.string());
}

const Place* nearestPlace(const PlaceTable& table, double x, double y, double maxDistance) {
    const Place* best = nullptr;
    double bestDistance = maxDistance;
    for (const Place& place : table.places) {
        const double distance = std::hypot(place.x - x, place.y - y);
        // The second test makes the limit inclusive: with maxDistance 5, a place 3 across and 4
        // down is at exactly 5 and is taken. Once there is a best, only a strictly nearer place
        // replaces it. The result points into table.places, so it holds only while that vector is
        // unchanged.
        if (distance < bestDistance || (best == nullptr && distance == bestDistance)) {
            best = &place;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace korvane::places
