/*
 * Draws the markers over the painted map and hands clicks and wheel turns to a MapViewInput, which
 * it refers to but does not own, so that object must outlive the view's events. Setting a marker
 * only stores it and asks for a repaint; paintEvent does the drawing. The mouse and wheel events
 * handled here are accepted, so they do not go on to the parent widget.
 */
#include "shell/map_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace korvane::shell {

using display::MapSurfaces;
using display::MapViewState;
using planning::MapPoint;

MapView::MapView(MapSurfaces& surfaces, MapViewState& state, MapViewInput& input, QWidget* parent)
    : MapCanvas(surfaces, state, parent), m_input(input) {}

void MapView::setStartMarker(std::optional<MapPoint> start) {
    // Two empty markers count as the same. The points are compared only when both sides hold one,
    // so reading m_startMarker is valid there.
    const bool same = start.has_value() == m_startMarker.has_value() &&
                      (!start || (start->x == m_startMarker->x && start->y == m_startMarker->y));
    m_startMarker = start;
    if (!same) {
        update();
    }
}

void MapView::setPlaceMarker(std::optional<MapPoint> place) {
    const bool same = place.has_value() == m_placeMarker.has_value() &&
                      (!place || (place->x == m_placeMarker->x && place->y == m_placeMarker->y));
    m_placeMarker = place;
    if (!same) {
        update();
    }
}

void MapView::paintPlaceMarker() {
    if (!m_placeMarker) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(kPlaceMarkerColour), 2));
    painter.setBrush(Qt::NoBrush);
    const QPoint centre(m_placeMarker->x - view().scrollX, m_placeMarker->y - view().scrollY);
    painter.drawEllipse(centre, kPlaceMarkerRadius, kPlaceMarkerRadius);
}

void MapView::paintEvent(QPaintEvent* event) {
    // The base fills the whole view, so it has to paint first or it would cover the markers.
    MapCanvas::paintEvent(event);
    // The ring covers 8 to 10 pixels from its centre and the start's disc reaches 6, so with a
    // common centre both show.
    paintPlaceMarker();
    if (!m_startMarker) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(kStartMarkerColour), 2));
    painter.setBrush(Qt::white);
    const QPoint centre = display::viewPosition(*m_startMarker, view());
    painter.drawEllipse(centre, kStartMarkerRadius, kStartMarkerRadius);
}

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
    // Qt sends press, release, double click, release, so each left release still follows a click.
    mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event) {
    m_input.wheel(*event);
    event->accept();
}

}  // namespace korvane::shell
