#pragma once
#include <cstdint>

#include "planning/capture_point.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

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
