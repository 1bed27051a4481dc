#pragma once
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

#include "display/drawn_area.h"
#include "display/map_image.h"
#include "planning/candidate_table.h"

class QPainter;

namespace korvane::display {

// What the map window shows and where the trip query's two points are; the shell owns the one
// instance and moves the scroll offsets and the zoom.
//
// The view shows the map at 2^zoomStep (display/map_zoom.h): at 0 a map pixel is a view pixel;
// at 2 (400 %) four by four of them; at -2 (25 %) a view pixel stands for four by four map
// pixels. The scroll offsets are view pixels of the map so scaled, so at 100 % they are map
// pixels.
struct MapViewState {
    int32_t scrollX = 0, scrollY = 0;       // position shown at the view's top-left corner
    int32_t viewWidth = 0, viewHeight = 0;  // size of the shown part: the map view's own size
    planning::MapPoint start, destination;  // the trip query's two points, map pixels
    int32_t zoomStep = 0;                   // the view shows the map at 2^zoomStep
};

// One line or square drawn on the working surface, in map pixels, with the pen it was drawn
// with: what the view draws again at its own scale when it does not show the map at 100 %, so
// that the pens keep their width on the screen. A line covers what a line from `from` to `to`
// covers; a square is the one around `from` (display/overlay_drawing.h).
struct OverlayStroke {
    enum class Kind : uint8_t { line, square };
    Kind kind = Kind::line;
    QPen pen;
    QPoint from, to;
};

// The map as the view shows it, in two layers of the map's size.
//
// The clean surface is the bare map and is never drawn on. It keeps the decoded map's own
// pixels: 8-bit colour indices with a table of 256 colours for maps of 1, 4 and 8 bits, 32-bit
// RGB for 24-bit maps. So a large palettised map costs a quarter of a 32-bit surface.
//
// The working surface is the map with every overlay drawn since the last clearing, and strokes
// lists those overlays in the order they were drawn. Until the first drawing it is the clean
// surface itself, sharing its pixels (and so its format); the first drawing gives it 32-bit RGB
// pixels of its own, the bare map (drawingSurface), which it keeps from then on. Each drawing
// notes where it drew in drawn, and clearing puts back only those parts: it costs what was
// drawn, not the whole map.
//
//   made:           clean [8-bit map] <-- working (shares it)   reserved [32-bit, untouched]
//   first drawing:  clean [8-bit map]     working [32-bit: the map and the overlays]
//   cleared:        clean [8-bit map]     working [32-bit: the map], drawn empty
//
// The working surface's own pixels are allocated with the surfaces (reserved), so that a map
// too large for the memory left is refused when it is loaded rather than when the first trip
// is drawn; they are written only by the first drawing, and until then take no memory.
struct MapSurfaces {
    QImage working;
    QImage clean;
    QImage reserved;                // the working surface's pixels to be, until the first drawing
    int32_t width = 0, height = 0;  // map pixels, equal to the map's size
    std::vector<OverlayStroke> strokes;
    DrawnArea drawn;  // where the working surface was drawn on since the last clearing
};

// Makes the surfaces of the map's size from the decoded pixels, which the clean surface takes
// over (map.pixels is left null), and sets the view size from the client area (the shell keeps
// it up to date as the view is resized). Pixels of a format other than those above, or of
// another size than the map's, are drawn over black into a 32-bit clean surface; without
// decoded pixels the map is black.
// A surface that cannot be allocated is a failure with its reason; then no surface is kept.
MapLoadResult createMapSurfaces(MapSurfaces& surfaces, MapImage& map, QSize clientArea,
                                MapViewState& view);

// Copies exactly viewWidth x viewHeight pixels of the working surface from (scrollX, scrollY)
// to the painter's (0, 0), as 32-bit colours whatever the surface's format; the part of that
// rectangle outside the map, or outside the painter's clip, is left as it was. This is the view
// at 100 %; other zooms are painted by ZoomedMapPainter (display/map_zoom.h).
void paintMapView(QPainter& painter, const MapSurfaces& surfaces, const MapViewState& view);

// The working surface to draw on: given its own 32-bit pixels, the bare map, if it still shares
// the clean surface's. Whatever is drawn on it must be noted in surfaces.drawn (OverlayDrawer
// does so), or clearing leaves it there. A null image when there is no map or no memory left
// for the pixels.
QImage& drawingSurface(MapSurfaces& surfaces);

// Makes the working surface the bare map again, pixel for pixel, by putting back the clean
// surface's pixels where it was drawn on; forgets its strokes and where they were drawn. Returns
// the part of the map that changed (empty when nothing was drawn), for the caller to repaint.
QRect clearOverlays(MapSurfaces& surfaces);

// The clean surface's pixels in area (within the surface), as 32-bit RGB: what the working
// surface holds there where nothing is drawn. The surface itself, shared, when it is 32-bit and
// the area is all of it.
QImage bareMap(const QImage& clean, const QRect& area);

// The working surface as 32-bit RGB, the way printing and rendering take it: the surface itself
// (shared) once drawn on, the bare map in 32 bits before; null without a map.
QImage shownMap(const MapSurfaces& surfaces);

// The clean surface's rows as 32-bit colours, whichever of its formats it has.
class BareMapRows {
public:
    explicit BareMapRows(const QImage& clean);

    // count colours from pixel (x, y) on, all of them within the surface: the surface's own row
    // when it is 32-bit, else looked up into scratch, which has room for count.
    const QRgb* row(int x, int y, int count, QRgb* scratch) const;

private:
    const QImage& m_clean;
    bool m_indexed = false;
    std::array<QRgb, 256> m_colours{};
};

// Frees the surfaces.
void releaseMapSurfaces(MapSurfaces& surfaces);

}  // namespace korvane::display
