// The planning's speed: one trip query (search and ranking) and one zone query on each path, the
// ranking alone, and one plain pass over the route table as the floor any query stands on. The
// tables: the largest the program takes ("worst"), the demo city when it has been built, and a
// legal file made to cost the literal sampling the most ("hostile"; the fast path only, since the
// literal path takes tens of seconds a query there). Items are routes examined (candidates
// ranked, for the ranking), so "items_per_second" reads as routes per second; the time column is
// the time of one query. Names read Query/table/path, so that the paths' ratio reads off one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "planning/candidate_table.h"
#include "planning/route_index.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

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

// Thresholds that let trips through on a large table, so that the ranking copies slots as well.
SearchSettings benchSettings() {
    SearchSettings settings;
    setDefaultSettings(settings);
    settings.K1 = 1500;
    settings.K2 = 400;
    return settings;
}

void benchTripQuery(benchmark::State& state, const BenchTable* table, PlanningPath path) {
    const SearchSettings settings = benchSettings();
    auto candidates = std::make_unique<CandidateTable>();
    NullPresenter presenter;
    // Built once for the table, as loading the routes builds it for the program's queries.
    const RouteIndex index(*table->routes);
    size_t next = 0;
    for (auto _ : state) {
        const auto& [start, destination] = table->trips[next++ % table->trips.size()];
        searchTrips(*table->routes, index, settings, *candidates, start, destination, path);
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
    const RouteIndex index(*table->routes);
    size_t next = 0;
    for (auto _ : state) {
        zoneQuery(*table->routes, index, settings, *candidates, presenter,
                  table->zones[next++ % table->zones.size()], path);
        benchmark::DoNotOptimize(candidates->count);
    }
    state.SetItemsProcessed(state.iterations() * table->routes->routeCount);
}

// The route index of the table, which loading the routes builds once for every query.
void benchRouteIndex(benchmark::State& state, const BenchTable* table) {
    for (auto _ : state) {
        const RouteIndex index(*table->routes);
        benchmark::DoNotOptimize(&index);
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

// All 800 slots hold candidates, in seeded random order of score, some of them equal (the
// exchange sort's worst case); with tied, the scores are only two, mixed at random, so that two
// groups of 400 equal scores are ordered.
void benchRankFullTable(benchmark::State& state, bool tied) {
    const SearchSettings settings = benchSettings();
    auto full = std::make_unique<CandidateTable>();
    std::mt19937_64 engine(11);
    for (int32_t k = 0; k < kMaxRoutes; ++k) {
        TripCandidate& slot = full->slots[k];
        slot.routeIndex = k;
        slot.routeNumber = 1 + k % kMaxRouteNumber;
        slot.score = static_cast<double>(engine() % (tied ? 2 : 4000)) / 1000.0;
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
    benchmark::RegisterBenchmark(("RouteIndex/" + table.name).c_str(), benchRouteIndex, &table)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("RankAndShowTrips/" + table.name).c_str(), benchRankAfterSearch,
                                 &table)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<std::unique_ptr<BenchTable>> tables = worstAndDemoTables(7, 16, true);
    for (const auto& table : tables) {
        registerFor(*table, true);
    }
    const BenchTable hostile = makeBenchTable("hostile", makeHostileRoutes(), 7, 16, true);
    registerFor(hostile, false);
    benchmark::RegisterBenchmark("RankAndShowTrips/full800", benchRankFullTable, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RankAndShowTrips/tied800", benchRankFullTable, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
