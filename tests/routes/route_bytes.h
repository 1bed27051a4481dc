#pragma once
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "routes/route_table.h"

// Test helpers for route databases written word by word.

// The 16-bit little-endian words of a route database.
inline std::string words(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return out;
}

// The table those bytes load to (on the heap: a table is some 200 KB).
inline std::unique_ptr<korvane::routes::RouteTable> load(const std::string& bytes) {
    auto table = std::make_unique<korvane::routes::RouteTable>();
    std::istringstream in(bytes);
    korvane::routes::loadRouteTable(*table, in);
    return table;
}
