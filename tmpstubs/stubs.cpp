// TEMPORARY stand-ins for pieces not merged yet; deleted before the branch is handed in.
#include <cmath>
#include <cstdio>
#include "display/map_canvas.h"
#include "display/overlay_drawing.h"
MapLoadResult loadMapImage(MapImage& m, const std::filesystem::path& p) {
    // Naming the format keeps Qt from choosing one by the file's extension. On failure the width
    // and height keep their earlier values.
    if (!m.image.load(QString::fromStdString(p.string()), "BMP")) return {false, "ff1.dat: not a bitmap"};
    m.width = m.image.width(); m.height = m.image.height(); return {true, {}};
}
MapLoadResult createMapSurfaces(MapSurfaces& s, MapImage& m, QSize c, MapViewState& v) {
    // QImage shares its pixels until one copy is written to, so the second buffer appears only
    // with the first overlay.
    s.clean = m.image.convertToFormat(QImage::Format_RGB32); s.working = s.clean; s.width = m.width; s.height = m.height;
    v.viewWidth = c.width(); v.viewHeight = c.height(); return {true, {}};
}
// With a scroll of (300, 200), map pixel (300, 200) lands in the window's top left corner.
void paintMapView(QPainter& p, const MapSurfaces& s, const MapViewState& v) { p.drawImage(QPoint(0,0), s.working, QRect(v.scrollX, v.scrollY, v.viewWidth, v.viewHeight)); }
// A null window skips only the repaint; the overlays are erased either way.
void clearOverlays(MapSurfaces& s, QWidget* w) { s.working = s.clean; if (w) w->update(); }
void releaseMapSurfaces(MapSurfaces& s) { s.working = QImage(); s.clean = QImage(); }
void OverlayDrawer::drawTrip(int32_t r, const CapturePoint& b, const CapturePoint& a, bool whole) {
    QPainter p(&m_s.working);
    p.setPen(QPen(QColor(255,0,0), 2));
    // Coordinates are map pixels without the scroll, because the working image holds the whole map
    // and paintMapView applies the scroll later.
    p.drawLine(m_v.start.x, m_v.start.y, int(b.x), int(b.y));
    p.drawLine(m_v.destination.x, m_v.destination.y, int(a.x), int(a.y));
    p.setPen(QPen(QColor(0,128,0), 2));
    p.drawLine(int(b.x), int(b.y), int(a.x), int(a.y));
    // A record of n points gives n - 1 segments, so one with fewer than two draws nothing.
    if (whole) { p.setPen(Qt::black); const RouteRecord& rec = m_r.records[r]; for (int k = 0; k + 1 < rec.pointCount; ++k) p.drawLine(rec.x[k], rec.y[k], rec.x[k+1], rec.y[k+1]); }
    if (m_w) m_w->update();
}
void OverlayDrawer::drawWholeRoute(int32_t r) {
    QPainter p(&m_s.working); p.setPen(QPen(QColor(0,128,0), 2));
    const RouteRecord& rec = m_r.records[r]; for (int k = 0; k + 1 < rec.pointCount; ++k) p.drawLine(rec.x[k], rec.y[k], rec.x[k+1], rec.y[k+1]);
    if (m_w) m_w->update();
}
