/*
 * Draws trips and whole routes into the working surface. The drawer holds references, so the
 * table, surfaces and view must outlive it.
 */
#pragma once
#include "display/map_surfaces.h"
#include "routes/route_table.h"
#include <QPen>
inline QPen ridePen() { return QPen(QColor(0, 128, 0), 2); }
class OverlayDrawer {
public:
    OverlayDrawer(const RouteTable& r, MapSurfaces& s, const MapViewState& v, QWidget* w) : m_r(r), m_s(s), m_v(v), m_w(w) {}
    void drawTrip(int32_t, const CapturePoint&, const CapturePoint&, bool);
    void drawWholeRoute(int32_t);
private:
    const RouteTable& m_r; MapSurfaces& m_s; const MapViewState& m_v; QWidget* m_w;
};
