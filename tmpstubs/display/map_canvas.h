/*
 * Paints the visible part of the map on a white background. The widget keeps references, so
 * surfaces and view state must outlive it.
 */
#pragma once
#include <QWidget>
#include "display/map_surfaces.h"
class MapCanvas : public QWidget {
public:
    MapCanvas(MapSurfaces& s, MapViewState& v, QWidget* parent = nullptr) : QWidget(parent), m_s(s), m_v(v) {}
protected:
    void paintEvent(QPaintEvent*) override { QPainter p(this); p.fillRect(rect(), Qt::white); paintMapView(p, m_s, m_v); }
    MapSurfaces& m_s; MapViewState& m_v;
};
