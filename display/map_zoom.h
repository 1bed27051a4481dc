#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "display/map_surfaces.h"

class QPainter;

namespace korvane::display {

// The map view's zooms are powers of two, 2^step: from the step at which the whole map fits the
// view (fittingZoomStep) up to kLargestZoomStep. At step 0 (100 %) every function here is the
// plain arithmetic of an unzoomed view: map = view + scroll.
inline constexpr int32_t kLargestZoomStep = 2;     // 400 %
inline constexpr int32_t kSmallestZoomStep = -10;  // 1/1024: the least a view of any size offers

// The map pixel under a position of the zoomed map (a view position plus the scroll offset) at
// 2^step: floor(position / 2^step). Shrunk, one view pixel stands for a block of map pixels;
// this is the block's first, the one at its top-left corner.
int64_t mapFromZoomed(int64_t position, int32_t step);

// The pixel under the middle of pixel `position` once the scale is multiplied by 2^steps.
// Enlarged, a pixel becomes a block of 2^steps and this is its middle one (2t + 1 of 2t and
// 2t + 1, 4t + 2 of 4t to 4t + 3), so that a 2-pixel pen drawn there covers the block's middle;
// shrunk, it is the pixel whose block holds it, floor(position / 2^-steps). A map pixel's
// position on the zoomed map is rescaled(p, step); mapFromZoomed of it is p again (shrunk, the
// first pixel of p's block).
int64_t rescaled(int64_t position, int32_t steps);

// How many pixels a map of mapSize pixels takes at 2^step; shrunk, a block that reaches past the
// map's edge counts whole.
int32_t zoomedSize(int32_t mapSize, int32_t step);

// The least zoom of the view: the first step from 0 down at which both of the map's sides fit
// into the view's, kSmallestZoomStep when none does.
int32_t fittingZoomStep(QSize map, QSize view);

// The view position of a map pixel (of the middle of its block when enlarged), and the map pixel
// under a view position, at the view's zoom and scroll offsets.
QPoint viewPosition(planning::MapPoint point, const MapViewState& view);
planning::MapPoint mapPosition(QPoint viewPosition, const MapViewState& view);

// The part of the view that shows what was drawn in a map area: at 100 % the area less the
// scroll offsets; at another zoom its blocks, with room around for the pens and the squares,
// which keep their size in view pixels.
QRect viewArea(const QRect& mapArea, const MapViewState& view);

// Paints the map view at the view's zoom to the painter's (0, 0). At 100 % this is paintMapView.
// Otherwise: the clean map scaled (enlarged, each view pixel the map pixel mapPosition gives,
// without smoothing; shrunk, the mean colour of its block) and over it the surfaces' strokes,
// each at viewPosition of its points with its pen as wide in view pixels as on the map. Only the
// part of the view that shows the map is painted; the rest is left as it was. The working
// surface is not read, and printing, which prints it, stays as at 100 %.
//
// The shrunk map is made once for a zoom and kept while the clean surface and the zoom stay.
class ZoomedMapPainter {
public:
    void paint(QPainter& painter, const MapSurfaces& surfaces, const MapViewState& view);

private:
    const QImage& shrunkMap(const QImage& clean, int32_t step);

    QImage m_frame;  // the view's map part, drawn here and then copied to the painter
    QImage m_shrunk;
    qint64 m_shrunkFrom = 0;  // the clean surface's cacheKey when m_shrunk was made
    int32_t m_shrunkStep = 0;
};

}  // namespace korvane::display
