#include "display/map_canvas.h"

#include <QPaintEvent>
#include <QPainter>

MapCanvas::MapCanvas(MapSurfaces& surfaces, MapViewState& view, QWidget* parent)
    : QWidget(parent), m_surfaces(surfaces), m_view(view) {
    // Every paint covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapCanvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    paintMapView(painter, m_surfaces, m_view);
}
