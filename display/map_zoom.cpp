#include "display/map_zoom.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "display/overlay_drawing.h"

namespace korvane::display {

using planning::MapPoint;

namespace {

// How far a stroke reaches beyond its points in view pixels: a 2-pixel pen one pixel, a square
// five from its centre, and one more for the rounding of the points.
constexpr int kStrokeReach = 6;

// Positions far beyond any map are held here, so that no sum or conversion overflows.
constexpr int64_t kFarthest = int64_t{1} << 30;

int clamped(int64_t value) {
    return static_cast<int>(std::clamp(value, -kFarthest, kFarthest));
}

int64_t blockSide(int32_t steps) {
    return int64_t{1} << std::clamp(steps, 0, 30);
}

// A map pixel's view position when the map is scaled by 2^step and scrolled.
QPoint placed(QPoint map, const MapViewState& view) {
    return QPoint(clamped(rescaled(map.x(), view.zoomStep) - view.scrollX),
                  clamped(rescaled(map.y(), view.zoomStep) - view.scrollY));
}

// The zoomed map's pixels from the first of a map pixel's block to the last of another's.
int64_t firstZoomed(int64_t map, int32_t step) {
    return step >= 0 ? map * blockSide(step) : map >> -step;
}

int64_t lastZoomed(int64_t map, int32_t step) {
    return step >= 0 ? (map + 1) * blockSide(step) - 1 : map >> -step;
}

// Enlarged by 2^step: every pixel of the frame is the map pixel under it. Rows that show the
// same map row are copies of the first of them.
void enlarge(QImage& frame, const QImage& clean, const MapViewState& view) {
    const int32_t step = view.zoomStep;
    const size_t rowBytes = static_cast<size_t>(frame.width()) * sizeof(QRgb);
    // The map columns the frame shows, read once for each map row.
    const int64_t firstColumn = mapFromZoomed(view.scrollX, step);
    const int64_t lastColumn = mapFromZoomed(int64_t{frame.width() - 1} + view.scrollX, step);
    const int columns = clamped(lastColumn - firstColumn + 1);
    const BareMapRows rows(clean);
    std::vector<QRgb> scratch(static_cast<size_t>(columns));
    int64_t previousRow = -1;
    for (int y = 0; y < frame.height(); ++y) {
        const int64_t mapRow = mapFromZoomed(int64_t{y} + view.scrollY, step);
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        if (mapRow == previousRow) {
            std::memcpy(line, frame.constScanLine(y - 1), rowBytes);
            continue;
        }
        previousRow = mapRow;
        const QRgb* source =
            rows.row(clamped(firstColumn), clamped(mapRow), columns, scratch.data());
        for (int x = 0; x < frame.width(); ++x) {
            line[x] = source[mapFromZoomed(int64_t{x} + view.scrollX, step) - firstColumn];
        }
    }
}

// Shrunk by 2^-step: each pixel the mean colour of its block of map pixels (of the part of it
// inside the map, at the right and bottom edges).
QImage meanOfBlocks(const QImage& clean, int32_t step) {
    const int side = static_cast<int>(blockSide(-step));
    const int width = zoomedSize(clean.width(), step);
    const int height = zoomedSize(clean.height(), step);
    QImage shrunk(width, height, QImage::Format_RGB32);
    if (shrunk.isNull()) {
        return shrunk;
    }
    std::vector<uint64_t> sums(static_cast<size_t>(width) * 3);
    const BareMapRows rows(clean);
    std::vector<QRgb> scratch(static_cast<size_t>(clean.width()));
    for (int row = 0; row < height; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = row * side;
        const int bottom = std::min(top + side, clean.height());
        for (int y = top; y < bottom; ++y) {
            const QRgb* source = rows.row(0, y, clean.width(), scratch.data());
            for (int x = 0; x < clean.width(); ++x) {
                uint64_t* sum = &sums[static_cast<size_t>(x >> -step) * 3];
                sum[0] += static_cast<uint64_t>(qRed(source[x]));
                sum[1] += static_cast<uint64_t>(qGreen(source[x]));
                sum[2] += static_cast<uint64_t>(qBlue(source[x]));
            }
        }
        auto* line = reinterpret_cast<QRgb*>(shrunk.scanLine(row));
        for (int column = 0; column < width; ++column) {
            const int left = column * side;
            const auto count =
                static_cast<uint64_t>(std::min(side, clean.width() - left) * (bottom - top));
            const uint64_t* sum = &sums[static_cast<size_t>(column) * 3];
            const auto mean = [count](uint64_t total) {
                return static_cast<int>((total + count / 2) / count);
            };
            line[column] = qRgb(mean(sum[0]), mean(sum[1]), mean(sum[2]));
        }
    }
    return shrunk;
}

}  // namespace

int64_t mapFromZoomed(int64_t position, int32_t step) {
    return step >= 0 ? position >> std::min(step, 62) : position * blockSide(-step);
}

int64_t rescaled(int64_t position, int32_t steps) {
    if (steps >= 0) {
        const int64_t side = blockSide(steps);
        return position * side + side / 2;
    }
    return position >> std::min(-steps, 62);
}

int32_t zoomedSize(int32_t mapSize, int32_t step) {
    const int64_t size = std::max(mapSize, 0);
    const int64_t zoomed =
        step >= 0 ? size * blockSide(step) : (size + blockSide(-step) - 1) / blockSide(-step);
    return static_cast<int32_t>(std::min<int64_t>(zoomed, std::numeric_limits<int32_t>::max()));
}

int32_t fittingZoomStep(QSize map, QSize view) {
    for (int32_t step = 0; step > kSmallestZoomStep; --step) {
        if (zoomedSize(map.width(), step) <= view.width() &&
            zoomedSize(map.height(), step) <= view.height()) {
            return step;
        }
    }
    return kSmallestZoomStep;
}

QPoint viewPosition(MapPoint point, const MapViewState& view) {
    return placed(QPoint(clamped(point.x), clamped(point.y)), view);
}

MapPoint mapPosition(QPoint viewPosition, const MapViewState& view) {
    return {clamped(mapFromZoomed(int64_t{viewPosition.x()} + view.scrollX, view.zoomStep)),
            clamped(mapFromZoomed(int64_t{viewPosition.y()} + view.scrollY, view.zoomStep))};
}

QRect viewArea(const QRect& mapArea, const MapViewState& view) {
    if (view.zoomStep == 0) {
        return mapArea.translated(-view.scrollX, -view.scrollY);
    }
    const int32_t step = view.zoomStep;
    const QPoint topLeft(clamped(firstZoomed(mapArea.left(), step) - view.scrollX - kStrokeReach),
                         clamped(firstZoomed(mapArea.top(), step) - view.scrollY - kStrokeReach));
    const QPoint bottomRight(
        clamped(lastZoomed(mapArea.right(), step) - view.scrollX + kStrokeReach),
        clamped(lastZoomed(mapArea.bottom(), step) - view.scrollY + kStrokeReach));
    return QRect(topLeft, bottomRight);
}

void ZoomedMapPainter::paint(QPainter& painter, const MapSurfaces& surfaces,
                             const MapViewState& view) {
    if (view.zoomStep == 0) {
        paintMapView(painter, surfaces, view);
        return;
    }
    const QImage& clean = surfaces.clean;
    if (clean.isNull() || view.viewWidth <= 0 || view.viewHeight <= 0) {
        return;
    }
    // The part of the view over the map; scroll offsets lie within the zoomed map.
    const int width = clamped(std::min<int64_t>(
        view.viewWidth, int64_t{zoomedSize(surfaces.width, view.zoomStep)} - view.scrollX));
    const int height = clamped(std::min<int64_t>(
        view.viewHeight, int64_t{zoomedSize(surfaces.height, view.zoomStep)} - view.scrollY));
    if (width <= 0 || height <= 0 || view.scrollX < 0 || view.scrollY < 0) {
        return;
    }
    if (m_frame.size() != QSize(width, height)) {
        m_frame = QImage(width, height, QImage::Format_RGB32);
        if (m_frame.isNull()) {
            return;
        }
    }
    if (view.zoomStep > 0) {
        enlarge(m_frame, clean, view);
    } else {
        const QImage& shrunk = shrunkMap(clean, view.zoomStep);
        if (shrunk.isNull()) {
            return;
        }
        const size_t rowBytes = static_cast<size_t>(width) * sizeof(QRgb);
        for (int y = 0; y < height; ++y) {
            const auto* source =
                reinterpret_cast<const QRgb*>(shrunk.constScanLine(y + view.scrollY)) +
                view.scrollX;
            std::memcpy(m_frame.scanLine(y), source, rowBytes);
        }
    }
    drawStrokes(m_frame, surfaces.strokes, [&view](QPoint map) { return placed(map, view); });
    painter.drawImage(QPoint(0, 0), m_frame);
}

const QImage& ZoomedMapPainter::shrunkMap(const QImage& clean, int32_t step) {
    if (m_shrunk.isNull() || m_shrunkFrom != clean.cacheKey() || m_shrunkStep != step) {
        m_shrunk = meanOfBlocks(clean, step);
        m_shrunkFrom = clean.cacheKey();
        m_shrunkStep = step;
    }
    return m_shrunk;
}

}  // namespace korvane::display
