// TEMPORARY stand-ins for pieces not merged yet; deleted before the branch is handed in.
#include <cmath>
#include <cstdio>
#include "display/map_canvas.h"
#include "display/overlay_drawing.h"
#include "planning/route_queries.h"
#include "planning/trip_search.h"
#include "shell/cursors.h"
#include "shell/icons.h"
MapLoadResult loadMapImage(MapImage& m, const std::filesystem::path& p) {
    if (!m.image.load(QString::fromStdString(p.string()), "BMP")) return {false, "ff1.dat: not a bitmap"};
    m.width = m.image.width(); m.height = m.image.height(); return {true, {}};
}
MapLoadResult createMapSurfaces(MapSurfaces& s, MapImage& m, QSize c, MapViewState& v) {
    s.clean = m.image.convertToFormat(QImage::Format_RGB32); s.working = s.clean; s.width = m.width; s.height = m.height;
    v.viewWidth = c.width(); v.viewHeight = c.height(); return {true, {}};
}
void paintMapView(QPainter& p, const MapSurfaces& s, const MapViewState& v) { p.drawImage(QPoint(0,0), s.working, QRect(v.scrollX, v.scrollY, v.viewWidth, v.viewHeight)); }
void clearOverlays(MapSurfaces& s, QWidget* w) { s.working = s.clean; if (w) w->update(); }
void releaseMapSurfaces(MapSurfaces& s) { s.working = QImage(); s.clean = QImage(); }
void OverlayDrawer::drawTrip(int32_t r, const CapturePoint& b, const CapturePoint& a, bool whole) {
    QPainter p(&m_s.working);
    p.setPen(QPen(QColor(255,0,0), 2));
    p.drawLine(m_v.start.x, m_v.start.y, int(b.x), int(b.y));
    p.drawLine(m_v.destination.x, m_v.destination.y, int(a.x), int(a.y));
    p.setPen(QPen(QColor(0,128,0), 2));
    p.drawLine(int(b.x), int(b.y), int(a.x), int(a.y));
    if (whole) { p.setPen(Qt::black); const RouteRecord& rec = m_r.records[r]; for (int k = 0; k + 1 < rec.pointCount; ++k) p.drawLine(rec.x[k], rec.y[k], rec.x[k+1], rec.y[k+1]); }
    if (m_w) m_w->update();
}
void OverlayDrawer::drawWholeRoute(int32_t r) {
    QPainter p(&m_s.working); p.setPen(QPen(QColor(0,128,0), 2));
    const RouteRecord& rec = m_r.records[r]; for (int k = 0; k + 1 < rec.pointCount; ++k) p.drawLine(rec.x[k], rec.y[k], rec.x[k+1], rec.y[k+1]);
    if (m_w) m_w->update();
}
void searchTrips(const RouteTable& rt, const SearchSettings&, CandidateTable& t, MapPoint s, MapPoint d) {
    t.count = 0;
    for (int i = 0; i < rt.routeCount; ++i) {
        const RouteRecord& r = rt.records[i]; if (r.pointCount < 2) continue;
        TripCandidate c; c.routeIndex = i; c.routeNumber = r.number;
        c.boarding.x = r.x[0]; c.boarding.y = r.y[0]; c.alighting.x = r.x[1]; c.alighting.y = r.y[1];
        c.boarding.walk = std::hypot(s.x - r.x[0], s.y - r.y[0]); c.alighting.walk = std::hypot(d.x - r.x[1], d.y - r.y[1]);
        c.score = (c.boarding.walk + c.alighting.walk) / 1000.0; t.slots[t.count++] = c;
    }
}
void rankAndShowTrips(CandidateTable& t, const SearchSettings& st, Presenter& p) {
    t.shownCount = 0;
    for (int k = 0; k < t.count; ++k) {
        TripCandidate c = t.slots[k];
        if (c.boarding.walk + c.alighting.walk < st.K2) { t.slots[t.shownCount++] = c; p.drawTrip(c.routeIndex, c.boarding, c.alighting, false); p.addRouteLine(std::to_string(c.routeNumber)); }
    }
}
void zoneQuery(const RouteTable& rt, const SearchSettings& st, CandidateTable& t, Presenter& p, MapPoint q) {
    int n = 0;
    for (int i = 0; i < rt.routeCount; ++i) { const RouteRecord& r = rt.records[i]; if (r.pointCount < 1) continue;
        if (std::hypot(q.x - r.x[0], q.y - r.y[0]) < st.K3) { t.slots[n].routeIndex = i; t.slots[n].routeNumber = r.number; p.drawWholeRoute(i); p.addRouteLine(std::to_string(r.number)); t.count = ++n; } }
}
void listAllRoutes(const RouteTable& rt, CandidateTable& t, Presenter& p, ListFlags& f) {
    f.awaitingDestination = 0; f.listShowsWholeRoutes = 1; p.openRouteList(); p.clearRouteList();
    for (int i = 0; i < rt.routeCount; ++i) { t.slots[i].routeIndex = i; t.slots[i].routeNumber = rt.records[i].number; p.addRouteLine(std::to_string(rt.records[i].number)); }
}
QCursor mapCursor() { return QCursor(Qt::CrossCursor); }
QCursor destinationCursor() { return QCursor(Qt::PointingHandCursor); }
QIcon mapWindowIcon() { return QIcon(); }
