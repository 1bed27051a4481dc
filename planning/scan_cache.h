#pragma once
#include <cstdint>
#include <vector>

#include "planning/capture_point.h"

namespace korvane::planning {

// The scans one query has made of segments that several routes share (a route index numbers
// them, RouteGeometry::sharedSegment): routes that run along the same street share its
// segments, and a query scans each of them once for each of its points instead of once for
// every route. A scan is a function of the segment and the point alone, so the one kept gives
// the very bits a new scan would.
class ScanCache {
public:
    struct Scan {
        CapturePoint capture;  // the segment's nearest sample (segment left 0)
        double along = 0;      // its straight distance from the segment's start point
    };

    // The scan of shared segment `segment` for the point, or null when there is none yet.
    const Scan* find(int32_t segment, int32_t qx, int32_t qy) const;
    void add(int32_t segment, int32_t qx, int32_t qy, const Scan& scan);

private:
    struct Slot {
        int32_t segment = -1;  // -1: empty
        int32_t qx = 0, qy = 0;
        Scan scan;
    };

    size_t slotOf(int32_t segment, int32_t qx, int32_t qy) const;
    void grow();

    std::vector<Slot> m_slots;  // open addressing, a power of two of them (none until the first)
    size_t m_used = 0;
};

}  // namespace korvane::planning
