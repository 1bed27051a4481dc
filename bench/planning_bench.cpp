// The planning's speed: one trip query (search and ranking) and one zone query on each path, the
// ranking alone, and one plain pass over the route table as the floor any query stands on. The
// tables: the largest the program takes ("worst"), the demo city when it has been built, and a
// legal file made to cost the literal sampling the most ("hostile"; the fast path only, since the
// literal path takes tens of seconds a query there). Items are routes examined (candidates
// ranked, for the ranking), so "items_per_second" reads as routes per second; the time column is
// the time of one query. Names read Query/table/path, so that the paths' ratio reads off one run.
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
#include "planning/candidate_table.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

namespace {

// Draws and lists nothing: the benchmarks measure the planning alone.
class NullPresenter final : public Presenter {
public:
    void drawTrip(int32_t, const CapturePoint&, const CapturePoint&, bool) override {}
    void drawWholeRoute(int32_t) override {}
    void openRouteList() override {}
    void clearRouteList() override {}
    void addRouteLine(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
};

// A table to measure on, with query points spread over the part of the map its routes cover.
struct BenchTable {
    std::string name;
    std::unique_ptr<RouteTable> routes;
    std::vector<std::pair<MapPoint, MapPoint>> trips;  // start, destination
    std::vector<MapPoint> zones;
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
        left = top = 0;
        right = bottom = 1;
    }
    std::mt19937_64 engine(7);
    const auto point = [&] {
        return MapPoint{left + static_cast<int32_t>(engine() % uint64_t(right - left + 1)),
                        top + static_cast<int32_t>(engine() % uint64_t(bottom - top + 1))};
    };
    BenchTable table{std::move(name), std::move(routes), {}, {}};
    for (int i = 0; i < 16; ++i) {
        const MapPoint start = point();
        table.trips.push_back({start, point()});
        table.zones.push_back(point());
    }
    return table;
}

// Thresholds that let trips through on a large table, so that the ranking copies slots as well.
SearchSettings benchSettings() {
    SearchSettings settings;
    setDefaultSettings(settings);
    settings.K1 = 1500;
    settings.K2 = 400;
    return settings;
}

// 800 routes of 30 points alternating between the map's two far corners: every segment is
// 92,682 pixels long and has 185,364 samples.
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

void benchTripQuery(benchmark::State& state, const BenchTable* table, PlanningPath path) {
    const SearchSettings settings = benchSettings();
    auto candidates = std::make_unique<CandidateTable>();
    NullPresenter presenter;
    size_t next = 0;
    for (auto _ : state) {
        const auto& [start, destination] = table->trips[next++ % table->trips.size()];
        searchTrips(*table->routes, settings, *candidates, start, destination, path);
        rankAndShowTrips(*candidates, settings, presenter, path);
        benchmark::DoNotOptimize(candidates->shownCount);
    }
    state.SetItemsProcessed(state.iterations() * table->routes->routeCount);
}

void benchZoneQuery(benchmark::State& state, const BenchTable* table, PlanningPath path) {
    SearchSettings settings = benchSettings();
    settings.K3 = 30;
    auto candidates = std::make_unique<CandidateTable>();
    NullPresenter presenter;
    size_t next = 0;
    for (auto _ : state) {
        zoneQuery(*table->routes, settings, *candidates, presenter,
                  table->zones[next++ % table->zones.size()], path);
        benchmark::DoNotOptimize(candidates->count);
    }
    state.SetItemsProcessed(state.iterations() * table->routes->routeCount);
}

// One pass over every point of every route, summing them: what reading the table alone costs.
void benchTableRead(benchmark::State& state, const BenchTable* table) {
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t i = 0; i < table->routes->routeCount; ++i) {
            const RouteRecord& record = table->routes->records[i];
            for (int32_t k = 0; k < record.pointCount && k < kMaxRoutePoints; ++k) {
                sum += record.x[k] + record.y[k];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * table->routes->routeCount);
}

// The ranking of what one trip search left, restored before every pass.
void benchRankAfterSearch(benchmark::State& state, const BenchTable* table) {
    const SearchSettings settings = benchSettings();
    auto searched = std::make_unique<CandidateTable>();
    searchTrips(*table->routes, settings, *searched, table->trips[0].first, table->trips[0].second);
    auto candidates = std::make_unique<CandidateTable>();
    NullPresenter presenter;
    for (auto _ : state) {
        state.PauseTiming();
        *candidates = *searched;
        state.ResumeTiming();
        rankAndShowTrips(*candidates, settings, presenter);
        benchmark::DoNotOptimize(candidates->shownCount);
    }
    state.counters["candidates"] = searched->count;
    state.SetItemsProcessed(state.iterations() * searched->count);
}

// The sort's worst case: all 800 slots hold candidates, in seeded random order of score.
void benchRankFullTable(benchmark::State& state) {
    const SearchSettings settings = benchSettings();
    auto full = std::make_unique<CandidateTable>();
    std::mt19937_64 engine(11);
    for (int32_t k = 0; k < kMaxRoutes; ++k) {
        TripCandidate& slot = full->slots[k];
        slot.routeIndex = k;
        slot.routeNumber = 1 + k % kMaxRouteNumber;
        slot.score = static_cast<double>(engine() % 4000) / 1000.0;
        slot.boarding.walk = static_cast<double>(engine() % 300);
        slot.alighting.walk = static_cast<double>(engine() % 300);
    }
    full->count = kMaxRoutes;
    auto candidates = std::make_unique<CandidateTable>();
    NullPresenter presenter;
    for (auto _ : state) {
        state.PauseTiming();
        *candidates = *full;
        state.ResumeTiming();
        rankAndShowTrips(*candidates, settings, presenter);
        benchmark::DoNotOptimize(candidates->shownCount);
    }
    state.SetItemsProcessed(state.iterations() * kMaxRoutes);
}

struct PathName {
    PlanningPath path;
    const char* name;
};
constexpr PathName kPaths[] = {{PlanningPath::literal, "literal"}, {PlanningPath::fast, "fast"}};

void registerFor(const BenchTable& table, bool withLiteral) {
    for (const PathName& path : kPaths) {
        if (path.path == PlanningPath::literal && !withLiteral) {
            continue;
        }
        const std::string suffix = "/" + table.name + "/" + path.name;
        benchmark::RegisterBenchmark(("Trip" + suffix).c_str(), benchTripQuery, &table, path.path)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Zone" + suffix).c_str(), benchZoneQuery, &table, path.path)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("TableRead/" + table.name).c_str(), benchTableRead, &table)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("RankAndShowTrips/" + table.name).c_str(), benchRankAfterSearch,
                                 &table)
        ->Unit(benchmark::kMicrosecond);
}

// The demo city: the file KORVANE_BENCH_ROUTES names, else the one the build generates.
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
    for (const auto& table : tables) {
        registerFor(*table, true);
    }
    const BenchTable hostile = makeBenchTable("hostile", makeHostileRoutes());
    registerFor(hostile, false);
    benchmark::RegisterBenchmark("RankAndShowTrips/full800", benchRankFullTable)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
