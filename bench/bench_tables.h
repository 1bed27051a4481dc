#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/worst_case_routes.h"
#include "planning/candidate_table.h"
#include "routes/route_table.h"

// The tables the planning benchmarks measure on, with their query points. KORVANE_DEMO_ROUTES
// names the demo city's route database that the build generates.

// A table to measure on, with query points spread over the part of the map its routes cover.
struct BenchTable {
    std::string name;
    std::unique_ptr<korvane::routes::RouteTable> routes;
    // Each trip query's start and destination.
    std::vector<std::pair<korvane::planning::MapPoint, korvane::planning::MapPoint>> trips;
    std::vector<korvane::planning::MapPoint> zones;  // when asked for
};

// queries trips (and as many zone points, drawn after each trip's two) from a seeded engine.
inline BenchTable makeBenchTable(std::string name,
                                 std::unique_ptr<korvane::routes::RouteTable> routes, uint64_t seed,
                                 int queries, bool withZones) {
    int32_t left = 65535, top = 65535, right = 0, bottom = 0;
    for (int32_t i = 0; i < routes->routeCount && i < korvane::routes::kMaxRoutes; ++i) {
        const korvane::routes::RouteRecord& record = routes->records[i];
        for (int32_t k = 0; k < record.pointCount && k < korvane::routes::kMaxRoutePoints; ++k) {
            left = std::min(left, record.x[k]);
            right = std::max(right, record.x[k]);
            top = std::min(top, record.y[k]);
            bottom = std::max(bottom, record.y[k]);
        }
    }
    if (right < left) {
        left = top = 0;
        right = bottom = 1;
    }
    std::mt19937_64 engine(seed);
    const auto point = [&] {
        return korvane::planning::MapPoint{
            left + static_cast<int32_t>(engine() % uint64_t(right - left + 1)),
            top + static_cast<int32_t>(engine() % uint64_t(bottom - top + 1))};
    };
    BenchTable table{std::move(name), std::move(routes), {}, {}};
    for (int i = 0; i < queries; ++i) {
        const korvane::planning::MapPoint start = point();
        table.trips.push_back({start, point()});
        if (withZones) {
            table.zones.push_back(point());
        }
    }
    return table;
}

// 800 routes of 30 points alternating between the map's two far corners: every segment is
// 92,682 pixels long and has 185,364 samples, and every pair of routes meets everywhere.
inline std::unique_ptr<korvane::routes::RouteTable> makeHostileRoutes() {
    auto table = std::make_unique<korvane::routes::RouteTable>();
    for (int32_t i = 0; i < korvane::routes::kMaxRoutes; ++i) {
        korvane::routes::RouteRecord& record = table->records[i];
        record.number = 1 + i % korvane::routes::kMaxRouteNumber;
        record.kind = i % 2;
        record.pointCount = korvane::routes::kMaxRoutePoints;
        for (int32_t k = 0; k < korvane::routes::kMaxRoutePoints; ++k) {
            record.x[k] = k % 2 == 0 ? 0 : 65535;
            record.y[k] = k % 2 == 0 ? 0 : 65535;
        }
    }
    table->routeCount = korvane::routes::kMaxRoutes;
    return table;
}

// The largest table and, when it has been built, the demo city: the file KORVANE_BENCH_ROUTES
// names, else the one the build generates.
inline std::vector<std::unique_ptr<BenchTable>> worstAndDemoTables(uint64_t seed, int queries,
                                                                   bool withZones) {
    std::vector<std::unique_ptr<BenchTable>> tables;
    tables.push_back(std::make_unique<BenchTable>(
        makeBenchTable("worst", makeWorstCaseRoutes(), seed, queries, withZones)));
    const char* named = std::getenv("KORVANE_BENCH_ROUTES");
    const std::filesystem::path demo =
        named != nullptr && *named != '\0' ? std::filesystem::path(named) : KORVANE_DEMO_ROUTES;
    if (std::filesystem::is_regular_file(demo)) {
        auto routes = std::make_unique<korvane::routes::RouteTable>();
        korvane::routes::loadRouteTable(*routes, demo);
        tables.push_back(std::make_unique<BenchTable>(
            makeBenchTable("demo", std::move(routes), seed, queries, withZones)));
    } else {
        std::cerr << "No demo city at " << demo.string()
                  << " (set KORVANE_BENCH_ROUTES to a route database): skipping it.\n";
    }
    return tables;
}
