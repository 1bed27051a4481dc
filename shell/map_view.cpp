#include "shell/map_view.h"

#include <QMouseEvent>
#include <QWheelEvent>

MapView::MapView(MapSurfaces& surfaces, MapViewState& state, MapViewInput& input, QWidget* parent)
    : MapCanvas(surfaces, state, parent), m_input(input) {}

void MapView::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    switch (event->button()) {
        case Qt::LeftButton:
            m_input.leftClick(position);
            break;
        case Qt::RightButton:
            m_input.rightClick(position);
            break;
        default:
            break;
    }
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_input.leftRelease();
    }
    event->accept();
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel scrolls; a horizontal wheel or tilt does nothing.
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        m_input.wheel(delta);
    }
    event->accept();
}
