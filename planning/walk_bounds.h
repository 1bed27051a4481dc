#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "planning/capture_point.h"
#include "planning/kernel.h"
#include "planning/route_geometry.h"
#include "settings/search_settings.h"

namespace korvane::planning {

// The bounds the fast capture searches reject routes and segments by before they sample any
// (fast_capture.h says what each may skip). They are taken for every segment of most routes of
// a table on every query, and so have a vector kernel (kernel.h) that takes four segments at a
// time. The least and the greatest of several values come out the same in any order, since none
// of them is a not-a-number or a negative zero.

// Lower bounds, for one query point, of the walk of each segment's nearest sample: every sample
// lies less than sqrt 2 from its ideal point on the segment.
struct WalkFloors {
    std::array<double, kMaxSegments> segment{};  // no sample of segment k walks less
    double least = 0;  // the least floor of the weighed segments: no capture walks less
};

// Where a capture search over the whole route can end, from the bounds alone: the segments whose
// least weighed quantity (walk - position / skor when boarding, walk + position / skor when
// alighting) is not clearly above the greatest that some segment's candidate is sure to reach.
// A segment clearly above it never holds the capture at the end: if it held it, the better
// segment would take it at its own turn, and if the better segment came first, the capture held
// from then on stays at least as good, up to a rounding far below the margin.
struct CaptureRange {
    int32_t first = 0;     // the first segment that can hold the capture at the end
    int32_t last = 0;      // the last
    double leastWalk = 0;  // the least walk floor among those segments
};

// No capture of the route walks less than this from q (its box's distance).
double routeBoxFloor(const RouteGeometry& route, int32_t qx, int32_t qy);

// Whether every sample of the route lies at least distance from q along x or along y, so that no
// capture walks less: a test of whole numbers alone. For a route and a point within the scan
// range.
bool allSegmentsAtLeast(const RouteGeometry& route, int32_t qx, int32_t qy, int64_t distance,
                        Kernel kernel = fastestKernel());

// The boxes of a table's routes, one array for each side (a route index keeps them), and whether
// each lies within the scan range (scannable).
struct RouteBoxes {
    std::vector<int32_t> left, top, right, bottom;
    std::vector<uint8_t> scannable;
};

// For routes 0 to count - 1 of the boxes (and a point within the scan range, or two): 1 in
// within[i] when route i is not scannable, or when routeBoxFloor of the point (plus that of the
// second point, when there is one) is below walkLimit; else 0. The box step of a query's
// preparation for the whole table at once.
void boxesWithinReach(const RouteBoxes& boxes, int32_t count, MapPoint first,
                      const MapPoint* second, double walkLimit, uint8_t* within,
                      Kernel kernel = fastestKernel());

// The walk floors of a measured route for one point, and for two at once.
void computeWalkFloors(const RouteGeometry& route, int32_t qx, int32_t qy, WalkFloors& floors,
                       Kernel kernel = fastestKernel());
void computeWalkFloors(const RouteGeometry& route, MapPoint first, MapPoint second,
                       WalkFloors& firstFloors, WalkFloors& secondFloors,
                       Kernel kernel = fastestKernel());

// What a capture search over the whole route weighs first, from the same bounds: each segment's
// least weighed quantity as the ranges take it (walk floor - ridden[k + 1] / skor when boarding,
// walk floor + ridden[k] / skor when alighting, as products with 1 / skor), and the first
// segment with the least of them.
struct SearchKeys {
    std::array<double, kMaxSegments> low;
    int32_t least = 0;
};

// The capture ranges of a trip's two searches on a measured route at once: boarding with the
// start's floors, alighting with the destination's, and when asked for, both searches' keys.
// skor must be positive.
void captureRanges(const RouteGeometry& route, const WalkFloors& startFloors,
                   const WalkFloors& destinationFloors, const settings::SearchSettings& settings,
                   CaptureRange& boarding, CaptureRange& alighting,
                   SearchKeys* boardingKeys = nullptr, SearchKeys* alightingKeys = nullptr,
                   Kernel kernel = fastestKernel());

}  // namespace korvane::planning
