#pragma once
#include <span>
#include <string>

#include "routes/route_table.h"

namespace korvane::routes {

// The bytes of a route database holding the given records in order, as loadRouteTable reads
// them: per record its number, kind and pointCount words, then x, y of its pointCount points,
// and a zero word at the end. Each value is written as its low 16 bits; callers that take values
// from outside check them first (0 to 65535, pointCount at most 30, number 1 to 400).
std::string encodeRouteDatabase(std::span<const RouteRecord> records);

// The loaded routes of a table (records 0 to routeCount - 1).
std::string encodeRouteDatabase(const RouteTable& table);

}  // namespace korvane::routes
