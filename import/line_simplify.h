#pragma once
#include <vector>

namespace korvane::gtfs {

// A point of a projected line, in map pixels (not yet rounded).
struct PixelPoint {
    double x = 0;
    double y = 0;
};

struct WholePixel {
    int x = 0;
    int y = 0;
    bool operator==(const WholePixel&) const = default;
};

// Douglas-Peucker with the smallest tolerance that leaves at most maxPoints points, then rounded
// to whole pixels (consecutive points that round to the same pixel become one). Both ends stay.
//
// The points Douglas-Peucker keeps shrink as the tolerance grows: each interior point is kept
// while the tolerance is below the smallest split distance on its way down the recursion. The
// recursion is expanded largest split first and only as far as the tolerance needs, about
// maxPoints splits each a scan of its stretch of the line: linear in the line's length for a
// record's few points.
std::vector<WholePixel> simplifyLine(const std::vector<PixelPoint>& line, int maxPoints);

// The line without the points that lie within tolerance of the line drawn without them, for
// drawing: most of a shape's points lie within half a pixel of the line through their
// neighbours, and the stroker would join each one. Both ends stay; the points kept are the
// line's own. One pass, linear in the line's length, whatever the line.
std::vector<PixelPoint> thinLine(const std::vector<PixelPoint>& line, double tolerance);

// The largest distance between the line and its simplified record, pixels, taken both ways (each
// vertex of either to the nearest point of the other), with the two points it lies between.
// Linear in the line's length for a record of a bounded number of points (n times m in all).
struct Deviation {
    double pixels = 0;
    PixelPoint from;  // on one of the two lines
    PixelPoint to;    // the nearest point of the other
};
Deviation largestDeviation(const std::vector<PixelPoint>& line,
                           const std::vector<WholePixel>& record);

// The nearest point of the polyline to p and how far along the line it lies, pixels. One pass
// over the line.
struct LinePosition {
    PixelPoint nearest;
    double distance = 0;  // from p
    double along = 0;     // from the first point, along the line
};
LinePosition locateOnLine(const std::vector<PixelPoint>& line, PixelPoint p);

}  // namespace korvane::gtfs
