// The map display with a large scanned city map, 10000 x 8000 pixels at 8 bits: how long the
// map takes to load, to become the two surfaces and to be shown in a view; what the first
// drawing costs (the working surface takes its own pixels then); how long clearing the overlays
// takes after one trip and after a large drawing; and how much memory all that takes at its
// peak, in megabytes and in 32-bit surfaces of the map.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/map_image.h"
#include "display/map_surfaces.h"
#include "display/overlay_drawing.h"
#include "routes/route_table.h"

using namespace korvane::display;
using korvane::planning::CapturePoint;
using korvane::routes::kMaxRoutePoints;
using korvane::routes::RouteRecord;
using korvane::routes::RouteTable;

namespace {

constexpr int32_t kWidth = 10000;
constexpr int32_t kHeight = 8000;
const QSize kViewSize(1280, 960);
// One 32-bit surface of the map, in megabytes: the unit the peaks are also given in.
constexpr double kSurfaceMegabytes = double{kWidth} * kHeight * 4 / (1024 * 1024);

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

// The same from a file, as the program loads it: the file read whole, then decoded.
void BM_LoadMapFile(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("korvane-display-bench-" + std::to_string(getpid()) + ".dat");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(largeMapFile().data()),
                  static_cast<std::streamsize>(largeMapFile().size()));
    }
    for (auto _ : state) {
        MapImage map;
        const MapLoadResult result = loadMapImage(map, file);
        if (!result.ok) {
            state.SkipWithError(result.reason.c_str());
        }
        benchmark::DoNotOptimize(map.pixels.constBits());
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadMapFile)->Unit(benchmark::kMillisecond);

void BM_CreateMapSurfaces(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MapImage map;
        loadOrFail(state, map);
        MapSurfaces surfaces;
        MapViewState view;
        state.ResumeTiming();
        createMapSurfaces(surfaces, map, kViewSize, view);
        benchmark::DoNotOptimize(surfaces.working.constBits());
    }
}
BENCHMARK(BM_CreateMapSurfaces)->Unit(benchmark::kMillisecond);

// The view's top-left part of the map painted into an image of the view's size.
void paintView(const MapSurfaces& surfaces, const MapViewState& view) {
    QImage frame(kViewSize, QImage::Format_RGB32);
    QPainter painter(&frame);
    paintMapView(painter, surfaces, view);
    benchmark::DoNotOptimize(frame.constBits());
}

// From the file's bytes to the first view painted: what the window waits for before it shows
// the map (the rest of its start-up does not grow with the map).
void BM_MapShown(benchmark::State& state) {
    largeMapFile();
    for (auto _ : state) {
        MapImage map;
        loadOrFail(state, map);
        MapSurfaces surfaces;
        MapViewState view;
        createMapSurfaces(surfaces, map, kViewSize, view);
        paintView(surfaces, view);
        state.PauseTiming();
        releaseMapSurfaces(surfaces);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapShown)->Unit(benchmark::kMillisecond);

// A route of 30 points across the map on gentle curves, segments of some 330 pixels, as a
// scanned city's routes run; and a trip on it from the fourth segment to the twenty-first.
std::unique_ptr<RouteTable> crossingRoute() {
    auto routes = std::make_unique<RouteTable>();
    RouteRecord& route = routes->records[0];
    route.number = 1;
    route.pointCount = kMaxRoutePoints;
    for (int k = 0; k < kMaxRoutePoints; ++k) {
        route.x[static_cast<size_t>(k)] = 200 + 330 * k;
        route.y[static_cast<size_t>(k)] =
            4000 + static_cast<int32_t>(std::lround(1500 * std::sin(k * 0.7)));
    }
    routes->routeCount = 1;
    return routes;
}

void drawTrip(const RouteTable& routes, MapSurfaces& surfaces, MapViewState& view) {
    const RouteRecord& route = routes.records[0];
    const CapturePoint boarding{static_cast<double>(route.x[3]), static_cast<double>(route.y[3]),
                                150, 0, 3};
    const CapturePoint alighting{static_cast<double>(route.x[21]), static_cast<double>(route.y[21]),
                                 150, 0, 20};
    view.start = {route.x[3] - 100, route.y[3] + 110};
    view.destination = {route.x[21] + 90, route.y[21] - 120};
    OverlayDrawer(routes, surfaces, view, nullptr).drawTrip(0, boarding, alighting, true);
}

// The first trip drawn on surfaces just made: the working surface takes its own 32-bit pixels,
// the whole map, before the trip is drawn over it.
void BM_FirstDrawing(benchmark::State& state) {
    const std::unique_ptr<RouteTable> routes = crossingRoute();
    for (auto _ : state) {
        state.PauseTiming();
        MapImage map;
        loadOrFail(state, map);
        MapSurfaces surfaces;
        MapViewState view;
        createMapSurfaces(surfaces, map, kViewSize, view);
        state.ResumeTiming();
        drawTrip(*routes, surfaces, view);
        benchmark::DoNotOptimize(surfaces.working.constBits());
        state.PauseTiming();
        releaseMapSurfaces(surfaces);
        state.ResumeTiming();
    }
}
// Each iteration loads the map and makes the surfaces untimed; a few of them tell the figure.
BENCHMARK(BM_FirstDrawing)->Iterations(8)->Unit(benchmark::kMillisecond);

// Clearing after one trip with its whole route, as after each query.
void BM_ClearAfterTrip(benchmark::State& state) {
    const std::unique_ptr<RouteTable> routes = crossingRoute();
    MapImage map;
    loadOrFail(state, map);
    MapSurfaces surfaces;
    MapViewState view;
    createMapSurfaces(surfaces, map, kViewSize, view);
    for (auto _ : state) {
        state.PauseTiming();
        drawTrip(*routes, surfaces, view);
        state.ResumeTiming();
        clearOverlays(surfaces);
    }
}
BENCHMARK(BM_ClearAfterTrip)->Unit(benchmark::kMillisecond);

// Clearing after a drawing of 3000 x 2000 pixels, the most a view full of routes could hold.
void BM_ClearOverlays(benchmark::State& state) {
    MapImage map;
    loadOrFail(state, map);
    MapSurfaces surfaces;
    MapViewState view;
    createMapSurfaces(surfaces, map, kViewSize, view);
    const QRect drawn(100, 100, 3000, 2000);
    for (auto _ : state) {
        state.PauseTiming();
        QPainter(&drawingSurface(surfaces)).fillRect(drawn, Qt::red);
        surfaces.drawn.add(drawn);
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
// resident memory with the file's bytes held, after loading the map, after making the surfaces
// and painting the first view, after drawing one trip and after clearing it, in kilobytes,
// written to standard output.
int measurePeakMemory() {
    const std::unique_ptr<RouteTable> routes = crossingRoute();
    largeMapFile();
    const long withFile = peakResidentKilobytes();
    MapImage map;
    loadMapImage(map, largeMapFile());
    const long afterLoad = peakResidentKilobytes();
    MapSurfaces surfaces;
    MapViewState view;
    createMapSurfaces(surfaces, map, kViewSize, view);
    paintView(surfaces, view);
    const long afterSurfaces = peakResidentKilobytes();
    drawTrip(*routes, surfaces, view);
    paintView(surfaces, view);
    const long afterDrawing = peakResidentKilobytes();
    clearOverlays(surfaces);
    std::printf("%ld %ld %ld %ld %ld\n", withFile, afterLoad, afterSurfaces, afterDrawing,
                peakResidentKilobytes());
    return 0;
}

// A fresh process, so that nothing else the benchmark did counts; started with exec rather than
// a bare fork, since Qt's image code keeps worker threads that a forked child would not have.
// The "_surfaces" counters are the growth over the peak with the file's bytes alone (what the
// process held before the map), in 32-bit surfaces of the map.
void BM_PeakMemory(benchmark::State& state) {
    long peaks[5] = {};
    for (auto _ : state) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        FILE* child = popen(("'" + self + "' " + kMeasureOption).c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%ld %ld %ld %ld %ld", &peaks[0], &peaks[1],
                                            &peaks[2], &peaks[3], &peaks[4]) != 5) {
            state.SkipWithError("the measuring process failed");
        }
        if (child != nullptr) {
            pclose(child);
        }
    }
    const auto megabytes = [](long kilobytes) { return static_cast<double>(kilobytes) / 1024; };
    state.counters["with_file_MB"] = megabytes(peaks[0]);
    state.counters["load_peak_MB"] = megabytes(peaks[1]);
    state.counters["surfaces_peak_MB"] = megabytes(peaks[2]);
    state.counters["drawn_peak_MB"] = megabytes(peaks[3]);
    state.counters["cleared_peak_MB"] = megabytes(peaks[4]);
    state.counters["surfaces_peak_surfaces"] = megabytes(peaks[2] - peaks[0]) / kSurfaceMegabytes;
    state.counters["drawn_peak_surfaces"] = megabytes(peaks[3] - peaks[0]) / kSurfaceMegabytes;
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
