#include "planning/segment_scan.h"

#include <algorithm>
#include <cmath>

#if KORVANE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace korvane::planning {

namespace {

constexpr double kIndexMargin = 2;
constexpr double kReachMargin = 1e-6;
constexpr int64_t kProbe = 4;  // samples on each side of the foot

// (numerator / denominator, numerator % denominator) for 0 <= numerator < 2^53, 0 < denominator:
// a double division, exact to within one, put right by the remainder. A 64-bit integer division
// costs several times as much.
struct Quotient {
    int64_t quotient;
    int64_t remainder;
};

Quotient divide(int64_t numerator, int64_t denominator) {
    int64_t quotient =
        static_cast<int64_t>(static_cast<double>(numerator) / static_cast<double>(denominator));
    int64_t remainder = numerator - quotient * denominator;
    if (remainder < 0) {
        --quotient;
        remainder += denominator;
    } else if (remainder >= denominator) {
        ++quotient;
        remainder -= denominator;
    }
    return {quotient, remainder};
}

// One coordinate of the samples from index i on, start + (i * delta) / count with the division
// truncated toward zero, kept as its offset from the query point's coordinate and stepped with a
// running remainder instead of a division per sample. |delta| < count (count is at least
// 2 * |delta| + 2), so each step carries (or, back, borrows) at most once.
struct SampleAxis {
    SampleAxis(int64_t start, int64_t delta, int64_t samples, int64_t i, int64_t query)
        : step(delta < 0 ? -1 : 1), magnitude(delta < 0 ? -delta : delta), count(samples) {
        const Quotient q = divide(i * magnitude, count);
        offset = start + step * q.quotient - query;
        remainder = q.remainder;
    }

    void advance() {
        remainder += magnitude;
        const bool carry = remainder >= count;
        remainder -= carry ? count : 0;
        offset += carry ? step : 0;
    }
    void retreat() {
        remainder -= magnitude;
        const bool borrow = remainder < 0;
        remainder += borrow ? count : 0;
        offset -= borrow ? step : 0;
    }

    int64_t step;
    int64_t magnitude;  // |delta|
    int64_t count;
    int64_t offset = 0;  // the sample's coordinate minus the query's
    int64_t remainder = 0;
};

// An index near position (in samples along the segment), within [0, last]. The cast truncates,
// so the caller's margin covers the difference to floor or ceiling.
int64_t indexNear(double position, int64_t last) {
    return static_cast<int64_t>(std::clamp(position, 0.0, static_cast<double>(last)));
}

// The nearest sample found so far.
struct Nearest {
    int64_t index;
    int64_t x, y;     // its offsets from q
    int64_t squared;  // its squared distance from q
};

// Nothing found yet: any sample is nearer.
constexpr Nearest kNone{0, 0, 0, INT64_MAX};

// Runs of at least this many samples take the vector kernel, where it is asked for: below it,
// setting up the four lanes costs more than they save.
constexpr int64_t kVectorRun = 24;

// Sample index of a segment with both its coordinates, stepped one sample at a time either way.
struct SampleCursor {
    SampleCursor(const SegmentSamples& segment, int64_t i, int32_t qx, int32_t qy)
        : x(segment.x1, segment.dx, segment.count, i, qx),
          y(segment.y1, segment.dy, segment.count, i, qy),
          index(i) {}

    int64_t squared() const { return x.offset * x.offset + y.offset * y.offset; }
    Nearest here() const { return {index, x.offset, y.offset, squared()}; }
    void advance() {
        x.advance();
        y.advance();
        ++index;
    }
    void retreat() {
        x.retreat();
        y.retreat();
        --index;
    }

    SampleAxis x;
    SampleAxis y;
    int64_t index;
};

#if KORVANE_AVX2_KERNELS

// Four samples on along one axis: the offset moves by quotientStep (the quotient of
// 4 * |delta| by count, 0 or 1, times the step) and the remainder by `remainder`, then by one
// more step on a carry.
struct FourOn {
    explicit FourOn(const SampleAxis& axis) {
        const int64_t four = 4 * axis.magnitude;
        const int64_t quotient = four >= axis.count ? 1 : 0;
        quotientStep = static_cast<double>(quotient * axis.step);
        remainder = static_cast<double>(four - quotient * axis.count);
    }
    double quotientStep;
    double remainder;
};

// The samples from the cursor's on in groups of four, as many whole groups as lie up to sample
// `to` (at least one): lane j takes samples from + j, from + j + 4, and so on, each lane with
// its own running remainders, stepped four samples at once (4 * |delta| is at most one count
// and a remainder, as |delta| < count / 2). Every value is a whole number below 2^53, so the
// doubles hold offsets, remainders, indices and squared distances exactly, and compare as the
// integers do. Each lane keeps its first nearest sample (a strictly nearer one replaces it); of
// the lanes' the first nearest in index order is the groups'. Leaves the cursor on the sample
// after the groups.
KORVANE_AVX2 Nearest firstNearestInGroups(SampleCursor& cursor, int64_t to) {
    const int64_t groups = (to - cursor.index + 1) / 4;
    alignas(32) double offsetX[4], remainderX[4], offsetY[4], remainderY[4], index[4];
    for (int32_t j = 0; j < 4; ++j) {
        offsetX[j] = static_cast<double>(cursor.x.offset);
        remainderX[j] = static_cast<double>(cursor.x.remainder);
        offsetY[j] = static_cast<double>(cursor.y.offset);
        remainderY[j] = static_cast<double>(cursor.y.remainder);
        index[j] = static_cast<double>(cursor.index);
        cursor.advance();
    }
    const FourOn fourX(cursor.x);
    const FourOn fourY(cursor.y);
    const __m256d quotientStepX = _mm256_set1_pd(fourX.quotientStep);
    const __m256d remainderStepX = _mm256_set1_pd(fourX.remainder);
    const __m256d quotientStepY = _mm256_set1_pd(fourY.quotientStep);
    const __m256d remainderStepY = _mm256_set1_pd(fourY.remainder);
    const __m256d countX = _mm256_set1_pd(static_cast<double>(cursor.x.count));
    const __m256d countY = _mm256_set1_pd(static_cast<double>(cursor.y.count));
    const __m256d stepX = _mm256_set1_pd(static_cast<double>(cursor.x.step));
    const __m256d stepY = _mm256_set1_pd(static_cast<double>(cursor.y.step));
    const __m256d four = _mm256_set1_pd(4.0);

    __m256d x = _mm256_load_pd(offsetX);
    __m256d rx = _mm256_load_pd(remainderX);
    __m256d y = _mm256_load_pd(offsetY);
    __m256d ry = _mm256_load_pd(remainderY);
    __m256d i = _mm256_load_pd(index);
    __m256d bestSquared = _mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y));
    __m256d bestIndex = i;
    __m256d bestX = x;
    __m256d bestY = y;
    for (int64_t g = 1; g < groups; ++g) {
        rx = _mm256_add_pd(rx, remainderStepX);
        const __m256d carryX = _mm256_cmp_pd(rx, countX, _CMP_GE_OQ);
        rx = _mm256_sub_pd(rx, _mm256_and_pd(carryX, countX));
        x = _mm256_add_pd(_mm256_add_pd(x, quotientStepX), _mm256_and_pd(carryX, stepX));
        ry = _mm256_add_pd(ry, remainderStepY);
        const __m256d carryY = _mm256_cmp_pd(ry, countY, _CMP_GE_OQ);
        ry = _mm256_sub_pd(ry, _mm256_and_pd(carryY, countY));
        y = _mm256_add_pd(_mm256_add_pd(y, quotientStepY), _mm256_and_pd(carryY, stepY));
        i = _mm256_add_pd(i, four);
        const __m256d squared = _mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y));
        const __m256d nearer = _mm256_cmp_pd(squared, bestSquared, _CMP_LT_OQ);
        bestSquared = _mm256_blendv_pd(bestSquared, squared, nearer);
        bestIndex = _mm256_blendv_pd(bestIndex, i, nearer);
        bestX = _mm256_blendv_pd(bestX, x, nearer);
        bestY = _mm256_blendv_pd(bestY, y, nearer);
    }
    // The cursor on the first sample after the groups: lane 3's last, one on.
    _mm256_store_pd(offsetX, x);
    _mm256_store_pd(remainderX, rx);
    _mm256_store_pd(offsetY, y);
    _mm256_store_pd(remainderY, ry);
    _mm256_store_pd(index, i);
    cursor.x.offset = static_cast<int64_t>(offsetX[3]);
    cursor.x.remainder = static_cast<int64_t>(remainderX[3]);
    cursor.y.offset = static_cast<int64_t>(offsetY[3]);
    cursor.y.remainder = static_cast<int64_t>(remainderY[3]);
    cursor.index = static_cast<int64_t>(index[3]);
    cursor.advance();

    alignas(32) double squared[4], at[4], nearestX[4], nearestY[4];
    _mm256_store_pd(squared, bestSquared);
    _mm256_store_pd(at, bestIndex);
    _mm256_store_pd(nearestX, bestX);
    _mm256_store_pd(nearestY, bestY);
    int32_t lane = 0;
    for (int32_t j = 1; j < 4; ++j) {
        const bool first =
            squared[j] < squared[lane] || (squared[j] == squared[lane] && at[j] < at[lane]);
        lane = first ? j : lane;
    }
    return {static_cast<int64_t>(at[lane]), static_cast<int64_t>(nearestX[lane]),
            static_cast<int64_t>(nearestY[lane]), static_cast<int64_t>(squared[lane])};
}

#endif

// The samples from the cursor's to sample `to` in index order, each replacing best when strictly
// nearer, so that the first of equally near samples wins; leaves the cursor past `to`. Inline
// into the scan, with the loop on a copy of the cursor, so that its state stays in registers.
[[gnu::always_inline]] inline Nearest scanForward(SampleCursor& cursor, int64_t to, Nearest best,
                                                  Kernel kernel) {
#if KORVANE_AVX2_KERNELS
    if (kernel == Kernel::avx2 && to - cursor.index + 1 >= kVectorRun) {
        const Nearest groups = firstNearestInGroups(cursor, to);
        best = groups.squared < best.squared ? groups : best;
    }
#else
    static_cast<void>(kernel);
#endif
    SampleCursor c = cursor;
    for (; c.index <= to; c.advance()) {
        const int64_t d = c.squared();
        // Selections rather than a branch, which the nearest samples' order would mispredict.
        const bool nearer = d < best.squared;
        best.squared = nearer ? d : best.squared;
        best.index = nearer ? c.index : best.index;
        best.x = nearer ? c.x.offset : best.x;
        best.y = nearer ? c.y.offset : best.y;
    }
    cursor = c;
    return best;
}

// The samples from the cursor's back to sample `to`, each replacing best when as near or nearer:
// these come before best's, so that the first of equally near samples wins again.
[[gnu::always_inline]] inline Nearest scanBackward(SampleCursor c, int64_t to, Nearest best) {
    for (; c.index >= to; c.retreat()) {
        const int64_t d = c.squared();
        const bool asNear = d <= best.squared;
        best.squared = asNear ? d : best.squared;
        best.index = asNear ? c.index : best.index;
        best.x = asNear ? c.x.offset : best.x;
        best.y = asNear ? c.y.offset : best.y;
    }
    return best;
}

}  // namespace

SegmentSamples segmentSamples(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SegmentSamples segment;
    segment.x1 = x1;
    segment.y1 = y1;
    segment.dx = static_cast<int32_t>(int64_t{x2} - x1);
    segment.dy = static_cast<int32_t>(int64_t{y2} - y1);
    segment.length = euclidDistance(static_cast<double>(x1), static_cast<double>(y1),
                                    static_cast<double>(x2), static_cast<double>(y2));
    segment.count = 2 * static_cast<int64_t>(segment.length) + 2;
    if (segment.dx == 0 && segment.dy == 0) {
        return segment;
    }
    const double length = segment.length;
    segment.perPixel = static_cast<double>(segment.count) / length;
    // Sample i is its ideal point i / count of the way minus an offset w whose coordinates lie
    // in [0, 1) toward (x1, y1); along the line w reaches at most (|dx| + |dy|) / length, and
    // across it lies within (-|dy|, |dx|) / length, or (-|dx|, |dy|) / length when dx and dy
    // differ in sign, or exactly 0 on a horizontal or vertical line.
    const double absDx = static_cast<double>(segment.dx < 0 ? -segment.dx : segment.dx);
    const double absDy = static_cast<double>(segment.dy < 0 ? -segment.dy : segment.dy);
    segment.offsetAlong = (absDx + absDy) / length;
    if (segment.dx != 0 && segment.dy != 0) {
        const bool sameSign = (segment.dx > 0) == (segment.dy > 0);
        segment.acrossLow = -(sameSign ? absDy : absDx) / length;
        segment.acrossHigh = (sameSign ? absDx : absDy) / length;
    }
    return segment;
}

CapturePoint scanNearestSample(const SegmentSamples& segment, int32_t qx, int32_t qy,
                               Kernel kernel) {
    const int32_t x1 = segment.x1;
    const int32_t y1 = segment.y1;
    const int64_t dx = segment.dx;
    const int64_t dy = segment.dy;
    const int64_t count = segment.count;
    const int64_t ux = static_cast<int64_t>(qx) - x1;
    const int64_t uy = static_cast<int64_t>(qy) - y1;

    // A segment of length 0: both samples are its start point, and 0 wins.
    Nearest best{0, -ux, -uy, ux * ux + uy * uy};
    if (dx != 0 || dy != 0) {
        // q in the line's own frame: along it from (x1, y1), and across it (to the left of the
        // direction of travel), in pixels.
        const double length = segment.length;
        const double perPixel = segment.perPixel;
        const double along = static_cast<double>(ux * dx + uy * dy) / length;
        const double across = static_cast<double>(uy * dx - ux * dy) / length;
        const int64_t last = count - 1;
        // A few samples around the foot give a near walk to start from: the probe, scanned
        // from its first sample on by a cursor that then goes on past it.
        const int64_t foot = indexNear(along * perPixel + 0.5, last);
        const int64_t probeLo = std::max(foot - kProbe, int64_t{0});
        const int64_t probeHi = std::min(foot + kProbe, last);
        const SampleCursor probeStart(segment, probeLo, qx, qy);
        SampleCursor forward = probeStart;
        forward.advance();
        const Nearest probe = scanForward(forward, probeHi, probeStart.here(), Kernel::scalar);
        // A sample at least as near as the probe's lies across the line no nearer than its
        // offset from its ideal point allows (segmentSamples), and so along it within reach of
        // the foot.
        const double gap = across >= 0 ? std::max(across + segment.acrossLow, 0.0)
                                       : std::max(-(across + segment.acrossHigh), 0.0);
        const double probeWalk = std::sqrt(static_cast<double>(probe.squared));
        const double squaredReach = probeWalk * probeWalk - gap * gap;
        // The margin covers every rounding above many times over; the extra samples at each end
        // cover the truncation of the end points.
        const double reach =
            std::sqrt(std::max(squaredReach, 0.0)) + kReachMargin * (1.0 + probeWalk);
        const int64_t lo = indexNear((along - reach) * perPixel - kIndexMargin, last);
        const int64_t hi =
            indexNear((along + segment.offsetAlong + reach) * perPixel + kIndexMargin + 1, last);
        // The run lo to hi holds the probe's samples; only those around them are left to scan:
        // on from the probe's end, then back from its start (or, for many samples, on from lo
        // to it). The result is the first nearest sample of the run in index order, as the full
        // scan finds it.
        best = probe;
        if (hi > probeHi) {
            best = scanForward(forward, hi, best, kernel);
        }
        if (lo < probeLo) {
            if (kernel != Kernel::scalar && probeLo - lo >= kVectorRun) {
                SampleCursor before(segment, lo, qx, qy);
                const Nearest run = scanForward(before, probeLo - 1, kNone, kernel);
                best = run.squared <= best.squared ? run : best;
            } else {
                SampleCursor backward = probeStart;
                backward.retreat();
                best = scanBackward(backward, lo, best);
            }
        }
    }

    CapturePoint result;
    result.x = static_cast<double>(best.x + qx);
    result.y = static_cast<double>(best.y + qy);
    result.walk =
        euclidDistance(result.x, result.y, static_cast<double>(qx), static_cast<double>(qy));
    result.sample = static_cast<int32_t>(best.index);
    return result;
}

}  // namespace korvane::planning
