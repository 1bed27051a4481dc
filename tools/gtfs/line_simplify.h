#pragma once
#include <vector>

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
// while the tolerance is below the smallest split distance on its way down the recursion, so one
// pass gives every point's threshold and the tolerance follows from sorting them.
std::vector<WholePixel> simplifyLine(const std::vector<PixelPoint>& line, int maxPoints);

// The largest distance between the line and its simplified record, pixels, taken both ways (each
// vertex of either to the nearest point of the other), with the two points it lies between.
struct Deviation {
    double pixels = 0;
    PixelPoint from;  // on one of the two lines
    PixelPoint to;    // the nearest point of the other
};
Deviation largestDeviation(const std::vector<PixelPoint>& line,
                           const std::vector<WholePixel>& record);

// The nearest point of the polyline to p and how far along the line it lies, pixels.
struct LinePosition {
    PixelPoint nearest;
    double distance = 0;  // from p
    double along = 0;     // from the first point, along the line
};
LinePosition locateOnLine(const std::vector<PixelPoint>& line, PixelPoint p);
