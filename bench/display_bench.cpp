// The map display with a large scanned city map, 10000 x 8000 pixels at 8 bits: how long the
// map takes to load and to become the two surfaces, how much memory that takes at its peak, and
// how long clearing the overlays takes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QGuiApplication>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/map_image.h"
#include "display/map_surfaces.h"

using namespace korvane::display;

namespace {

constexpr int32_t kWidth = 10000;
constexpr int32_t kHeight = 8000;

void put(std::vector<std::byte>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

// An 8-bit bitmap file with a 256-colour table and diagonal stripes of every colour.
const std::vector<std::byte>& largeMapFile() {
    static const std::vector<std::byte> file = [] {
        const uint32_t offBits = 14 + 40 + 256 * 4;
        const uint32_t size = offBits + static_cast<uint32_t>(kWidth) * kHeight;
        std::vector<std::byte> out(size);
        out[0] = std::byte{'B'};
        out[1] = std::byte{'M'};
        put(out, 2, size, 4);
        put(out, 10, offBits, 4);
        put(out, 14, 40, 4);
        put(out, 18, kWidth, 4);
        put(out, 22, kHeight, 4);
        put(out, 26, 1, 2);
        put(out, 28, 8, 2);
        for (uint32_t i = 0; i < 256; ++i) {
            put(out, 54 + 4 * i, (i << 16) | ((255 - i) << 8) | ((i * 7) & 0xFF), 4);
        }
        for (int32_t y = 0; y < kHeight; ++y) {
            std::byte* row = out.data() + offBits + static_cast<size_t>(y) * kWidth;
            for (int32_t x = 0; x < kWidth; ++x) {
                row[x] = static_cast<std::byte>(((x + y) / 16) & 0xFF);
            }
        }
        return out;
    }();
    return file;
}

void loadOrFail(benchmark::State& state, MapImage& map) {
    const MapLoadResult result = loadMapImage(map, largeMapFile());
    if (!result.ok) {
        state.SkipWithError(result.reason.c_str());
    }
}

void BM_LoadMapImage(benchmark::State& state) {
    largeMapFile();
    for (auto _ : state) {
        MapImage map;
        loadOrFail(state, map);
        benchmark::DoNotOptimize(map.pixels.constBits());
    }
}
BENCHMARK(BM_LoadMapImage)->Unit(benchmark::kMillisecond);

void BM_CreateMapSurfaces(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MapImage map;
        loadOrFail(state, map);
        MapSurfaces surfaces;
        MapViewState view;
        state.ResumeTiming();
        createMapSurfaces(surfaces, map, QSize(1280, 960), view);
        benchmark::DoNotOptimize(surfaces.working.constBits());
    }
}
BENCHMARK(BM_CreateMapSurfaces)->Unit(benchmark::kMillisecond);

void BM_ClearOverlays(benchmark::State& state) {
    MapImage map;
    loadOrFail(state, map);
    MapSurfaces surfaces;
    MapViewState view;
    createMapSurfaces(surfaces, map, QSize(1280, 960), view);
    for (auto _ : state) {
        state.PauseTiming();
        QPainter(&drawingSurface(surfaces)).fillRect(QRect(100, 100, 3000, 2000), Qt::red);
        surfaces.drawn.add(QRect(100, 100, 3000, 2000));
        state.ResumeTiming();
        clearOverlays(surfaces);
    }
}
BENCHMARK(BM_ClearOverlays)->Unit(benchmark::kMillisecond);

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr const char* kMeasureOption = "--measure-peak-memory";

// Run as a process of its own (the benchmark started again with kMeasureOption): the peak
// resident memory with the file's bytes held, after loading the map and after making the
// surfaces, in kilobytes, written to standard output.
int measurePeakMemory() {
    largeMapFile();
    const long withFile = peakResidentKilobytes();
    MapImage map;
    loadMapImage(map, largeMapFile());
    const long afterLoad = peakResidentKilobytes();
    MapSurfaces surfaces;
    MapViewState view;
    createMapSurfaces(surfaces, map, QSize(1280, 960), view);
    std::printf("%ld %ld %ld\n", withFile, afterLoad, peakResidentKilobytes());
    return 0;
}

// A fresh process, so that nothing else the benchmark did counts; started with exec rather than
// a bare fork, since Qt's image code keeps worker threads that a forked child would not have.
void BM_PeakMemory(benchmark::State& state) {
    long peaks[3] = {};
    for (auto _ : state) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        FILE* child = popen(("'" + self + "' " + kMeasureOption).c_str(), "r");
        if (child == nullptr ||
            std::fscanf(child, "%ld %ld %ld", &peaks[0], &peaks[1], &peaks[2]) != 3) {
            state.SkipWithError("the measuring process failed");
        }
        if (child != nullptr) {
            pclose(child);
        }
    }
    state.counters["with_file_MB"] = static_cast<double>(peaks[0]) / 1024;
    state.counters["load_peak_MB"] = static_cast<double>(peaks[1]) / 1024;
    state.counters["surfaces_peak_MB"] = static_cast<double>(peaks[2]) / 1024;
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kMeasureOption) == 0) {
        return measurePeakMemory();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
