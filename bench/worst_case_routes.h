#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <random>

#include "routes/route_table.h"

// The largest table the program takes: 800 routes of 30 points each over a map of
// kWorstCaseMapSize x kWorstCaseMapSize pixels, made the same on every machine from a seed.
//
// Each route is a random walk like a real one across a city: it starts anywhere on the map and
// runs in steps of up to about 250 pixels that keep some of their direction, turning back at the
// map's edge. (Points thrown independently over the whole map would make every segment cross
// the city, which no route does.) About one route in three has kind 1, and about one in four
// repeats the number of the route before it, so that the repair and its number test both run.
//
// Only the engine's output sequence is used, never a standard distribution: the distributions'
// algorithms differ between library implementations, the engine's sequence does not.
inline constexpr int32_t kWorstCaseMapSize = 4000;

inline std::unique_ptr<korvane::routes::RouteTable> makeWorstCaseRoutes(uint64_t seed = 20240611) {
    std::mt19937_64 engine(seed);
    const auto uniform = [&engine](int32_t low, int32_t high) {  // low to high inclusive
        return low + static_cast<int32_t>(engine() % static_cast<uint64_t>(high - low + 1));
    };
    auto table = std::make_unique<korvane::routes::RouteTable>();
    for (int32_t i = 0; i < korvane::routes::kMaxRoutes; ++i) {
        korvane::routes::RouteRecord& record = table->records[i];
        const bool repeatsNumber = i > 0 && uniform(0, 3) == 0;
        record.number = repeatsNumber ? table->records[i - 1].number
                                      : uniform(1, korvane::routes::kMaxRouteNumber);
        record.kind = uniform(0, 2) == 0 ? 1 : 0;
        record.pointCount = korvane::routes::kMaxRoutePoints;
        int32_t x = uniform(0, kWorstCaseMapSize - 1);
        int32_t y = uniform(0, kWorstCaseMapSize - 1);
        int32_t dx = uniform(-250, 250);
        int32_t dy = uniform(-250, 250);
        for (int32_t k = 0; k < korvane::routes::kMaxRoutePoints; ++k) {
            record.x[k] = x;
            record.y[k] = y;
            dx = (dx + uniform(-250, 250)) / 2 + (dx > 0 ? 60 : -60);
            dy = (dy + uniform(-250, 250)) / 2 + (dy > 0 ? 60 : -60);
            if (x + dx < 0 || x + dx >= kWorstCaseMapSize) {
                dx = -dx;
            }
            if (y + dy < 0 || y + dy >= kWorstCaseMapSize) {
                dy = -dy;
            }
            x += dx;
            y += dy;
        }
    }
    table->routeCount = korvane::routes::kMaxRoutes;
    return table;
}

// 800 records within 6 pixels of one polyline: a city's main road that every route runs along
// for most of its way, there and back. The road has kMaxRoutePoints points `step` pixels apart
// along x on a gentle arc (its middle 3.6 % of its length off the chord). Record 2k runs a part
// of it forward and record 2k + 1 another part back, both with number k + 1; half the records
// keep the road's own points, so that many are the very same and the others share its
// segments exactly, and half move each point by up to 3 pixels along each axis. A change from
// one to another ties or nearly ties everywhere along the road.
inline std::unique_ptr<korvane::routes::RouteTable> makeCrowdedRoutes(int32_t step = 100,
                                                                      uint64_t seed = 20261221) {
    std::mt19937_64 engine(seed);
    const auto uniform = [&engine](int32_t low, int32_t high) {  // low to high inclusive
        return low + static_cast<int32_t>(engine() % static_cast<uint64_t>(high - low + 1));
    };
    std::array<int32_t, korvane::routes::kMaxRoutePoints> roadX{}, roadY{};
    for (int32_t k = 0; k < korvane::routes::kMaxRoutePoints; ++k) {
        roadX[k] = 100 + k * step;
        roadY[k] = 1000 - k * (korvane::routes::kMaxRoutePoints - 1 - k) * step / 200;
    }
    auto table = std::make_unique<korvane::routes::RouteTable>();
    for (int32_t i = 0; i < korvane::routes::kMaxRoutes; ++i) {
        korvane::routes::RouteRecord& record = table->records[i];
        record.number = 1 + i / 2;
        const int32_t first = uniform(0, 9);
        const int32_t last =
            uniform(korvane::routes::kMaxRoutePoints - 10, korvane::routes::kMaxRoutePoints - 1);
        const bool moved = uniform(0, 1) == 1;
        record.pointCount = last - first + 1;
        for (int32_t k = 0; k < record.pointCount; ++k) {
            const int32_t on = i % 2 == 0 ? first + k : last - k;
            record.x[k] = roadX[on] + (moved ? uniform(-3, 3) : 0);
            record.y[k] = roadY[on] + (moved ? uniform(-3, 3) : 0);
        }
    }
    table->routeCount = korvane::routes::kMaxRoutes;
    return table;
}
