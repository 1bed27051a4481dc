// The settings file at 100 MB (two million lines of other sections, the four keys at the end):
// how long loading and saving take, and the peak memory of the process. A file this large is
// not what anyone writes by hand, but it must cost no more than its bytes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/search_settings.h"

using namespace korvane::settings;

namespace {

constexpr size_t kFileBytes = size_t{100} << 20;

const std::filesystem::path& largeFile() {
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const std::filesystem::path path = std::filesystem::path(pattern) / "korvane.ini";
        std::string text = "; a very large settings file\n[other]\n";
        const std::string line = "some_key=" + std::string(40, 'v') + "\n";
        while (text.size() < kFileBytes) {
            text += line;
        }
        text += "[options]\nK1=250\nK2=30\nK3=5\nskor=8\n";
        std::ofstream(path, std::ios::binary) << text;
        std::atexit([] { std::filesystem::remove_all(largeFile().parent_path()); });
        return path;
    }();
    return file;
}

long peakMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void BM_LoadLargeSettingsFile(benchmark::State& state) {
    const std::filesystem::path& file = largeFile();
    for (auto _ : state) {
        SearchSettings settings;
        loadSettings(settings, file);
        benchmark::DoNotOptimize(settings);
    }
    state.counters["peak_MB"] = static_cast<double>(peakMegabytes());
}
BENCHMARK(BM_LoadLargeSettingsFile)->Unit(benchmark::kMillisecond);

void BM_SaveLargeSettingsFile(benchmark::State& state) {
    const std::filesystem::path& file = largeFile();
    int32_t k1 = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(saveSettings(SearchSettings{++k1, 30, 5, 8}, file));
    }
    state.counters["peak_MB"] = static_cast<double>(peakMegabytes());
}
BENCHMARK(BM_SaveLargeSettingsFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
