/*
 * Keeps the map twice, so that overlays are drawn into the working image and erased by copying the
 * clean one back; the view state picks the part painted.
 */
#pragma once
#include <QImage>
#include <QPainter>
#include <QWidget>
#include "display/map_image.h"
#include "planning/candidate_table.h"
struct MapViewState { int32_t scrollX = 0, scrollY = 0, viewWidth = 0, viewHeight = 0; MapPoint start, destination; };
struct MapSurfaces { QImage working, clean; int32_t width = 0, height = 0; };
MapLoadResult createMapSurfaces(MapSurfaces&, MapImage&, QSize clientArea, MapViewState&);
void paintMapView(QPainter&, const MapSurfaces&, const MapViewState&);
void clearOverlays(MapSurfaces&, QWidget* window);
void releaseMapSurfaces(MapSurfaces&);
