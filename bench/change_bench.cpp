// The speed of the search for trips with one change, on the largest table the program takes
// ("worst"), the demo city when it has been built, a legal file made to cost the sampling the
// most ("hostile") and 800 records along one main road ("crowded", where changes tie or nearly
// tie everywhere). Each query is one change search from a start to a destination spread over
// the part of the map the routes cover; the time column is the time of one query, the counter
// "trips" the trips a query offers on average and "cut" the share of queries cut short by the
// search's time budget. Settings: the defaults ("default"), and thresholds that let far more
// walking through ("lenient": K1 1500, K2 400), which gives the search many more pairs of routes
// to weigh.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "planning/change_search.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"
#include "settings/transfer_settings.h"

using namespace korvane::planning;
using namespace korvane::settings;

namespace {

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
    int64_t cut = 0;
    for (auto _ : state) {
        const auto& [start, destination] = table->trips[next++ % table->trips.size()];
        searchChangeTrips(*table->routes, settings, transfer, *changes, start, destination);
        trips += changes->count;
        cut += changes->complete ? 0 : 1;
        benchmark::DoNotOptimize(changes->count);
    }
    state.counters["trips"] =
        benchmark::Counter(static_cast<double>(trips), benchmark::Counter::kAvgIterations);
    state.counters["cut"] =
        benchmark::Counter(static_cast<double>(cut), benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::vector<std::unique_ptr<BenchTable>> tables = worstAndDemoTables(11, 32, false);
    tables.push_back(std::make_unique<BenchTable>(
        makeBenchTable("hostile", makeHostileRoutes(), 11, 32, false)));
    tables.push_back(std::make_unique<BenchTable>(
        makeBenchTable("crowded", makeCrowdedRoutes(), 11, 32, false)));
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
