#include "display/map_surfaces.h"

#include <QPainter>

#include <cstring>
#include <new>
#include <string>

namespace korvane::display {

namespace {

MapLoadResult noMemory(int32_t width, int32_t height) {
    return {false, "not enough memory for the two map surfaces of " + std::to_string(width) +
                       " x " + std::to_string(height) + " pixels"};
}

// The working surface's pixels become those of the clean one; both are of the map's size and
// format, so one block copy does it (as fast as anything that could draw the map again).
void copyPixels(QImage& target, const QImage& source) {
    if (source.isNull()) {
        return;
    }
    std::memcpy(target.bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
}

}  // namespace

MapLoadResult createMapSurfaces(MapSurfaces& surfaces, MapImage& map, QSize clientArea,
                                MapViewState& view) {
    view.viewWidth = clientArea.width();
    view.viewHeight = clientArea.height();
    releaseMapSurfaces(surfaces);
    if (map.width <= 0 || map.height <= 0) {
        return {false, "no map is loaded"};
    }
    // The clean surface is made first and the decoded pixels are freed before the working
    // surface is allocated: the peak is then two surfaces, not two surfaces and the pixels.
    // The working surface is the clean one copied, the same pixels as drawing the map again.
    try {
        QImage clean(map.width, map.height, QImage::Format_RGB32);
        if (clean.isNull()) {
            return noMemory(map.width, map.height);
        }
        clean.fill(Qt::black);
        if (!map.pixels.isNull()) {
            QPainter painter(&clean);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, map.pixels);
        }
        map.pixels = QImage();
        QImage working(map.width, map.height, QImage::Format_RGB32);
        if (working.isNull()) {
            return noMemory(map.width, map.height);
        }
        copyPixels(working, clean);
        surfaces.clean = std::move(clean);
        surfaces.working = std::move(working);
    } catch (const std::bad_alloc&) {
        return noMemory(map.width, map.height);
    }
    surfaces.width = map.width;
    surfaces.height = map.height;
    return {true, {}};
}

void paintMapView(QPainter& painter, const MapSurfaces& surfaces, const MapViewState& view) {
    if (surfaces.working.isNull() || view.viewWidth <= 0 || view.viewHeight <= 0) {
        return;
    }
    // Qt clips a source rectangle reaching outside the image without scaling what remains.
    painter.drawImage(QPoint(0, 0), surfaces.working,
                      QRect(view.scrollX, view.scrollY, view.viewWidth, view.viewHeight));
}

QRect clearOverlays(MapSurfaces& surfaces) {
    if (surfaces.working.size() == surfaces.clean.size() &&
        surfaces.working.format() == surfaces.clean.format()) {
        copyPixels(surfaces.working, surfaces.clean);
    } else {
        surfaces.working = surfaces.clean.copy();
    }
    surfaces.strokes.clear();
    return surfaces.working.rect();
}

void releaseMapSurfaces(MapSurfaces& surfaces) {
    surfaces = MapSurfaces{};
}

}  // namespace korvane::display
