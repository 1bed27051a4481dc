#pragma once
#include <cstdint>

#include "planning/capture.h"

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
//           [ lo ...... hi ]         the only samples that can be nearest
//
// Sample i lies less than 1 pixel from its ideal point a + i/count * (b - a) in each axis, so
// less than sqrt 2 from it. Once one sample's walk d is known, a sample nearer than d (or as
// near) has its ideal point within d + sqrt 2 of q: on the line, within sqrt((d + sqrt 2)^2 - h^2)
// of f. Those samples form one run of indices, scanned in index order with a strict < on the
// squared distance, so the first of equally near samples wins as in the full scan.
CapturePoint scanNearestSample(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                               int32_t qy);
