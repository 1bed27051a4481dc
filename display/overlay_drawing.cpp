#include "display/overlay_drawing.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "display/map_zoom.h"

namespace korvane::display {

using planning::CapturePoint;
using routes::kMaxRoutePoints;
using routes::kMaxRoutes;
using routes::RouteRecord;
using routes::RouteTable;

QPen walkPen() {
    // Round ends and joins: what a pen wider than 1 pixel has unless asked otherwise.
    return QPen(QColor(255, 0, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen ridePen() {
    return QPen(QColor(0, 128, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen blackPen() {
    QPen pen(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

namespace {

// A captured point's coordinates are whole pixels of a route, so this only truncates toward
// zero; the clamp keeps a damaged value from overflowing the conversion.
int truncatedPixel(double value) {
    constexpr double kLimit = 1 << 24;
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

QPoint truncatedPoint(const CapturePoint& capture) {
    return QPoint(truncatedPixel(capture.x), truncatedPixel(capture.y));
}

// A route's points are the file's, anywhere in the 32-bit range. The rectangles kept of what was
// drawn, and a square's corners, are worked out from the point moved to within 2^30 of the
// origin, far beyond any map, so that no sum overflows; off the map, nothing drawn moves.
QPoint withinReach(QPoint point) {
    constexpr int kFar = 1 << 30;
    return QPoint(std::clamp(point.x(), -kFar, kFar), std::clamp(point.y(), -kFar, kFar));
}

// Draws on one surface the way the drawing steps are put: a selected pen, a current position,
// lines from it to a point, squares; and keeps the rectangle it drew on. On the working surface
// it also notes every line and square that covered pixels, for the view to draw them again at
// another scale, and the tiles they touched, for clearing to put back.
//
// The painter is begun at the first line or square that covers pixels, so that a drawing that
// covers none leaves the working surface sharing the clean one's pixels.
class SurfacePlotter {
public:
    // Draws on target, noting nothing.
    explicit SurfacePlotter(QImage& target) : m_target(&target) {}
    // Draws on the working surface of surfaces.
    explicit SurfacePlotter(MapSurfaces& surfaces) : m_surfaces(&surfaces) {}

    void selectPen(const QPen& pen) {
        m_pen = pen;
        if (m_painter.isActive()) {
            m_painter.setPen(pen);
        }
    }

    void moveTo(QPoint point) { m_position = point; }

    void lineTo(QPoint point) {
        if (point == m_position) {
            return;
        }
        if (QImage* surface = begin(); surface == nullptr) {
            // No pixels to draw on; the stroke is still noted, as drawn.
        } else if (m_pen.width() <= 1) {
            // A 1-pixel line ends just before its end point, whichever way it runs, so that a
            // polyline drawn point to point covers each point once. Qt's flat-capped line leaves
            // out its right- or bottom-most end instead; so the line is drawn with both ends and
            // the end pixel is put back.
            const bool onSurface = surface->rect().contains(point);
            const QRgb endPixel = onSurface ? surface->pixel(point) : 0;
            m_painter.drawLine(m_position, point);
            if (onSurface) {
                m_painter.fillRect(QRect(point, QSize(1, 1)), QColor::fromRgb(endPixel));
            }
        } else {
            m_painter.drawLine(m_position, point);
        }
        addDrawn(QRect(withinReach(m_position), withinReach(point)).normalized(),
                 m_pen.width() + 1);
        if (m_surfaces != nullptr) {
            // The pen's half width, its caps and the rounding of its edges stay well within this.
            m_surfaces->drawn.addLine(m_position, point, std::max(m_pen.width(), 1) + 2);
        }
        note(OverlayStroke::Kind::line, m_position, point);
        m_position = point;
    }

    // Rectangle(x - 4, y - 4, x + 4, y + 4); the pixels are those the header describes.
    void square(QPoint centre) {
        const QPoint at = withinReach(centre);
        const int l = at.x() - 4, t = at.y() - 4, r = at.x() + 4, b = at.y() + 4;
        const int width = std::max(m_pen.width(), 1);
        const int outward = width / 2;
        const int inward = (width - 1) / 2;
        const QRect outline(QPoint(l - outward, t - outward),
                            QPoint(r - 1 + outward, b - 1 + outward));
        const QRect inside(QPoint(l + 1 + inward, t + 1 + inward),
                           QPoint(r - 2 - inward, b - 2 - inward));
        if (begin() != nullptr) {
            m_painter.fillRect(outline, m_pen.color());
            if (inside.isValid()) {
                m_painter.fillRect(inside, Qt::white);
            }
        }
        addDrawn(outline, 0);
        if (m_surfaces != nullptr) {
            m_surfaces->drawn.add(outline.adjusted(-1, -1, 1, 1));
        }
        note(OverlayStroke::Kind::square, centre, centre);
    }

    QRect drawn() const { return m_drawn; }

private:
    // The surface drawn on, with the painter begun on it; null when it has no pixels.
    QImage* begin() {
        if (!m_begun) {
            m_begun = true;
            QImage& surface = m_surfaces != nullptr ? drawingSurface(*m_surfaces) : *m_target;
            if (!surface.isNull() && m_painter.begin(&surface)) {
                m_painter.setRenderHint(QPainter::Antialiasing, false);
                m_painter.setPen(m_pen);
                m_surface = &surface;
            }
        }
        return m_surface;
    }

    void note(OverlayStroke::Kind kind, QPoint from, QPoint to) {
        if (m_surfaces != nullptr) {
            m_surfaces->strokes.push_back({kind, m_pen, from, to});
        }
    }

    void addDrawn(const QRect& area, int margin) {
        m_drawn |= area.adjusted(-margin, -margin, margin, margin);
    }

    QImage* m_target = nullptr;
    MapSurfaces* m_surfaces = nullptr;
    QImage* m_surface = nullptr;
    bool m_begun = false;
    QPainter m_painter;
    QPen m_pen;
    QPoint m_position;
    QRect m_drawn;
};

}  // namespace

void drawStrokes(QImage& target, const std::vector<OverlayStroke>& strokes,
                 const std::function<QPoint(QPoint)>& place) {
    if (target.isNull()) {
        return;
    }
    SurfacePlotter plot(target);
    for (const OverlayStroke& stroke : strokes) {
        plot.selectPen(stroke.pen);
        if (stroke.kind == OverlayStroke::Kind::square) {
            plot.square(place(stroke.from));
        } else {
            plot.moveTo(place(stroke.from));
            plot.lineTo(place(stroke.to));
        }
    }
}

OverlayDrawer::OverlayDrawer(const RouteTable& routes, MapSurfaces& surfaces,
                             const MapViewState& view, RepaintRequest repaint)
    : m_routes(routes), m_surfaces(surfaces), m_view(view), m_repaint(std::move(repaint)) {}

void OverlayDrawer::drawTrip(int32_t routeIndex, const CapturePoint& boarding,
                             const CapturePoint& alighting, bool withWholeRoute) {
    if (routeIndex < 0 || routeIndex >= kMaxRoutes || m_surfaces.working.isNull()) {
        return;
    }
    const RouteRecord& route = m_routes.records[static_cast<size_t>(routeIndex)];
    const auto point = [&route](int32_t k) {
        return QPoint(route.x[static_cast<size_t>(k)], route.y[static_cast<size_t>(k)]);
    };
    // The trip search gives both segments in 0 to n - 2, so every point read below is one of
    // the route's own (or P[0] as the record holds it, for n below 2). The point count is the
    // file's, which may be negative.
    const int32_t n = std::clamp(route.pointCount, 0, kMaxRoutePoints);
    [[maybe_unused]] const int32_t lastSegment = std::max(n - 2, 0);
    assert(boarding.segment >= 0 && boarding.segment <= lastSegment);
    assert(alighting.segment >= 0 && alighting.segment <= lastSegment);
    const int32_t boardingSegment = boarding.segment;
    const int32_t alightingSegment = alighting.segment;
    const QPoint boardingPoint = truncatedPoint(boarding);
    const QPoint alightingPoint = truncatedPoint(alighting);

    SurfacePlotter plot(m_surfaces);
    plot.selectPen(walkPen());
    plot.moveTo(QPoint(m_view.start.x, m_view.start.y));
    plot.lineTo(boardingPoint);
    plot.moveTo(QPoint(m_view.destination.x, m_view.destination.y));
    plot.lineTo(alightingPoint);

    if (withWholeRoute) {
        plot.selectPen(blackPen());
        plot.square(point(0));
        for (int32_t k = 0; k < boardingSegment; ++k) {
            plot.moveTo(point(k));
            plot.lineTo(point(k + 1));
        }
        plot.moveTo(point(boardingSegment));
        plot.lineTo(boardingPoint);
    }

    plot.selectPen(ridePen());
    plot.moveTo(boardingPoint);
    if (boardingSegment != alightingSegment) {
        plot.lineTo(point(boardingSegment + 1));
        for (int32_t k = boardingSegment + 1; k < alightingSegment; ++k) {
            plot.lineTo(point(k + 1));
        }
    }
    plot.lineTo(alightingPoint);

    if (withWholeRoute) {
        plot.selectPen(blackPen());
        for (int32_t k = alightingSegment; k <= n - 2; ++k) {
            plot.lineTo(point(k + 1));
        }
    }
    showDrawn(plot.drawn());
}

void OverlayDrawer::drawWholeRoute(int32_t routeIndex) {
    if (routeIndex < 0 || routeIndex >= kMaxRoutes || m_surfaces.working.isNull()) {
        return;
    }
    const RouteRecord& route = m_routes.records[static_cast<size_t>(routeIndex)];
    const int32_t n = std::clamp(route.pointCount, 0, kMaxRoutePoints);
    SurfacePlotter plot(m_surfaces);
    plot.selectPen(ridePen());
    plot.square(QPoint(route.x[0], route.y[0]));
    plot.moveTo(QPoint(route.x[0], route.y[0]));
    for (size_t k = 1; k < static_cast<size_t>(n); ++k) {
        plot.lineTo(QPoint(route.x[k], route.y[k]));
    }
    showDrawn(plot.drawn());
}

// What was drawn on the working surface shows in the window at once: the window paints from
// that surface (at 100 %) or from its strokes, so a repaint of the drawn rectangle as the view
// shows it is the same picture as drawing into the window as well.
void OverlayDrawer::showDrawn(const QRect& mapArea) {
    if (m_repaint && !mapArea.isNull()) {
        m_repaint(viewArea(mapArea, m_view));
    }
}

}  // namespace korvane::display
