#pragma once
#include <cstdint>

#include "routes/route_table.h"
#include "settings/search_settings.h"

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
double manhattanDistance(double x1, double y1, double x2, double y2);
// sqrt((y2 - y1)^2 + (x2 - x1)^2), in that order.
double euclidDistance(double x1, double y1, double x2, double y2);

// Nearest sample of segment (x1,y1)-(x2,y2) to q; the end point is never a sample:
//   q
//   |
//   a--+--+--+--+--b      2 * trunc(|ab|) + 2 samples at i/count of the way, truncated toward a
// Fills x, y, walk and sample; segment is left 0 for the caller.
CapturePoint nearestOnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                              int32_t qy);

// The capture of route routeIndex for the query point, segment by segment from segment 0: each
// later segment's nearest sample replaces the capture so far when its walk, weighed against the
// riding between the two (1/skor of walking), is better for the mode.
CapturePoint findCapture(const RouteTable& routes, const SearchSettings& settings,
                         int32_t routeIndex, int32_t qx, int32_t qy, CaptureMode mode,
                         PlanningPath path = PlanningPath::fast);

// A boarding capture restricted to segment 0 and the segments before limit.segment.
CapturePoint findBoardingBefore(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& limit, PlanningPath path = PlanningPath::fast);

// An alighting capture restricted to the segments from from.segment on.
CapturePoint findAlightingAfter(const RouteTable& routes, const SearchSettings& settings,
                                int32_t routeIndex, int32_t qx, int32_t qy,
                                const CapturePoint& from, PlanningPath path = PlanningPath::fast);
