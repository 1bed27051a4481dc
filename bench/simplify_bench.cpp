// The line work of the GTFS import on long lines: a record of 30 points from a shape, its
// deviation, a stop's place along the shape, and thinning a shape for drawing. The zigzag is the
// hard case for Douglas-Peucker (every split just inside one end of its span); the winding street
// is the ordinary one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "import/line_simplify.h"

using namespace korvane::gtfs;

namespace {

std::vector<PixelPoint> zigzag(int64_t n) {
    std::vector<PixelPoint> line;
    line.reserve(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        line.push_back({static_cast<double>(k) * 0.01, k % 2 == 0 ? 0.0 : 1.0});
    }
    return line;
}

std::vector<PixelPoint> windingStreet(int64_t n) {
    std::vector<PixelPoint> line;
    line.reserve(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(n);
        line.push_back({3000 * t, 900 + 400 * std::sin(t * 17) + 60 * std::sin(t * 211)});
    }
    return line;
}

template <std::vector<PixelPoint> (*Line)(int64_t)>
void BM_SimplifyLine(benchmark::State& state) {
    const std::vector<PixelPoint> line = Line(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(simplifyLine(line, 30));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SimplifyLine<zigzag>)->Arg(100'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplifyLine<windingStreet>)
    ->Arg(100'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond);

template <std::vector<PixelPoint> (*Line)(int64_t)>
void BM_LargestDeviation(benchmark::State& state) {
    const std::vector<PixelPoint> line = Line(state.range(0));
    const std::vector<WholePixel> record = simplifyLine(line, 30);
    for (auto _ : state) {
        benchmark::DoNotOptimize(largestDeviation(line, record));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LargestDeviation<zigzag>)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestDeviation<windingStreet>)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

// One stop; the import places each of a trip's stops so.
void BM_LocateOnLine(benchmark::State& state) {
    const std::vector<PixelPoint> line = windingStreet(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(locateOnLine(line, {1500, 900}));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LocateOnLine)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

template <std::vector<PixelPoint> (*Line)(int64_t)>
void BM_ThinLine(benchmark::State& state) {
    const std::vector<PixelPoint> line = Line(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(thinLine(line, 0.5));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ThinLine<zigzag>)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThinLine<windingStreet>)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
