#include "shell/map_canvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace korvane::shell {

using display::MapSurfaces;
using display::MapViewState;

MapCanvas::MapCanvas(MapSurfaces& surfaces, MapViewState& view, QWidget* parent)
    : QWidget(parent), m_surfaces(surfaces), m_view(view) {
    // Every paint covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Qt paints only the region asked for; with it as the painter's clip, the map view also
    // reads no more of the map than that.
    painter.setClipRect(event->rect());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Beyond the view the window's class background shows: the system's window colour, the
    // background of a window's contents, which Qt's palette names Base (Window is the face
    // colour of dialogs and buttons).
    painter.fillRect(rect(), palette().color(QPalette::Base));
    m_painter.paint(painter, m_surfaces, m_view);
}

}  // namespace korvane::shell
