#pragma once
#include <cmath>
#include <cstdint>

namespace korvane::planning {

// The points the planning works with and the two distances it measures between them. Every
// other planning header builds on this one, and it on nothing of the planning.

// A map position in map pixels (origin top-left, y downwards).
struct MapPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Where a passenger gets on or off a route: a sample of one of its segments.
struct CapturePoint {
    double x = 0, y = 0;  // the captured sample, map pixels (always whole numbers)
    double walk = 0;      // straight distance from the query point, map pixels
    int32_t sample = 0;   // index of the sample within its segment
    int32_t segment = 0;  // segment s runs from point s to point s + 1
};

// The two ways of weighing a later capture against riding: boarding later saves riding,
// alighting later costs it.
enum CaptureMode : int32_t { kBoarding = 0, kAlighting = 1 };

// How the planning reaches its answers; both give the same bits. The literal path evaluates every
// sample of every segment, which is what defines the answers, and stays as the reference the fast
// path is checked against. The fast path scans only the samples that can be nearest and skips the
// segments and routes that provably cannot change the outcome. Every planning operation takes one.
enum class PlanningPath : bool { fast, literal };

// |x2 - x1| + |y2 - y1|.
inline double manhattanDistance(double x1, double y1, double x2, double y2) {
    return std::fabs(x2 - x1) + std::fabs(y2 - y1);
}

// sqrt((y2 - y1)^2 + (x2 - x1)^2), in that order. Inline, so that the sampling loops that take it
// millions of times a query keep it in their registers; the order of the operations is what
// makes every distance the same bits wherever it is taken.
inline double euclidDistance(double x1, double y1, double x2, double y2) {
    const double dy = y2 - y1;
    const double dx = x2 - x1;
    return std::sqrt(dy * dy + dx * dx);
}

}  // namespace korvane::planning
