// The speed of the search for trips with one change, on the largest table the program takes
// ("worst"), the demo city when it has been built, and a legal file made to cost the sampling
// the most ("hostile"). Each query is one change search from a start to a destination spread
// over the part of the map the routes cover; the time column is the time of one query, and the
// counter "trips" the trips a query offers on average. Settings: the defaults ("default"), and
// thresholds that let far more walking through ("lenient": K1 1500, K2 400), which gives the
// search many more pairs of routes to weigh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/worst_case_routes.h"
#include "planning/change_search.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"

namespace {

struct BenchTable {
    std::string name;
    std::unique_ptr<RouteTable> routes;
    std::vector<std::pair<MapPoint, MapPoint>> trips;  // start, destination
};

BenchTable makeBenchTable(std::string name, std::unique_ptr<RouteTable> routes) {
    int32_t left = 65535, top = 65535, right = 0, bottom = 0;
    for (int32_t i = 0; i < routes->routeCount && i < kMaxRoutes; ++i) {
        const RouteRecord& record = routes->records[i];
        for (int32_t k = 0; k < record.pointCount && k < kMaxRoutePoints; ++k) {
            left = std::min(left, record.x[k]);
            right = std::max(right, record.x[k]);
            top = std::min(top, record.y[k]);
            bottom = std::max(bottom, record.y[k]);
        }
    }
    if (right < left) {
        left = top = right = bottom = 0;
    }
    std::mt19937_64 engine(11);
    const auto point = [&] {
        return MapPoint{left + static_cast<int32_t>(engine() % uint64_t(right - left + 1)),
                        top + static_cast<int32_t>(engine() % uint64_t(bottom - top + 1))};
    };
    BenchTable table{std::move(name), std::move(routes), {}};
    for (int i = 0; i < 32; ++i) {
        const MapPoint start = point();
        table.trips.push_back({start, point()});
    }
    return table;
}

// 800 routes of 30 points alternating between the map's two far corners: every segment is
// 92,682 pixels long and has 185,364 samples, and every pair of routes meets everywhere.
std::unique_ptr<RouteTable> makeHostileRoutes() {
    auto table = std::make_unique<RouteTable>();
    for (int32_t i = 0; i < kMaxRoutes; ++i) {
        RouteRecord& record = table->records[i];
        record.number = 1 + i % kMaxRouteNumber;
        record.kind = i % 2;
        record.pointCount = kMaxRoutePoints;
        for (int32_t k = 0; k < kMaxRoutePoints; ++k) {
            record.x[k] = k % 2 == 0 ? 0 : 65535;
            record.y[k] = k % 2 == 0 ? 0 : 65535;
        }
    }
    table->routeCount = kMaxRoutes;
    return table;
}

void benchChangeSearch(benchmark::State& state, const BenchTable* table, bool lenient) {
    SearchSettings settings;
    setDefaultSettings(settings);
    if (lenient) {
        settings.K1 = 1500;
        settings.K2 = 400;
    }
    TransferSettings transfer;
    setDefaultTransferSettings(transfer);
    auto changes = std::make_unique<ChangeTable>();
    size_t next = 0;
    int64_t trips = 0;
    for (auto _ : state) {
        const auto& [start, destination] = table->trips[next++ % table->trips.size()];
        searchChangeTrips(*table->routes, settings, transfer, *changes, start, destination);
        trips += changes->count;
        benchmark::DoNotOptimize(changes->count);
    }
    state.counters["trips"] =
        benchmark::Counter(static_cast<double>(trips), benchmark::Counter::kAvgIterations);
}

std::filesystem::path demoRoutesFile() {
    if (const char* file = std::getenv("KORVANE_BENCH_ROUTES"); file != nullptr && *file != '\0') {
        return file;
    }
    return KORVANE_DEMO_ROUTES;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::vector<std::unique_ptr<BenchTable>> tables;
    tables.push_back(std::make_unique<BenchTable>(makeBenchTable("worst", makeWorstCaseRoutes())));
    const std::filesystem::path demo = demoRoutesFile();
    if (std::filesystem::is_regular_file(demo)) {
        auto routes = std::make_unique<RouteTable>();
        loadRouteTable(*routes, demo);
        tables.push_back(std::make_unique<BenchTable>(makeBenchTable("demo", std::move(routes))));
    } else {
        std::cerr << "No demo city at " << demo.string()
                  << " (set KORVANE_BENCH_ROUTES to a route database): skipping it.\n";
    }
    tables.push_back(std::make_unique<BenchTable>(makeBenchTable("hostile", makeHostileRoutes())));
    for (const auto& table : tables) {
        for (const bool lenient : {false, true}) {
            const std::string name =
                "Change/" + table->name + "/" + (lenient ? "lenient" : "default");
            benchmark::RegisterBenchmark(name.c_str(), benchChangeSearch, table.get(), lenient)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
