#pragma once
#include <cstdint>

#include "planning/capture_point.h"

namespace korvane::planning {

// The fast path's view of one segment. nearestOnSegment defines the answer by visiting all
// 2 * trunc(length) + 2 samples; these functions give the same answer, bit for bit, from a few
// dozen of them, and bound from below what that answer's walk can be without visiting any.
//
// Both rest on integer arithmetic that is exact while every coordinate lies within
// kScanCoordinateLimit of 0: squared distances then stay below 2^49, where doubles hold them
// exactly and a correctly rounded square root keeps their strict order (two whole numbers below
// 2^51 never share a rounded root). Callers check the range with withinScanRange.
inline constexpr int32_t kScanCoordinateLimit = 1 << 22;

inline bool withinScanRange(int32_t value) {
    return value > -kScanCoordinateLimit && value < kScanCoordinateLimit;
}

// nearestOnSegment's result for coordinates within the scan range, found thus:
//
//         q
//         |  h
//   a--+--+--+--f--+--+--+--+--b     f: the foot of q on the line ab
//          [   [probe]   ]           the probe, then the only samples that can be nearer
//
// Sample i is its ideal point a + i/count * (b - a) moved less than 1 pixel toward a in each
// axis. A few samples around f (the probe) give a walk d; a sample as near as d or nearer lies,
// across the line, no nearer to q than that move allows, and so, along the line, within a reach
// of f that follows from d. Those samples form one run of indices, scanned in index order with
// a strict < on the squared distance, so the first of equally near samples wins as in the full
// scan.
CapturePoint scanNearestSample(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                               int32_t qy);

}  // namespace korvane::planning
