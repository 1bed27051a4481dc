#pragma once
#include <cstdint>

#include "planning/capture_point.h"
#include "planning/literal_capture.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

namespace korvane::planning {

// The capture searches on either path, for whoever has one route and one point: each takes the
// fast search (fast_capture.h) when the path asks for it and it applies to the point and the
// route, and the literal one (literal_capture.h, whose nearestOnSegment comes with these) else.

// The capture of route routeIndex for the query point, segment by segment from segment 0: each
// later segment's nearest sample replaces the capture so far when its walk, weighed against the
// riding between the two (1/skor of walking), is better for the mode.
CapturePoint findCapture(const routes::RouteTable& routes, const settings::SearchSettings& settings,
                         int32_t routeIndex, int32_t qx, int32_t qy, CaptureMode mode,
                         PlanningPath path = PlanningPath::fast);

// A boarding capture restricted to segment 0 and the segments before limit.segment.
CapturePoint findBoardingBefore(const routes::RouteTable& routes,
                                const settings::SearchSettings& settings, int32_t routeIndex,
                                int32_t qx, int32_t qy, const CapturePoint& limit,
                                PlanningPath path = PlanningPath::fast);

// An alighting capture restricted to the segments from from.segment on.
CapturePoint findAlightingAfter(const routes::RouteTable& routes,
                                const settings::SearchSettings& settings, int32_t routeIndex,
                                int32_t qx, int32_t qy, const CapturePoint& from,
                                PlanningPath path = PlanningPath::fast);

}  // namespace korvane::planning
