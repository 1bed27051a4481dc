#pragma once
#include <QPen>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

#include "display/map_surfaces.h"
#include "planning/capture.h"
#include "routes/route_table.h"

namespace korvane::display {

// The walking legs: red, 2 pixels wide. The pen was asked for dashed, but a dashed pen wider
// than 1 pixel draws solid, so the legs are told from the ride by their colour alone.
QPen walkPen();
// Ridden parts, whole routes with their squares, the printed circles: RGB(0, 128, 0), 2 pixels.
QPen ridePen();
// The rest of the route and its square when a trip is drawn with its whole route: 1 pixel.
QPen blackPen();

// Pixels these pens cover, never antialiased:
// - A line from a to b with the 1-pixel black pen covers the pixels of a Bresenham-style line
//   from a up to but not including b, whichever way it runs, so a polyline drawn point to point
//   leaves out only its last point. A line from a point to itself covers nothing.
// - A line with a 2-pixel pen covers a band two pixels wide with round ends, the same whichever
//   way it runs: a horizontal line from x0 to x1 at y covers rows y - 1 and y from column
//   min(x0, x1) - 1 to max(x0, x1); a vertical one likewise columns x - 1 and x.
// - The square Rectangle(l, t, r, b), filled white and outlined with pen width w:
//
//       w = 1:  l     r-1          w = 2:  l-1 l    r-1 r
//           t   +-----+                t-1  +--------+
//               |white|                t    | +----+ |
//           b-1 +-----+                     | |white| |
//                                      b-1  | +----+ |
//                                      b    +--------+
//
//   The outline of a 1-pixel pen runs along columns l and r - 1 and rows t and b - 1 (right
//   and bottom edges excluded); a wider pen is centred on that outline, its further pixels
//   outside it, so the white inside is always columns l + 1 to r - 2 and rows t + 1 to b - 2.
//   The squares drawn here are Rectangle(x - 4, y - 4, x + 4, y + 4) around a route's first
//   point (x, y).

// Draws strokes noted on the working surface onto another image, in their order and with their
// own pens, at the pixels place() gives for their map points: the same pixels as on the working
// surface when place() only moves them, the same pen widths in the target's pixels at any scale.
void drawStrokes(QImage& target, const std::vector<OverlayStroke>& strokes,
                 const std::function<QPoint(QPoint)>& place);

// Asks the map view to repaint a rectangle given in the view's own coordinates (the map at the
// view's zoom, less the scroll offsets).
using RepaintRequest = std::function<void(const QRect& viewArea)>;

// Draws trips and whole routes on the working surface in map coordinates, notes each line and
// square in the surfaces' strokes and the tiles it touched in their drawn area, and asks the map
// view to repaint the rectangle it drew on, so that the drawing shows at once; drawings
// accumulate until clearOverlays. The first line or square that covers pixels gives the working
// surface its own (drawingSurface); one that covers none leaves it sharing the clean surface's.
// The view supplies the trip's two points, the scroll offsets and the zoom. Without a repaint
// request (nullptr: no window shows the surface) it only draws.
class OverlayDrawer {
public:
    OverlayDrawer(const routes::RouteTable& routes, MapSurfaces& surfaces, const MapViewState& view,
                  RepaintRequest repaint);

    // In this order, a later step drawn over an earlier one (B and A: the boarding and the
    // alighting point truncated toward zero; P[k]: the route's points):
    // 1. walk pen: start - B, destination - A;
    // 2. with the whole route, black pen: the square around P[0], then P[0] - ... -
    //    P[boarding.segment] - B;
    // 3. ride pen: B - P[boarding.segment + 1] - ... - P[alighting.segment] - A, or B - A when
    //    both lie on one segment;
    // 4. with the whole route, black pen: A - P[alighting.segment + 1] - ... - P[n - 1].
    // Both segments lie in 0 to n - 2 (n the route's point count; 0 when n is below 2), as the
    // trip search gives them; anything else is a fault of the caller, asserted. A route index
    // outside the table, or a missing working surface, draws nothing.
    void drawTrip(int32_t routeIndex, const planning::CapturePoint& boarding,
                  const planning::CapturePoint& alighting, bool withWholeRoute);

    // Ride pen: the square around P[0], then P[0] - P[1] - ... - P[n - 1].
    void drawWholeRoute(int32_t routeIndex);

private:
    void showDrawn(const QRect& mapArea);

    const routes::RouteTable& m_routes;
    MapSurfaces& m_surfaces;
    const MapViewState& m_view;
    RepaintRequest m_repaint;
};

}  // namespace korvane::display
