// The GTFS import on a whole city's feed: how long reading, converting and drawing take, and the
// process's peak memory. The feed is the Accra trotro network beside the project, or the one
// KORVANE_BENCH_FEED names; without either the benchmark says so and skips.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/gtfs/gtfs_import.h"

namespace {

std::filesystem::path feedFile() {
    if (const char* named = std::getenv("KORVANE_BENCH_FEED")) {
        return named;
    }
    return std::filesystem::path(KORVANE_SHARED_TESTDATA) / "gtfs/accra/GTFS_Accra.zip";
}

void BM_ImportFeed(benchmark::State& state) {
    GtfsImportOptions options;
    options.feed = feedFile();
    if (!std::filesystem::is_regular_file(options.feed) &&
        !std::filesystem::is_directory(options.feed)) {
        state.SkipWithError(("no feed at " + options.feed.string()).c_str());
        return;
    }
    options.attribution = "© OpenStreetMap contributors";
    int records = 0;
    for (auto _ : state) {
        const GtfsImport result = buildGtfsImport(options, {});
        if (!result.ok()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        records = result.summary.records;
        benchmark::DoNotOptimize(result.files);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["records"] = records;
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_ImportFeed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Drawing the map needs a GUI application, but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
