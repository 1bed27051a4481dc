#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>

namespace korvane::routes {

inline constexpr int kMaxRoutes = 800;       // records in the table, the most routes a city has
inline constexpr int kMaxRoutePoints = 30;   // points a record holds
inline constexpr int kMaxRouteNumber = 400;  // a larger number where a route starts ends the table

// One minibus route: a polyline in map pixels, in the order the minibus runs.
// Every value comes from one unsigned 16-bit word of the database file (0 to 65535).
struct RouteRecord {
    int32_t number = 0;      // the number passengers know; 1 to 400 for a loaded route
    int32_t kind = 0;        // 1 lets the trip search repair a match against the direction
    int32_t pointCount = 0;  // points in use, at most kMaxRoutePoints
    std::array<int32_t, kMaxRoutePoints> x{};  // point k is (x[k], y[k]); segment s runs from
    std::array<int32_t, kMaxRoutePoints> y{};  // point s to point s + 1
};

// Every route of the city, in file order. Records from routeCount on are no routes and stay zero,
// except the one right after the last loaded route, which keeps what the reader stored there
// before it stopped (a rejected number, or a record cut short by the end of the file).
struct RouteTable {
    std::array<RouteRecord, kMaxRoutes> records{};
    int32_t routeCount = 0;  // loaded records, 0 to 800; 1 (an empty record) when no file opens
};

// Reads a route database (Bus.tx2): 16-bit little-endian words, per route its number, kind,
// pointCount and then x, y of each point; a zero word where a number would come ends it.
// Resets the table first, fills it and returns (and stores) the route count. The table ends at
// the first of: a zero number; a number above 400 (kept in the record, not counted); a record
// that runs past the end of the file (kept as read, not counted); the 800th record. A record
// with more than 30 points keeps its first 30; the rest are read and dropped.
int32_t loadRouteTable(RouteTable& table, std::istream& in);

// The same for a named file; a file that cannot be opened, or that is not a regular file (a
// folder, a FIFO, a device), gives route count 1 with record 0 empty, so that the planning works
// with one empty route.
int32_t loadRouteTable(RouteTable& table, const std::filesystem::path& file);

}  // namespace korvane::routes
