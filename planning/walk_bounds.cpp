#include "planning/walk_bounds.h"

#include <algorithm>
#include <cmath>

#if KORVANE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace korvane::planning {

using routes::RouteRecord;
using settings::SearchSettings;

namespace {

// A little more than sqrt 2: how far a sample lies from its ideal point at most. The excess
// covers the rounding of the distances it is taken from.
constexpr double kSampleReach = 1.4142135623730951 + 1e-6;
// From a segment's walk floor to a walk its nearest sample is sure not to exceed: some sample
// lies within sqrt 2 + 1/2 of every point of the segment (they are at most half a pixel apart).
constexpr double kCeilingAboveFloor = 2 * kSampleReach + 0.5;

// The capture range's last step, from the greatest weighed quantity that some candidate is sure
// to reach (bestHigh, less kCeilingAboveFloor), the highest floor and the ride to the route's
// end over skor: far above the rounding of the comparisons over the route's turns, and of the
// products of the first step.
double rangeLimit(double bestHigh, double highestFloor, double end) {
    return bestHigh + kCeilingAboveFloor + 1e-9 * (highestFloor + kCeilingAboveFloor + end + 1.0);
}

// The distance from (x, y) to segment k, as a walk floor: less the most a sample lies from its
// ideal point. Within the scan range every product here but two is exact, and the distance is
// off by less than 1e-8: far below the margin in kSampleReach.
inline double walkFloor(const RouteGeometry& route, int32_t k, double x, double y) {
    const RouteRecord& r = *route.record;
    const double x0 = pointX(r, k);
    const double y0 = pointY(r, k);
    const double dx = pointX(r, k + 1) - x0;
    const double dy = pointY(r, k + 1) - y0;
    const double ux = x - x0;
    const double uy = y - y0;
    const double along = (ux * dx + uy * dy) * route.inverseSquaredLength[k];
    const double t = std::min(std::max(along, 0.0), 1.0);
    const double ex = ux - t * dx;
    const double ey = uy - t * dy;
    return std::sqrt(ex * ex + ey * ey) - kSampleReach;
}

// What a box leaves between q and it along one axis.
inline int64_t outside(int64_t q, int64_t low, int64_t high) {
    return q < low ? low - q : (q > high ? q - high : int64_t{0});
}

bool allSegmentsAtLeastScalar(const RouteGeometry& route, int32_t qx, int32_t qy,
                              int64_t distance) {
    const RouteRecord& r = *route.record;
    for (int32_t s = 0; s < route.segmentCount; ++s) {
        const int64_t x = qx;
        const int64_t y = qy;
        const bool far = x + distance <= std::min(r.x[s], r.x[s + 1]) ||
                         x - distance >= std::max(r.x[s], r.x[s + 1]) ||
                         y + distance <= std::min(r.y[s], r.y[s + 1]) ||
                         y - distance >= std::max(r.y[s], r.y[s + 1]);
        if (!far) {
            return false;
        }
    }
    return true;
}

void boxesWithinReachScalar(const RouteBoxes& boxes, int32_t from, int32_t count, MapPoint first,
                            const MapPoint* second, double walkLimit, uint8_t* within) {
    for (int32_t i = from; i < count; ++i) {
        const size_t r = static_cast<size_t>(i);
        const auto floor = [&boxes, r](MapPoint q) {
            const int64_t bx = outside(q.x, boxes.left[r], boxes.right[r]);
            const int64_t by = outside(q.y, boxes.top[r], boxes.bottom[r]);
            return std::sqrt(static_cast<double>(bx * bx + by * by));
        };
        // A route outside the scan range is not weighed by its box (the literal search takes
        // it), and its box's squares could leave 64 bits.
        within[i] = boxes.scannable[r] == 0 ||
                            (second != nullptr ? floor(first) + floor(*second) < walkLimit
                                               : floor(first) < walkLimit)
                        ? 1
                        : 0;
    }
}

void walkFloorsScalar(const RouteGeometry& route, double x, double y, WalkFloors& floors) {
    double least = INFINITY;
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        floors.segment[k] = walkFloor(route, k, x, y);
        least = std::min(least, floors.segment[k]);
    }
    floors.least = least;
}

void walkFloorsScalar(const RouteGeometry& route, double x1, double y1, double x2, double y2,
                      WalkFloors& firstFloors, WalkFloors& secondFloors) {
    double least1 = INFINITY;
    double least2 = INFINITY;
    for (int32_t k = 0; k < route.segmentCount; ++k) {
        firstFloors.segment[k] = walkFloor(route, k, x1, y1);
        secondFloors.segment[k] = walkFloor(route, k, x2, y2);
        least1 = std::min(least1, firstFloors.segment[k]);
        least2 = std::min(least2, secondFloors.segment[k]);
    }
    firstFloors.least = least1;
    secondFloors.least = least2;
}

// One mode's range from the lows of its segments (the least weighed quantity each can reach),
// once the limit is known. Selections rather than branches: which segments are in is as good as
// random.
CaptureRange rangeWithin(const double* low, const WalkFloors& floors, int32_t segments,
                         double limit) {
    CaptureRange range;
    range.first = segments;
    range.last = -1;
    range.leastWalk = INFINITY;
    for (int32_t k = 0; k < segments; ++k) {
        const bool in = low[k] <= limit;
        range.first = in && k < range.first ? k : range.first;
        range.last = in ? k : range.last;
        range.leastWalk = in ? std::min(range.leastWalk, floors.segment[k]) : range.leastWalk;
    }
    return range;
}

// The weighed quantity of segment k's candidate lies in [low[k], high[k]]: its walk between the
// floor and floor + kCeilingAboveFloor, its position between ridden[k] and ridden[k + 1]
// (= ridden[k] + length[k]), both over skor (as products with 1 / skor).
// The first segment with the least key, for a search's first choice: a later one replaces it
// only when strictly less.
int32_t leastKey(const double* low, int32_t segments) {
    int32_t least = 0;
    for (int32_t k = 1; k < segments; ++k) {
        least = low[k] < low[least] ? k : least;
    }
    return least;
}

void captureRangesScalar(const RouteGeometry& route, const WalkFloors& startFloors,
                         const WalkFloors& destinationFloors, double perSkor,
                         CaptureRange& boarding, CaptureRange& alighting, SearchKeys& boardingKeys,
                         SearchKeys& alightingKeys) {
    const int32_t segments = route.segmentCount;
    double* boardingLow = boardingKeys.low.data();
    double* alightingLow = alightingKeys.low.data();
    double boardingBest = INFINITY;
    double alightingBest = INFINITY;
    double boardingHighest = 0;
    double alightingHighest = 0;
    double near = 0;  // ridden[k] / skor, nearly
    for (int32_t k = 0; k < segments; ++k) {
        const double far = route.ridden[k + 1] * perSkor;
        const double start = startFloors.segment[k];
        const double destination = destinationFloors.segment[k];
        boardingLow[k] = start - far;
        alightingLow[k] = destination + near;
        boardingBest = std::min(boardingBest, start - near);
        alightingBest = std::min(alightingBest, destination + far);
        boardingHighest = std::max(boardingHighest, start);
        alightingHighest = std::max(alightingHighest, destination);
        near = far;
    }
    boarding = rangeWithin(boardingLow, startFloors, segments,
                           rangeLimit(boardingBest, boardingHighest, near));
    alighting = rangeWithin(alightingLow, destinationFloors, segments,
                            rangeLimit(alightingBest, alightingHighest, near));
    boardingKeys.least = leastKey(boardingLow, segments);
    alightingKeys.least = leastKey(alightingLow, segments);
}

#if KORVANE_AVX2_KERNELS

// The vector kernels take the segments four at a time, from segment k = 0, 4, 8, ... and, for
// the last few, from segmentCount - 4: its lanes that repeat segments already done compute the
// very same values again, which changes neither a store nor a least or a greatest. Routes of
// fewer than four segments take the scalar kernels.
inline int32_t groupCount(int32_t segments) {
    return (segments + 3) / 4;
}
inline int32_t groupStart(int32_t group, int32_t segments) {
    return std::min(4 * group, segments - 4);
}

KORVANE_AVX2 inline double leastLane(__m256d v) {
    const __m128d pair = _mm_min_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_min_sd(pair, _mm_unpackhi_pd(pair, pair)));
}
KORVANE_AVX2 inline double greatestLane(__m256d v) {
    const __m128d pair = _mm_max_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_max_sd(pair, _mm_unpackhi_pd(pair, pair)));
}

// The points k to k + 4 of one axis, as doubles: the starts of segments k to k + 3, and (from
// k + 1) their ends.
KORVANE_AVX2 inline __m256d axisFrom(const int32_t* axis, int32_t k) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(axis + k)));
}

// walkFloor for segments k to k + 3, operation for operation. std::max(along, 0.0) is
// along < 0 ? 0 : along, which is vmaxpd with 0 first; std::min(v, 1.0) is 1 < v ? 1 : v, which
// is vminpd with 1 first.
struct SegmentLanes {
    __m256d x0, y0, dx, dy, inverse;
};

KORVANE_AVX2 inline SegmentLanes segmentLanes(const RouteGeometry& route, int32_t k) {
    const RouteRecord& r = *route.record;
    SegmentLanes lanes;
    lanes.x0 = axisFrom(r.x.data(), k);
    lanes.y0 = axisFrom(r.y.data(), k);
    lanes.dx = _mm256_sub_pd(axisFrom(r.x.data(), k + 1), lanes.x0);
    lanes.dy = _mm256_sub_pd(axisFrom(r.y.data(), k + 1), lanes.y0);
    lanes.inverse = _mm256_loadu_pd(route.inverseSquaredLength.data() + k);
    return lanes;
}

KORVANE_AVX2 inline __m256d walkFloorLanes(const SegmentLanes& s, __m256d x, __m256d y) {
    const __m256d ux = _mm256_sub_pd(x, s.x0);
    const __m256d uy = _mm256_sub_pd(y, s.y0);
    const __m256d along =
        _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ux, s.dx), _mm256_mul_pd(uy, s.dy)), s.inverse);
    const __m256d t = _mm256_min_pd(_mm256_set1_pd(1.0), _mm256_max_pd(_mm256_setzero_pd(), along));
    const __m256d ex = _mm256_sub_pd(ux, _mm256_mul_pd(t, s.dx));
    const __m256d ey = _mm256_sub_pd(uy, _mm256_mul_pd(t, s.dy));
    const __m256d distance =
        _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey)));
    return _mm256_sub_pd(distance, _mm256_set1_pd(kSampleReach));
}

// std::min(least, v) is v < least ? v : least: vminpd with v first; std::max(highest, v) is
// highest < v ? v : highest: vmaxpd with v first.
KORVANE_AVX2 void walkFloorsAvx2(const RouteGeometry& route, double x, double y,
                                 WalkFloors& floors) {
    const int32_t segments = route.segmentCount;
    const __m256d qx = _mm256_set1_pd(x);
    const __m256d qy = _mm256_set1_pd(y);
    __m256d least = _mm256_set1_pd(INFINITY);
    for (int32_t g = 0; g < groupCount(segments); ++g) {
        const int32_t k = groupStart(g, segments);
        const __m256d floor = walkFloorLanes(segmentLanes(route, k), qx, qy);
        _mm256_storeu_pd(floors.segment.data() + k, floor);
        least = _mm256_min_pd(floor, least);
    }
    floors.least = leastLane(least);
}

KORVANE_AVX2 void walkFloorsAvx2(const RouteGeometry& route, double x1, double y1, double x2,
                                 double y2, WalkFloors& firstFloors, WalkFloors& secondFloors) {
    const int32_t segments = route.segmentCount;
    const __m256d qx1 = _mm256_set1_pd(x1);
    const __m256d qy1 = _mm256_set1_pd(y1);
    const __m256d qx2 = _mm256_set1_pd(x2);
    const __m256d qy2 = _mm256_set1_pd(y2);
    __m256d least1 = _mm256_set1_pd(INFINITY);
    __m256d least2 = _mm256_set1_pd(INFINITY);
    for (int32_t g = 0; g < groupCount(segments); ++g) {
        const int32_t k = groupStart(g, segments);
        const SegmentLanes lanes = segmentLanes(route, k);
        const __m256d floor1 = walkFloorLanes(lanes, qx1, qy1);
        const __m256d floor2 = walkFloorLanes(lanes, qx2, qy2);
        _mm256_storeu_pd(firstFloors.segment.data() + k, floor1);
        _mm256_storeu_pd(secondFloors.segment.data() + k, floor2);
        least1 = _mm256_min_pd(floor1, least1);
        least2 = _mm256_min_pd(floor2, least2);
    }
    firstFloors.least = leastLane(least1);
    secondFloors.least = leastLane(least2);
}

KORVANE_AVX2 inline __m256i eightFrom(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// allSegmentsAtLeast eight segments at a time, in 32-bit lanes (the overlapping last group as
// for the floors). Within the scan range every coordinate and the point lie below 2^22 in
// magnitude; a distance of 2^23 or more leaves every segment near along both axes, as 2^23
// itself does, so the distance is taken at most 2^23 and no sum leaves 32 bits. A segment is
// near when x + d > its least x, x - d < its greatest x, and the same for y.
KORVANE_AVX2 bool allSegmentsAtLeastAvx2(const RouteGeometry& route, int32_t qx, int32_t qy,
                                         int64_t distance) {
    const RouteRecord& r = *route.record;
    const int32_t segments = route.segmentCount;
    const int32_t d = static_cast<int32_t>(std::min<int64_t>(distance, int64_t{1} << 23));
    const __m256i xPlus = _mm256_set1_epi32(qx + d);
    const __m256i xMinus = _mm256_set1_epi32(qx - d);
    const __m256i yPlus = _mm256_set1_epi32(qy + d);
    const __m256i yMinus = _mm256_set1_epi32(qy - d);
    for (int32_t g = 0; g < (segments + 7) / 8; ++g) {
        const int32_t k = std::min(8 * g, segments - 8);
        const __m256i x0 = eightFrom(r.x.data() + k);
        const __m256i x1 = eightFrom(r.x.data() + k + 1);
        const __m256i y0 = eightFrom(r.y.data() + k);
        const __m256i y1 = eightFrom(r.y.data() + k + 1);
        const __m256i nearX =
            _mm256_and_si256(_mm256_cmpgt_epi32(xPlus, _mm256_min_epi32(x0, x1)),
                             _mm256_cmpgt_epi32(_mm256_max_epi32(x0, x1), xMinus));
        const __m256i nearY =
            _mm256_and_si256(_mm256_cmpgt_epi32(yPlus, _mm256_min_epi32(y0, y1)),
                             _mm256_cmpgt_epi32(_mm256_max_epi32(y0, y1), yMinus));
        if (_mm256_movemask_epi8(_mm256_and_si256(nearX, nearY)) != 0) {
            return false;
        }
    }
    return true;
}

// The box step for four routes at a time, in doubles: within the scan range every coordinate,
// difference and square is a whole number below 2^53, so the doubles hold them exactly and the
// roots are those of the scalar kernel. For a route outside the scan range the lanes compute
// anything; its within is 1 whatever they give.
KORVANE_AVX2 inline __m256d side(const std::vector<int32_t>& v, int32_t i) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v.data() + i)));
}

KORVANE_AVX2 inline __m256d boxFloorLanes(const RouteBoxes& boxes, int32_t i, MapPoint q) {
    const __m256d x = _mm256_set1_pd(static_cast<double>(q.x));
    const __m256d y = _mm256_set1_pd(static_cast<double>(q.y));
    const __m256d zero = _mm256_setzero_pd();
    const __m256d bx = _mm256_max_pd(_mm256_max_pd(_mm256_sub_pd(side(boxes.left, i), x),
                                                   _mm256_sub_pd(x, side(boxes.right, i))),
                                     zero);
    const __m256d by = _mm256_max_pd(_mm256_max_pd(_mm256_sub_pd(side(boxes.top, i), y),
                                                   _mm256_sub_pd(y, side(boxes.bottom, i))),
                                     zero);
    return _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(bx, bx), _mm256_mul_pd(by, by)));
}

KORVANE_AVX2 void boxesWithinReachAvx2(const RouteBoxes& boxes, int32_t count, MapPoint first,
                                       const MapPoint* second, double walkLimit, uint8_t* within) {
    const __m256d limit = _mm256_set1_pd(walkLimit);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256d floor = boxFloorLanes(boxes, i, first);
        if (second != nullptr) {
            floor = _mm256_add_pd(floor, boxFloorLanes(boxes, i, *second));
        }
        const int32_t reach = _mm256_movemask_pd(_mm256_cmp_pd(floor, limit, _CMP_LT_OQ));
        for (int32_t j = 0; j < 4; ++j) {
            within[i + j] =
                boxes.scannable[static_cast<size_t>(i + j)] == 0 || (reach >> j & 1) != 0;
        }
    }
    boxesWithinReachScalar(boxes, i, count, first, second, walkLimit, within);
}

// rangeWithin four segments at a time: the first and the last segment in from the lanes' mask,
// the least walk of those in from their floors with the others' put to infinity.
KORVANE_AVX2 CaptureRange rangeWithinAvx2(const double* low, const WalkFloors& floors,
                                          int32_t segments, double limit) {
    CaptureRange range;
    range.first = segments;
    range.last = -1;
    const __m256d bound = _mm256_set1_pd(limit);
    const __m256d none = _mm256_set1_pd(INFINITY);
    __m256d least = none;
    for (int32_t g = 0; g < groupCount(segments); ++g) {
        const int32_t k = groupStart(g, segments);
        const __m256d in = _mm256_cmp_pd(_mm256_loadu_pd(low + k), bound, _CMP_LE_OQ);
        const int32_t mask = _mm256_movemask_pd(in);
        if (mask != 0) {
            range.first = std::min(range.first, k + __builtin_ctz(static_cast<unsigned>(mask)));
            range.last = std::max(range.last, k + 31 - __builtin_clz(static_cast<unsigned>(mask)));
        }
        const __m256d floor = _mm256_loadu_pd(floors.segment.data() + k);
        least = _mm256_min_pd(_mm256_blendv_pd(none, floor, in), least);
    }
    range.leastWalk = leastLane(least);
    return range;
}

// The first lane of the least key in each lane (a later group replaces it only when strictly
// less), then the first segment of the least over the lanes: the scalar kernel's choice.
KORVANE_AVX2 inline int32_t leastOfLanes(__m256d least, __m256d at) {
    alignas(32) double values[4];
    alignas(32) double segments[4];
    _mm256_store_pd(values, least);
    _mm256_store_pd(segments, at);
    int32_t lane = 0;
    for (int32_t j = 1; j < 4; ++j) {
        const bool first =
            values[j] < values[lane] || (values[j] == values[lane] && segments[j] < segments[lane]);
        lane = first ? j : lane;
    }
    return static_cast<int32_t>(segments[lane]);
}

KORVANE_AVX2 void captureRangesAvx2(const RouteGeometry& route, const WalkFloors& startFloors,
                                    const WalkFloors& destinationFloors, double perSkor,
                                    CaptureRange& boarding, CaptureRange& alighting,
                                    SearchKeys& boardingKeys, SearchKeys& alightingKeys) {
    const int32_t segments = route.segmentCount;
    double* boardingLow = boardingKeys.low.data();
    double* alightingLow = alightingKeys.low.data();
    const __m256d scale = _mm256_set1_pd(perSkor);
    __m256d boardingBest = _mm256_set1_pd(INFINITY);
    __m256d alightingBest = boardingBest;
    __m256d boardingHighest = _mm256_setzero_pd();
    __m256d alightingHighest = boardingHighest;
    __m256d boardingLeast = _mm256_set1_pd(INFINITY);
    __m256d alightingLeast = boardingLeast;
    __m256d boardingAt = _mm256_setzero_pd();
    __m256d alightingAt = boardingAt;
    const __m256d lane = _mm256_setr_pd(0, 1, 2, 3);
    for (int32_t g = 0; g < groupCount(segments); ++g) {
        const int32_t k = groupStart(g, segments);
        // ridden[0] is 0, and so its product: the scalar kernel's first near.
        const __m256d near = _mm256_mul_pd(_mm256_loadu_pd(route.ridden.data() + k), scale);
        const __m256d far = _mm256_mul_pd(_mm256_loadu_pd(route.ridden.data() + k + 1), scale);
        const __m256d start = _mm256_loadu_pd(startFloors.segment.data() + k);
        const __m256d destination = _mm256_loadu_pd(destinationFloors.segment.data() + k);
        const __m256d boardingLowK = _mm256_sub_pd(start, far);
        const __m256d alightingLowK = _mm256_add_pd(destination, near);
        _mm256_storeu_pd(boardingLow + k, boardingLowK);
        _mm256_storeu_pd(alightingLow + k, alightingLowK);
        boardingBest = _mm256_min_pd(_mm256_sub_pd(start, near), boardingBest);
        alightingBest = _mm256_min_pd(_mm256_add_pd(destination, far), alightingBest);
        boardingHighest = _mm256_max_pd(start, boardingHighest);
        alightingHighest = _mm256_max_pd(destination, alightingHighest);
        const __m256d at = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(k)), lane);
        const __m256d boardingLess = _mm256_cmp_pd(boardingLowK, boardingLeast, _CMP_LT_OQ);
        const __m256d alightingLess = _mm256_cmp_pd(alightingLowK, alightingLeast, _CMP_LT_OQ);
        boardingLeast = _mm256_blendv_pd(boardingLeast, boardingLowK, boardingLess);
        alightingLeast = _mm256_blendv_pd(alightingLeast, alightingLowK, alightingLess);
        boardingAt = _mm256_blendv_pd(boardingAt, at, boardingLess);
        alightingAt = _mm256_blendv_pd(alightingAt, at, alightingLess);
    }
    const double end = route.ridden[static_cast<size_t>(segments)] * perSkor;
    boarding =
        rangeWithinAvx2(boardingLow, startFloors, segments,
                        rangeLimit(leastLane(boardingBest), greatestLane(boardingHighest), end));
    alighting =
        rangeWithinAvx2(alightingLow, destinationFloors, segments,
                        rangeLimit(leastLane(alightingBest), greatestLane(alightingHighest), end));
    boardingKeys.least = leastOfLanes(boardingLeast, boardingAt);
    alightingKeys.least = leastOfLanes(alightingLeast, alightingAt);
}

// The vector kernels where asked for (and so the processor has them) and the route has a group
// of four.
bool vectorFor(Kernel kernel, const RouteGeometry& route) {
    return kernel == Kernel::avx2 && route.segmentCount >= 4;
}

#endif

}  // namespace

double routeBoxFloor(const RouteGeometry& route, int32_t qx, int32_t qy) {
    const int64_t bx = outside(qx, route.left, route.right);
    const int64_t by = outside(qy, route.top, route.bottom);
    return std::sqrt(static_cast<double>(bx * bx + by * by));
}

bool allSegmentsAtLeast(const RouteGeometry& route, int32_t qx, int32_t qy, int64_t distance,
                        Kernel kernel) {
#if KORVANE_AVX2_KERNELS
    if (kernel == Kernel::avx2 && route.segmentCount >= 8) {
        return allSegmentsAtLeastAvx2(route, qx, qy, distance);
    }
#else
    static_cast<void>(kernel);
#endif
    return allSegmentsAtLeastScalar(route, qx, qy, distance);
}

void boxesWithinReach(const RouteBoxes& boxes, int32_t count, MapPoint first,
                      const MapPoint* second, double walkLimit, uint8_t* within, Kernel kernel) {
#if KORVANE_AVX2_KERNELS
    if (kernel == Kernel::avx2) {
        boxesWithinReachAvx2(boxes, count, first, second, walkLimit, within);
        return;
    }
#else
    static_cast<void>(kernel);
#endif
    boxesWithinReachScalar(boxes, 0, count, first, second, walkLimit, within);
}

void computeWalkFloors(const RouteGeometry& route, int32_t qx, int32_t qy, WalkFloors& floors,
                       Kernel kernel) {
    const double x = static_cast<double>(qx);
    const double y = static_cast<double>(qy);
#if KORVANE_AVX2_KERNELS
    if (vectorFor(kernel, route)) {
        walkFloorsAvx2(route, x, y, floors);
        return;
    }
#endif
    walkFloorsScalar(route, x, y, floors);
}

void computeWalkFloors(const RouteGeometry& route, MapPoint first, MapPoint second,
                       WalkFloors& firstFloors, WalkFloors& secondFloors, Kernel kernel) {
    const double x1 = static_cast<double>(first.x);
    const double y1 = static_cast<double>(first.y);
    const double x2 = static_cast<double>(second.x);
    const double y2 = static_cast<double>(second.y);
#if KORVANE_AVX2_KERNELS
    if (vectorFor(kernel, route)) {
        walkFloorsAvx2(route, x1, y1, x2, y2, firstFloors, secondFloors);
        return;
    }
#endif
    walkFloorsScalar(route, x1, y1, x2, y2, firstFloors, secondFloors);
}

void captureRanges(const RouteGeometry& route, const WalkFloors& startFloors,
                   const WalkFloors& destinationFloors, const SearchSettings& settings,
                   CaptureRange& boarding, CaptureRange& alighting, SearchKeys* boardingKeys,
                   SearchKeys* alightingKeys, Kernel kernel) {
    const double perSkor = 1.0 / static_cast<double>(settings.skor);
    SearchKeys ownBoarding;
    SearchKeys ownAlighting;
    SearchKeys& b = boardingKeys != nullptr ? *boardingKeys : ownBoarding;
    SearchKeys& a = alightingKeys != nullptr ? *alightingKeys : ownAlighting;
#if KORVANE_AVX2_KERNELS
    if (vectorFor(kernel, route)) {
        captureRangesAvx2(route, startFloors, destinationFloors, perSkor, boarding, alighting, b,
                          a);
        return;
    }
#endif
    captureRangesScalar(route, startFloors, destinationFloors, perSkor, boarding, alighting, b, a);
}

}  // namespace korvane::planning
