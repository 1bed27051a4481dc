/*
 * Builds route tables and search settings from short literals for the planning tests, and turns
 * captures into values that GoogleTest can compare whole and print on failure.
 */
#pragma once
#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "planning/candidate_table.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

// A route as the tests write it: number, kind and its points in route order.
struct RouteShape {
    int32_t number = 1;
    int32_t kind = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
};

inline korvane::routes::RouteRecord makeRecord(const RouteShape& shape) {
    korvane::routes::RouteRecord record;
    record.number = shape.number;
    record.kind = shape.kind;
    // The shape must not hold more points than the record's x and y arrays have room for; entries
    // past pointCount keep the values a new record starts with.
    record.pointCount = static_cast<int32_t>(shape.points.size());
    for (size_t k = 0; k < shape.points.size(); ++k) {
        record.x[k] = shape.points[k].first;
        record.y[k] = shape.points[k].second;
    }
    return record;
}

// The tables are large (800 records), so they live on the heap.
inline std::unique_ptr<korvane::routes::RouteTable> makeTable(
    std::initializer_list<RouteShape> shapes) {
    auto table = std::make_unique<korvane::routes::RouteTable>();
    for (const RouteShape& shape : shapes) {
        // The count doubles as the next free slot, so three shapes fill records 0 to 2 in the
        // order given and leave routeCount at 3.
        table->records[table->routeCount] = makeRecord(shape);
        table->routeCount = table->routeCount + 1;
    }
    return table;
}

inline korvane::settings::SearchSettings settingsWith(int32_t K1, int32_t K2, int32_t K3,
                                                      int32_t skor) {
    korvane::settings::SearchSettings settings;
    settings.K1 = K1;
    settings.K2 = K2;
    settings.K3 = K3;
    settings.skor = skor;
    return settings;
}

// A capture in a form that compares and prints as one value.
struct Capture {
    double x, y, walk;
    int32_t sample, segment;
    // Doubles compare exactly, without tolerance: 0.0 equals -0.0, and a capture holding a
    // not-a-number is unequal even to itself.
    bool operator==(const Capture&) const = default;
};

inline Capture captureOf(const korvane::planning::CapturePoint& p) {
    return {p.x, p.y, p.walk, p.sample, p.segment};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Capture's namespace.
// Seventeen digits tell apart any two unequal doubles.
inline void PrintTo(const Capture& c, std::ostream* os) {
    *os << std::setprecision(17) << "(" << c.x << "," << c.y << ") walk " << c.walk << " sample "
        << c.sample << " segment " << c.segment;
}
