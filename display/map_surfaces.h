#pragma once
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "display/map_image.h"
#include "planning/candidate_table.h"

class QPainter;

namespace korvane::display {

// What the map window shows and where the trip query's two points are; the shell owns the one
// instance and moves the scroll offsets.
struct MapViewState {
    int32_t scrollX = 0, scrollY = 0;       // map position shown at the view's top-left corner
    int32_t viewWidth = 0, viewHeight = 0;  // size of the shown part: the map view's own size
    planning::MapPoint start, destination;  // the trip query's two points, map pixels
};

// The two full-size copies of the map, 32-bit RGB: the clean one is the bare map and is never
// drawn on; the working one holds the map with every overlay drawn since the last clearing.
struct MapSurfaces {
    QImage working;
    QImage clean;
    int32_t width = 0, height = 0;  // map pixels, equal to the map's size
};

// Makes both surfaces of the map's size, black and then the map over it, and sets the view size
// from the client area (the shell keeps it up to date as the view is resized). The decoded
// pixels are freed afterwards.
// A surface that cannot be allocated is a failure with its reason; then no surface is kept.
MapLoadResult createMapSurfaces(MapSurfaces& surfaces, MapImage& map, QSize clientArea,
                                MapViewState& view);

// Copies exactly viewWidth x viewHeight pixels of the working surface from (scrollX, scrollY)
// to the painter's (0, 0); the part of that rectangle outside the map is left as it was.
void paintMapView(QPainter& painter, const MapSurfaces& surfaces, const MapViewState& view);

// Makes the working surface the bare map again, pixel for pixel, and returns the part of the
// map that changed (all of it; empty without a map), for the caller to repaint.
QRect clearOverlays(MapSurfaces& surfaces);

// Frees both surfaces.
void releaseMapSurfaces(MapSurfaces& surfaces);

}  // namespace korvane::display
