#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "routes/route_table.h"

namespace korvane::routes {

// The route database as text that a person can read and edit, one record a line:
//
//   # number kind x,y x,y ...
//   27 0 120,340 180,340 180,410
//   27 0 180,410 180,340 120,340
//
// The number (1 to 400), the kind (0 to 65535; 1 lets a trip be found against the route's
// direction), then up to 30 points in map pixels. Blank lines and lines starting with '#' are
// ignored; fields are separated by blanks or tabs.

// The size of the map the routes lie on, for the check that every point is inside it.
struct MapSize {
    int width = 0;
    int height = 0;
};

struct RouteTextError {
    int line = 0;         // 1 for the first line of the text
    std::string message;  // what is wrong, without the line number
};

struct RouteTextImport {
    std::vector<RouteRecord> records;    // the routes in text order; complete only when ok()
    std::vector<RouteTextError> errors;  // every fault found, in line order
    bool ok() const { return errors.empty(); }
};

// The loaded routes of a table, records 0 to routeCount - 1, under a comment line that names the
// columns. The record after the last loaded route is not a route (the reader may have left a
// rejected number or a cut-short record there) and is not written. Nor is a record whose number is
// outside 1 to 400, which only the empty stand-in route of a missing database file can have.
std::string exportRouteText(const RouteTable& table);

// Reads the text form. Every line is checked: a number from 1 to 400, a kind from 0 to 65535, at
// most 30 points, coordinates from 0 to 65535 and, when a map size is given, inside the map
// (0 <= x < width, 0 <= y < height); at most 800 routes, as many as the reader loads.
RouteTextImport importRouteText(std::string_view text, std::optional<MapSize> map = std::nullopt);

struct RouteFileImport {
    std::vector<RouteTextError> errors;  // faults of the text; nothing was written
    std::string failure;                 // the text could not be read or the output not written
    bool ok() const { return errors.empty() && failure.empty(); }
};

// The largest route text read: 800 routes of 30 points take some 300 KB, so this leaves room
// for any amount of comments while a device or a runaway file is not read without end.
inline constexpr uint64_t kMaxRouteTextBytes = uint64_t{64} << 20;

// Reads a text file (a regular file only, at most kMaxRouteTextBytes), checks it and, only when
// every line is right, writes the route database; a target that is a link is followed, one that
// is not a regular file (a folder, a device) is never replaced.
RouteFileImport importRouteFile(const std::filesystem::path& textFile,
                                const std::filesystem::path& databaseFile,
                                std::optional<MapSize> map = std::nullopt);

}  // namespace korvane::routes
