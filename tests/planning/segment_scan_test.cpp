#include "planning/segment_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "planning/literal_capture.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;

namespace {

struct Segment {
    int32_t x1, y1, x2, y2;
};

// Segments and query points drawn to reach the scan's edges: the limits of the scan range,
// segments of length 0, horizontal, vertical and diagonal ones, points on a segment, beside it
// and far from it (which makes the runs of samples to scan long, for the vector kernel).
class ScanMaker {
public:
    explicit ScanMaker(uint64_t seed) : m_engine(seed) {}

    int32_t uniform(int32_t low, int32_t high) {  // low to high inclusive
        return low + static_cast<int32_t>(m_engine() %
                                          static_cast<uint64_t>(int64_t{high} - int64_t{low} + 1));
    }

    Segment segment(int32_t span) {
        const int32_t x1 = start(span);
        const int32_t y1 = start(span);
        switch (uniform(0, 5)) {
            case 0:
                return {x1, y1, x1, y1};
            case 1:
                return {x1, y1, end(x1, span), y1};
            case 2:
                return {x1, y1, x1, end(y1, span)};
            default:
                return {x1, y1, end(x1, span), end(y1, span)};
        }
    }

    MapPoint near(const Segment& s) {
        const int32_t spread = std::array{0, 2, 40, 3000}[static_cast<size_t>(uniform(0, 3))];
        const int64_t t = uniform(-100, 1100);
        const auto along = [&](int32_t a, int32_t b) {
            const int64_t v = a + (int64_t{b} - a) * t / 1000 + uniform(-spread, spread);
            return static_cast<int32_t>(std::clamp<int64_t>(v, -kEdge, kEdge));
        };
        return {along(s.x1, s.x2), along(s.y1, s.y2)};
    }

private:
    static constexpr int32_t kEdge = kScanCoordinateLimit - 1;

    int32_t start(int32_t span) {
        return uniform(0, 7) == 0 ? (uniform(0, 1) == 0 ? kEdge : -kEdge) : uniform(0, span);
    }
    int32_t end(int32_t from, int32_t span) {
        const int64_t to = int64_t{from} + uniform(-span, span);
        return static_cast<int32_t>(std::clamp<int64_t>(to, -kEdge, kEdge));
    }

    std::mt19937_64 m_engine;
};

// The vector kernel against the scalar one, bit for bit, on segments up to the whole scan range
// and points up to thousands of pixels away.
TEST(SegmentScan, TheVectorKernelGivesTheScalarBits) {
    if (fastestKernel() != Kernel::avx2) {
        GTEST_SKIP() << "this processor has no AVX2: only the scalar kernel runs";
    }
    ScanMaker maker(20261222);
    for (int32_t t = 0; t < 40000; ++t) {
        const int32_t span = std::array{8, 400, 65535, 1 << 23}[static_cast<size_t>(t % 4)];
        const Segment s = maker.segment(span);
        const MapPoint q = maker.near(s);
        SCOPED_TRACE(::testing::Message() << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << ","
                                          << s.y2 << ") q " << q.x << "," << q.y);
        const SegmentSamples samples = segmentSamples(s.x1, s.y1, s.x2, s.y2);
        ASSERT_EQ(captureOf(scanNearestSample(samples, q.x, q.y, Kernel::avx2)),
                  captureOf(scanNearestSample(samples, q.x, q.y, Kernel::scalar)));
    }
}

// Both kernels against the full scan of every sample, on segments short enough for it.
TEST(SegmentScan, BothKernelsFindTheFullScansSample) {
    ScanMaker maker(7);
    for (int32_t t = 0; t < 6000; ++t) {
        const Segment s = maker.segment(t % 2 == 0 ? 30 : 3000);
        const MapPoint q = maker.near(s);
        if (std::max(std::abs(int64_t{s.x2} - s.x1), std::abs(int64_t{s.y2} - s.y1)) > 5000) {
            continue;  // a segment from the scan range's limit: too long to scan whole here
        }
        SCOPED_TRACE(::testing::Message() << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << ","
                                          << s.y2 << ") q " << q.x << "," << q.y);
        const Capture full = captureOf(nearestOnSegment(s.x1, s.y1, s.x2, s.y2, q.x, q.y));
        const SegmentSamples samples = segmentSamples(s.x1, s.y1, s.x2, s.y2);
        for (const Kernel kernel : {Kernel::scalar, fastestKernel()}) {
            ASSERT_EQ(captureOf(scanNearestSample(samples, q.x, q.y, kernel)), full);
        }
    }
}

}  // namespace
