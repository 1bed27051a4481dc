#pragma once
#include <algorithm>
#include <cstdint>

#include "planning/capture_point.h"
#include "routes/route_table.h"
#include "settings/search_settings.h"

namespace korvane::planning {

// The capture search as the sampling defines it: every sample of every segment visited. The fast
// search (fast_capture.h) reproduces it bit for bit from fewer samples and is checked against it.

// Nearest sample of segment (x1,y1)-(x2,y2) to q; the end point is never a sample:
//   q
//   |
//   a--+--+--+--+--b      2 * trunc(|ab|) + 2 samples at i/count of the way, truncated toward a
// Fills x, y, walk and sample; segment is left 0 for the caller.
CapturePoint nearestOnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                              int32_t qy);

// Whether a later segment's capture replaces the capture so far. The riding between the two
// counts 1/skor of walking (g); with skor 0 g is infinite or not-a-number, and the comparisons
// are written so that a not-a-number never lets a boarding candidate win and always lets an
// alighting candidate win. Inline: the fast search makes it in its innermost loop.
inline bool candidateWins(const CapturePoint& current, const CapturePoint& candidate, double g,
                          CaptureMode mode) {
    if (mode == kBoarding) {
        return current.walk + g > candidate.walk;
    }
    return !(candidate.walk + g >= current.walk);
}

// The capture search from segment s: segment s's nearest sample first, then each segment i from
// s + 1 while i < end weighed against the capture so far. Positions are measured from P[s].
CapturePoint literalSearch(const routes::RouteRecord& record,
                           const settings::SearchSettings& settings, int32_t qx, int32_t qy,
                           CaptureMode mode, int32_t s, int32_t end);

// Where an alighting search after `from` starts: a from that names no segment of the record is
// taken as the nearest one it has, so that the search never reads past the 30 points.
inline int32_t alightingStart(const CapturePoint& from) {
    return std::clamp(from.segment, 0, routes::kMaxRoutePoints - 2);
}

}  // namespace korvane::planning
