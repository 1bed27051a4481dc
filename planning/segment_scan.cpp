#include "planning/segment_scan.h"

#include <algorithm>
#include <cmath>

namespace {

// A little more than sqrt 2, the most a sample lies from its ideal point; the excess also covers
// the rounding of the interval's end points, which the two extra samples at each end cover again.
constexpr double kSampleSlack = 1.5;
constexpr int64_t kIndexMargin = 2;

// One coordinate of the samples from index i on: start + (i * delta) / count, the division
// truncated toward zero, stepped with a running remainder instead of a division per sample.
// |delta| < count (count is at least 2 * |delta| + 2), so each step carries at most once.
class SampleAxis {
public:
    SampleAxis(int64_t start, int64_t delta, int64_t count, int64_t i)
        : m_start(start),
          m_sign(delta < 0 ? -1 : 1),
          m_magnitude(delta < 0 ? -delta : delta),
          m_count(count),
          m_quotient((i * m_magnitude) / count),
          m_remainder((i * m_magnitude) % count) {}

    int64_t value() const { return m_start + m_sign * m_quotient; }

    void advance() {
        m_remainder += m_magnitude;
        if (m_remainder >= m_count) {
            m_remainder -= m_count;
            ++m_quotient;
        }
    }

private:
    int64_t m_start;
    int64_t m_sign;
    int64_t m_magnitude;
    int64_t m_count;
    int64_t m_quotient;
    int64_t m_remainder;
};

int64_t squaredDistance(int64_t x, int64_t y, int64_t qx, int64_t qy) {
    const int64_t dx = x - qx;
    const int64_t dy = y - qy;
    return dx * dx + dy * dy;
}

// How far q lies outside [low, high] on one axis.
int64_t outside(int64_t q, int64_t low, int64_t high) {
    return q < low ? low - q : (q > high ? q - high : 0);
}

}  // namespace

CapturePoint scanNearestSample(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                               int32_t qy) {
    const double length = euclidDistance(static_cast<double>(x1), static_cast<double>(y1),
                                         static_cast<double>(x2), static_cast<double>(y2));
    const int64_t count = 2 * static_cast<int64_t>(length) + 2;
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    const int64_t ux = static_cast<int64_t>(qx) - x1;
    const int64_t uy = static_cast<int64_t>(qy) - y1;

    int64_t lo = 0;
    int64_t hi = 0;  // a segment of length 0: both samples are its start point, and 0 wins
    if (dx != 0 || dy != 0) {
        // Where along the line the foot of q lies, and how far q is from the line, in pixels.
        const double along = static_cast<double>(ux * dx + uy * dy) / length;
        const double height = std::fabs(static_cast<double>(ux * dy - uy * dx)) / length;
        const double perPixel = static_cast<double>(count) / length;  // samples per pixel
        const int64_t last = count - 1;
        const int64_t guess =
            std::clamp(static_cast<int64_t>(std::llround(along * perPixel)), int64_t{0}, last);
        SampleAxis gx(x1, dx, count, guess);
        SampleAxis gy(y1, dy, count, guess);
        const double reach =
            std::sqrt(static_cast<double>(squaredDistance(gx.value(), gy.value(), qx, qy))) +
            kSampleSlack;
        const double squaredHalf = reach * reach - height * height;
        const double half = squaredHalf > 0 ? std::sqrt(squaredHalf) : 0.0;
        lo = std::max(static_cast<int64_t>(std::floor((along - half) * perPixel)) - kIndexMargin,
                      int64_t{0});
        hi = std::min(static_cast<int64_t>(std::ceil((along + half) * perPixel)) + kIndexMargin,
                      last);
        // The guess itself lies within the run; a rounding that pushed the run past it would
        // only widen what is scanned.
        lo = std::min(lo, guess);
        hi = std::max(hi, guess);
    }

    SampleAxis sx(x1, dx, count, lo);
    SampleAxis sy(y1, dy, count, lo);
    int64_t bestIndex = lo;
    int64_t bestX = sx.value();
    int64_t bestY = sy.value();
    int64_t best = squaredDistance(bestX, bestY, qx, qy);
    for (int64_t i = lo + 1; i <= hi; ++i) {
        sx.advance();
        sy.advance();
        const int64_t d = squaredDistance(sx.value(), sy.value(), qx, qy);
        if (d < best) {
            best = d;
            bestIndex = i;
            bestX = sx.value();
            bestY = sy.value();
        }
    }
    CapturePoint result;
    result.x = static_cast<double>(bestX);
    result.y = static_cast<double>(bestY);
    result.walk =
        euclidDistance(result.x, result.y, static_cast<double>(qx), static_cast<double>(qy));
    result.sample = static_cast<int32_t>(bestIndex);
    return result;
}

double sampleWalkFloor(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx, int32_t qy) {
    // The box bound is exact: a whole number's root, never above the nearest sample's walk.
    const int64_t bx = outside(qx, std::min(x1, x2), std::max(x1, x2));
    const int64_t by = outside(qy, std::min(y1, y2), std::max(y1, y2));
    const double box = std::sqrt(static_cast<double>(bx * bx + by * by));
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    const int64_t ux = static_cast<int64_t>(qx) - x1;
    const int64_t uy = static_cast<int64_t>(qy) - y1;
    const int64_t squaredLength = dx * dx + dy * dy;
    const int64_t dot = ux * dx + uy * dy;
    if (squaredLength == 0 || dot <= 0 || dot >= squaredLength) {
        // The segment's nearest point to q is an end point, and the box holds it: the box bound
        // is as good as the line's here.
        return box;
    }
    const double height = std::fabs(static_cast<double>(ux * dy - uy * dx)) /
                          std::sqrt(static_cast<double>(squaredLength));
    // The line bound carries the rounding of height; a margin far above it keeps it a bound.
    const double line = height - kSampleSlack - 1e-9 * height;
    return std::max(box, line);
}
