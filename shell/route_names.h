#pragma once
#include <QString>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>

namespace korvane::shell {

// The long names of a city's routes ("Вокзал — Университет"), by route number: both directions
// of a route share its number and its name.
using RouteNames = std::map<int32_t, QString>;

// The names from the text of routes-mapping.csv, the table the GTFS import writes beside the
// route database: a header naming at least the columns number and route_long_name, then a row
// per record, CSV as GTFS writes it (quoted fields may hold commas). Rows whose number is not a
// route number (1 to 400) or whose name is empty give nothing; of two rows with one number the
// first counts. Text that is no such table gives no names, and the program runs on without.
RouteNames routeLongNames(std::string_view csvText);

// The same for a file: only a regular file of at most 1 MiB is read (800 records with long
// names take a few tens of kilobytes); anything else (missing, a folder, a device, too large,
// unreadable) gives no names.
RouteNames readRouteLongNames(const std::filesystem::path& file);

}  // namespace korvane::shell
