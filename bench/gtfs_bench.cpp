// The GTFS import on a whole city's feed: how long it takes in all and in its stages as its
// progress names them (reading the feed, the routes, drawing the map), and the process's peak
// memory. The feed is the Accra trotro network beside the project, or the one
// KORVANE_BENCH_FEED names; without either the benchmark says so and skips.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "import/gtfs_import.h"

using namespace korvane::gtfs;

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
    using Clock = std::chrono::steady_clock;
    std::map<std::string, double> stageSeconds;
    std::string stage;
    Clock::time_point stageStart;
    auto endStage = [&](Clock::time_point now) {
        if (!stage.empty()) {
            stageSeconds[stage] += std::chrono::duration<double>(now - stageStart).count();
        }
    };
    const ImportProgress progress = [&](std::string_view detailed, int, int) {
        // What follows a colon is how far the stage has come, not another stage.
        const std::string_view name = detailed.substr(0, detailed.find(':'));
        if (name != stage) {
            const Clock::time_point now = Clock::now();
            endStage(now);
            stage = name;
            stageStart = now;
        }
    };
    for (auto _ : state) {
        const GtfsImport result = buildGtfsImport(options, progress);
        endStage(Clock::now());
        stage.clear();
        if (!result.ok()) {
            state.SkipWithError(result.status.reason().c_str());
            return;
        }
        records = result.summary.records;
        benchmark::DoNotOptimize(result.files);
    }
    for (const auto& [name, seconds] : stageSeconds) {
        std::string key = name;
        std::replace(key.begin(), key.end(), ' ', '_');
        state.counters[key + "_ms"] = seconds * 1000 / static_cast<double>(state.iterations());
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
