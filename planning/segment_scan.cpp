#include "planning/segment_scan.h"

#include <algorithm>
#include <cmath>

namespace korvane::planning {

namespace {

constexpr double kIndexMargin = 2;
constexpr double kReachMargin = 1e-6;
constexpr int64_t kProbe = 4;  // samples on each side of the foot

// (numerator / denominator, numerator % denominator) for 0 <= numerator < 2^53, 0 < denominator:
// a double division, exact to within one, put right by the remainder. A 64-bit integer division
// costs several times as much, and each scan needs four.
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
// 2 * |delta| + 2), so each step carries at most once.
class SampleAxis {
public:
    SampleAxis(int64_t start, int64_t delta, int64_t count, int64_t i, int64_t query)
        : m_step(delta < 0 ? -1 : 1), m_magnitude(delta < 0 ? -delta : delta), m_count(count) {
        const Quotient q = divide(i * m_magnitude, count);
        m_offset = start + m_step * q.quotient - query;
        m_remainder = q.remainder;
    }

    int64_t offset() const { return m_offset; }  // the sample's coordinate minus the query's

    void advance() {
        m_remainder += m_magnitude;
        const bool carry = m_remainder >= m_count;
        m_remainder -= carry ? m_count : 0;
        m_offset += carry ? m_step : 0;
    }

private:
    int64_t m_step;
    int64_t m_magnitude;
    int64_t m_count;
    int64_t m_offset = 0;
    int64_t m_remainder = 0;
};

// An index near position (in samples along the segment), within [0, last]. The cast truncates,
// so the caller's margin covers the difference to floor or ceiling.
int64_t indexNear(double position, int64_t last) {
    return static_cast<int64_t>(std::clamp(position, 0.0, static_cast<double>(last)));
}

// The first nearest sample among samples lo to hi, in index order.
struct Nearest {
    int64_t index;
    int64_t x, y;
    int64_t squared;  // its squared distance from q
};

Nearest scanRun(int32_t x1, int32_t y1, int64_t dx, int64_t dy, int64_t count, int32_t qx,
                int32_t qy, int64_t lo, int64_t hi) {
    SampleAxis sx(x1, dx, count, lo, qx);
    SampleAxis sy(y1, dy, count, lo, qy);
    int64_t bestIndex = lo;
    int64_t bestX = sx.offset();
    int64_t bestY = sy.offset();
    int64_t best = bestX * bestX + bestY * bestY;
    for (int64_t i = lo + 1; i <= hi; ++i) {
        sx.advance();
        sy.advance();
        const int64_t d = sx.offset() * sx.offset() + sy.offset() * sy.offset();
        // Selections rather than a branch, which the nearest samples' order would mispredict.
        const bool nearer = d < best;
        best = nearer ? d : best;
        bestIndex = nearer ? i : bestIndex;
        bestX = nearer ? sx.offset() : bestX;
        bestY = nearer ? sy.offset() : bestY;
    }
    return {bestIndex, bestX + qx, bestY + qy, best};
}

}  // namespace

SegmentSamples segmentSamples(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SegmentSamples segment;
    segment.x1 = x1;
    segment.y1 = y1;
    segment.dx = static_cast<int64_t>(x2) - x1;
    segment.dy = static_cast<int64_t>(y2) - y1;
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

CapturePoint scanNearestSample(const SegmentSamples& segment, int32_t qx, int32_t qy) {
    const int32_t x1 = segment.x1;
    const int32_t y1 = segment.y1;
    const int64_t dx = segment.dx;
    const int64_t dy = segment.dy;
    const int64_t count = segment.count;
    const int64_t ux = static_cast<int64_t>(qx) - x1;
    const int64_t uy = static_cast<int64_t>(qy) - y1;

    // A segment of length 0: both samples are its start point, and 0 wins.
    Nearest best{0, x1, y1,
                 (static_cast<int64_t>(x1) - qx) * (static_cast<int64_t>(x1) - qx) +
                     (static_cast<int64_t>(y1) - qy) * (static_cast<int64_t>(y1) - qy)};
    if (dx != 0 || dy != 0) {
        // q in the line's own frame: along it from (x1, y1), and across it (to the left of the
        // direction of travel), in pixels.
        const double length = segment.length;
        const double perPixel = segment.perPixel;
        const double along = static_cast<double>(ux * dx + uy * dy) / length;
        const double across = static_cast<double>(uy * dx - ux * dy) / length;
        const int64_t last = count - 1;
        // A few samples around the foot give a near walk to start from.
        const int64_t foot = indexNear(along * perPixel + 0.5, last);
        const int64_t probeLo = std::max(foot - kProbe, int64_t{0});
        const int64_t probeHi = std::min(foot + kProbe, last);
        const Nearest probe = scanRun(x1, y1, dx, dy, count, qx, qy, probeLo, probeHi);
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
        // The run lo to hi holds the probe's samples; only those around them are left to scan.
        // In index order, an earlier sample wins a tie and a later one must be strictly nearer.
        best = probe;
        if (lo < probeLo) {
            const Nearest before = scanRun(x1, y1, dx, dy, count, qx, qy, lo, probeLo - 1);
            best = before.squared <= best.squared ? before : best;
        }
        if (hi > probeHi) {
            const Nearest after = scanRun(x1, y1, dx, dy, count, qx, qy, probeHi + 1, hi);
            best = after.squared < best.squared ? after : best;
        }
    }

    CapturePoint result;
    result.x = static_cast<double>(best.x);
    result.y = static_cast<double>(best.y);
    result.walk =
        euclidDistance(result.x, result.y, static_cast<double>(qx), static_cast<double>(qy));
    result.sample = static_cast<int32_t>(best.index);
    return result;
}

}  // namespace korvane::planning
