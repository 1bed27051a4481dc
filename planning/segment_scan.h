#pragma once
#include <cstdint>

#include "planning/capture_point.h"
#include "planning/kernel.h"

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

// What the scan of one segment needs that does not depend on the query point: its start, its
// steps, its samples and the divisions by its length. A route index measures them once for
// every segment of a table; a search without one measures them as it scans. For end points
// within the scan range (the steps then fit 32 bits); 64 bytes, a cache line.
struct SegmentSamples {
    int32_t x1 = 0, y1 = 0;  // the start point, sample 0
    int32_t dx = 0, dy = 0;  // to the end point
    int64_t count = 0;       // 2 * trunc(length) + 2 samples
    double length = 0;       // euclidDistance of the end points, bit for bit
    double perPixel = 0;     // samples to a pixel along the line: count / length
    // How far a sample's offset from its ideal point reaches along the line, and across it
    // (see scanNearestSample); 0 on a segment of length 0.
    double offsetAlong = 0;
    double acrossLow = 0, acrossHigh = 0;
};
static_assert(sizeof(SegmentSamples) == 64);
SegmentSamples segmentSamples(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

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
// The runs of many samples have a vector kernel (kernel.h).
CapturePoint scanNearestSample(const SegmentSamples& segment, int32_t qx, int32_t qy,
                               Kernel kernel = fastestKernel());

inline CapturePoint scanNearestSample(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t qx,
                                      int32_t qy) {
    return scanNearestSample(segmentSamples(x1, y1, x2, y2), qx, qy);
}

}  // namespace korvane::planning
