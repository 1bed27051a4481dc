#include "planning/capture.h"

#include <algorithm>
#include <cmath>

namespace {

// A record holds 30 points; a larger pointCount (which the reader never stores) must not lead
// the search past them.
int32_t usablePointCount(const RouteRecord& record) {
    return std::min(record.pointCount, kMaxRoutePoints);
}

double pointX(const RouteRecord& record, int32_t k) {
    return static_cast<double>(record.x[k]);
}
double pointY(const RouteRecord& record, int32_t k) {
    return static_cast<double>(record.y[k]);
}

// The capture on segment s of the record, with the segment filled in.
CapturePoint captureOnSegment(const RouteRecord& record, int32_t s, int32_t qx, int32_t qy) {
    CapturePoint result =
        nearestOnSegment(record.x[s], record.y[s], record.x[s + 1], record.y[s + 1], qx, qy);
    result.segment = s;
    return result;
}

// The running state of a capture search: the capture so far, how far along the route it lies
// (measured from the search's first point) and the route length up to the current point.
struct CaptureSearch {
    CapturePoint result;
    double bestPosition = 0;
    double ridden = 0;
};

CaptureSearch startSearch(const RouteRecord& record, int32_t s, int32_t qx, int32_t qy) {
    CaptureSearch search;
    search.result = captureOnSegment(record, s, qx, qy);
    search.bestPosition =
        euclidDistance(pointX(record, s), pointY(record, s), search.result.x, search.result.y);
    search.ridden = 0;
    return search;
}

// Weighs segment i against the capture so far. The riding between the two captures counts
// 1/skor of walking; with skor 0 the weight is infinite or not-a-number, and the comparisons are
// written so that a not-a-number never lets a boarding candidate win and always lets an
// alighting candidate win.
void weighSegment(CaptureSearch& search, const RouteRecord& record, const SearchSettings& settings,
                  int32_t i, int32_t qx, int32_t qy, int32_t mode) {
    search.ridden = search.ridden + euclidDistance(pointX(record, i - 1), pointY(record, i - 1),
                                                   pointX(record, i), pointY(record, i));
    const CapturePoint candidate =
        nearestOnSegment(record.x[i], record.y[i], record.x[i + 1], record.y[i + 1], qx, qy);
    const double position = search.ridden + euclidDistance(pointX(record, i), pointY(record, i),
                                                           candidate.x, candidate.y);
    const double g = (position - search.bestPosition) / static_cast<double>(settings.skor);
    bool wins;
    if (mode == kBoarding) {
        wins = search.result.walk + g > candidate.walk;
    } else {
        wins = !(candidate.walk + g >= search.result.walk);
    }
    if (wins) {
        search.result = candidate;
        search.result.segment = i;
        search.bestPosition = position;
    }
}

}  // namespace

double manhattanDistance(double x1, double y1, double x2, double y2) {
    return std::fabs(x2 - x1) + std::fabs(y2 - y1);
}

double euclidDistance(double x1, double y1, double x2, double y2) {
    const double dy = y2 - y1;
    const double dx = x2 - x1;
    return std::sqrt(dy * dy + dx * dx);
}

CapturePoint nearestOnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                              int32_t qy) {
    const double fqx = static_cast<double>(qx);
    const double fqy = static_cast<double>(qy);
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
        const int64_t sx = x1 + (i * dx) / count;
        const int64_t sy = y1 + (i * dy) / count;
        const double fsx = static_cast<double>(sx);
        const double fsy = static_cast<double>(sy);
        const double w = euclidDistance(fsx, fsy, fqx, fqy);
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

CapturePoint findCapture(const RouteTable& routes, const SearchSettings& settings,
                         int32_t routeIndex, int32_t qx, int32_t qy, int32_t mode) {
    const RouteRecord& record = routes.records[routeIndex];
    const int32_t n = usablePointCount(record);
    CaptureSearch search = startSearch(record, 0, qx, qy);
    for (int32_t i = 1; i < n - 1; ++i) {
        weighSegment(search, record, settings, i, qx, qy, mode);
    }
    return search.result;
}

CapturePoint findBoardingBefore(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& limit) {
    const RouteRecord& record = routes.records[routeIndex];
    const int32_t n = usablePointCount(record);
    CaptureSearch search = startSearch(record, 0, qx, qy);
    for (int32_t i = 1; i < n - 1 && i < limit.segment; ++i) {
        weighSegment(search, record, settings, i, qx, qy, kBoarding);
    }
    return search.result;
}

CapturePoint findAlightingAfter(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& from) {
    const RouteRecord& record = routes.records[routeIndex];
    const int32_t n = usablePointCount(record);
    // A from that names no segment of the record is taken as the nearest one it has, so that the
    // search never reads past the 30 points.
    const int32_t s = std::clamp(from.segment, 0, kMaxRoutePoints - 2);
    CaptureSearch search = startSearch(record, s, qx, qy);
    for (int32_t i = s + 1; i < n - 1; ++i) {
        weighSegment(search, record, settings, i, qx, qy, kAlighting);
    }
    return search.result;
}
