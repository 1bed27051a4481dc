#include "display/drawn_area.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane::display {

namespace {

// Narrows the parameter range [t0, t1] of the line p(t) = start + t * delta to where
// low <= p(t) <= high along one axis; false when nothing of it is left there.
bool clipAxis(double start, double delta, double low, double high, double& t0, double& t1) {
    if (delta == 0) {
        return start >= low && start <= high;
    }
    double enter = (low - start) / delta;
    double leave = (high - start) / delta;
    if (enter > leave) {
        std::swap(enter, leave);
    }
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    return t0 <= t1;
}

}  // namespace

DrawnArea::DrawnArea(QSize surface)
    : m_surface(surface.isValid() ? surface : QSize(0, 0)),
      m_columns((m_surface.width() + kTileSide - 1) / kTileSide),
      m_rows((m_surface.height() + kTileSide - 1) / kTileSide),
      m_tiles(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), 0) {}

void DrawnArea::add(const QRect& area) {
    const QRect on = area.normalized() & QRect(QPoint(0, 0), m_surface);
    if (on.isEmpty()) {
        return;
    }
    addTiles(on.left() / kTileSide, on.top() / kTileSide, on.right() / kTileSide,
             on.bottom() / kTileSide);
}

void DrawnArea::addLine(QPoint from, QPoint to, int reach) {
    if (m_surface.isEmpty()) {
        return;
    }
    reach = std::max(reach, 0);
    // Only the part of the line that comes within reach of the surface can touch it; one pixel
    // more keeps the rounding of the clipping on the safe side.
    const double margin = reach + 1;
    const double x0 = from.x(), y0 = from.y();
    const double dx = static_cast<double>(to.x()) - x0, dy = static_cast<double>(to.y()) - y0;
    double t0 = 0, t1 = 1;
    if (!clipAxis(x0, dx, -margin, m_surface.width() - 1 + margin, t0, t1) ||
        !clipAxis(y0, dy, -margin, m_surface.height() - 1 + margin, t0, t1)) {
        return;
    }
    // Pieces a quarter of a tile long along the line's longer axis, each one's bounding box with
    // the reach around it: together they hold every pixel within reach of the line, and a
    // slanting line touches about three tiles in each row of tiles it crosses, as few as its
    // band of 2 * reach pixels can.
    const double span = std::max(std::abs(dx), std::abs(dy)) * (t1 - t0);
    const int pieces = std::max(1, static_cast<int>(std::ceil(span / (kTileSide / 4))));
    const auto at = [&](int piece) {
        const double t = t0 + (t1 - t0) * piece / pieces;
        return std::pair(x0 + dx * t, y0 + dy * t);
    };
    auto [ax, ay] = at(0);
    for (int piece = 1; piece <= pieces; ++piece) {
        const auto [bx, by] = at(piece);
        const auto low = [reach](double a, double b) {
            return static_cast<int>(std::floor(std::min(a, b))) - reach;
        };
        const auto high = [reach](double a, double b) {
            return static_cast<int>(std::ceil(std::max(a, b))) + reach;
        };
        add(QRect(QPoint(low(ax, bx), low(ay, by)), QPoint(high(ax, bx), high(ay, by))));
        ax = bx;
        ay = by;
    }
}

std::vector<QRect> DrawnArea::rectangles() const {
    std::vector<QRect> result;
    if (isEmpty()) {
        return result;
    }
    const int firstRow = m_bounds.top() / kTileSide, lastRow = m_bounds.bottom() / kTileSide;
    const int firstColumn = m_bounds.left() / kTileSide;
    const int lastColumn = m_bounds.right() / kTileSide;
    for (int row = firstRow; row <= lastRow; ++row) {
        const uint8_t* tiles = &m_tiles[static_cast<size_t>(row) * static_cast<size_t>(m_columns)];
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (tiles[column] == 0) {
                continue;
            }
            int end = column;
            while (end + 1 <= lastColumn && tiles[end + 1] != 0) {
                ++end;
            }
            result.push_back(tileRect(column, row) | tileRect(end, row));
            column = end;
        }
    }
    return result;
}

void DrawnArea::clear() {
    std::fill(m_tiles.begin(), m_tiles.end(), uint8_t{0});
    m_bounds = QRect();
}

void DrawnArea::addTiles(int left, int top, int right, int bottom) {
    for (int row = top; row <= bottom; ++row) {
        uint8_t* tiles = &m_tiles[static_cast<size_t>(row) * static_cast<size_t>(m_columns)];
        std::fill(tiles + left, tiles + right + 1, uint8_t{1});
    }
    m_bounds |= tileRect(left, top) | tileRect(right, bottom);
}

QRect DrawnArea::tileRect(int column, int row) const {
    return QRect(column * kTileSide, row * kTileSide, kTileSide, kTileSide) &
           QRect(QPoint(0, 0), m_surface);
}

}  // namespace korvane::display
