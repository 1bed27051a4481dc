/*
 * Finds where a route passes nearest to q by trying each sample in turn. nearestOnSegment settles
 * one segment; literalSearch runs it on segment s, then on the later ones, and lets candidateWins
 * decide between the capture so far and each newcomer. That decision needs the riding between the
 * two, so the running ride is added up before the loop.
 */
#include "planning/literal_capture.h"

#include <array>

#include "planning/route_geometry.h"

namespace korvane::planning {

using routes::kMaxRoutePoints;
using routes::RouteRecord;
using settings::SearchSettings;

CapturePoint nearestOnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                              int32_t qy) {
    const double fqx = static_cast<double>(qx);
    const double fqy = static_cast<double>(qy);
    // The Manhattan distance is never below the straight one, so sample 0, which is (x1, y1)
    // itself, beats this start value and the result gets filled even for a segment of length zero.
    double best =
        manhattanDistance(static_cast<double>(x1), static_cast<double>(y1), fqx, fqy) + 2.0;
    const double length = euclidDistance(static_cast<double>(x1), static_cast<double>(y1),
                                         static_cast<double>(x2), static_cast<double>(y2));
    // 64-bit throughout: a segment across a large map has i * (x2 - x1) far beyond 32 bits.
    // C++ integer division truncates toward zero, which moves every sample toward (x1, y1).
    const int64_t count = 2 * static_cast<int64_t>(length) + 2;
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    CapturePoint result;
    for (int64_t i = 0; i < count; ++i) {
        // From (0, 0) to (3, 4) count is 12, so the last sample, i = 11, is (33 / 12, 44 / 12) =
        // (2, 3).
        const int64_t sx = x1 + (i * dx) / count;
        const int64_t sy = y1 + (i * dy) / count;
        const double fsx = static_cast<double>(sx);
        const double fsy = static_cast<double>(sy);
        const double w = euclidDistance(fsx, fsy, fqx, fqy);
        // Strict, so of equally near samples the earliest stays.
        if (w < best) {
            best = w;
            result.x = fsx;
            result.y = fsy;
            result.walk = w;
            result.sample = static_cast<int32_t>(i);
        }
    }
    return result;
}

CapturePoint literalSearch(const RouteRecord& record, const SearchSettings& settings, int32_t qx,
                           int32_t qy, CaptureMode mode, int32_t s, int32_t end) {
    CapturePoint result =
        nearestOnSegment(record.x[s], record.y[s], record.x[s + 1], record.y[s + 1], qx, qy);
    result.segment = s;
    double bestPosition = euclidDistance(pointX(record, s), pointY(record, s), result.x, result.y);
    // The route's length from P[s] to each segment the loop weighs.
    std::array<double, kMaxRoutePoints> ridden;
    // Sets ridden[s] to ridden[end - 1], just what the loop reads; the other entries stay
    // uninitialised.
    addUpRide(
        0.0, s, end - 1, [&record](int32_t k) { return segmentLength(record, k); }, ridden.data());
    const double skor = static_cast<double>(settings.skor);
    for (int32_t i = s + 1; i < end; ++i) {
        const CapturePoint candidate =
            nearestOnSegment(record.x[i], record.y[i], record.x[i + 1], record.y[i + 1], qx, qy);
        const double position = ridden[i] + euclidDistance(pointX(record, i), pointY(record, i),
                                                           candidate.x, candidate.y);
        // With skor 4, 100 of riding gives g = 25: a boarding candidate wins while less than 25
        // farther to walk, an alighting one when more than 25 nearer.
        const double g = (position - bestPosition) / skor;
        if (candidateWins(result, candidate, g, mode)) {
            result = candidate;
            result.segment = i;
            // Moves together with result, because the next g is measured from the capture that now
            // leads.
            bestPosition = position;
        }
    }
    return result;
}

}  // namespace korvane::planning
