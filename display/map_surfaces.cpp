#include "display/map_surfaces.h"

#include <QColorSpace>
#include <QList>
#include <QPainter>

#include <cstring>
#include <new>
#include <string>

#include "display/huge_pages.h"

namespace korvane::display {

namespace {

constexpr QRgb kOpaque = 0xFF000000;

MapLoadResult noMemory(int32_t width, int32_t height) {
    return {false, "not enough memory for the two map surfaces of " + std::to_string(width) +
                       " x " + std::to_string(height) + " pixels"};
}

// The working surface still shows the clean one's pixels: nothing was drawn since the surfaces
// were made.
bool sharesClean(const MapSurfaces& surfaces) {
    return !surfaces.working.isNull() && surfaces.working.constBits() == surfaces.clean.constBits();
}

// Every index an 8-bit pixel can hold has its colour, and every colour is opaque: the loader
// already gives such a table (a pixel past the file's colour table is black), so this changes
// nothing there, and the pixels are not copied.
void completeColourTable(QImage& indexed) {
    QList<QRgb> table = indexed.colorTable();
    bool changed = table.size() != 256;
    table.resize(256, qRgb(0, 0, 0));
    for (QRgb& colour : table) {
        if ((colour & kOpaque) != kOpaque) {
            colour |= kOpaque;
            changed = true;
        }
    }
    if (changed) {
        indexed.setColorTable(table);
    }
}

// The decoded image carries the file's resolution (biXPelsPerMeter); the surfaces are the map's
// pixels alone, with what an image made here has, so that what is rendered or printed from
// them is the same whichever file the pixels came from, and whether or not they were drawn on.
void dropFileMetadata(QImage& pixels) {
    const QImage made(1, 1, pixels.format());
    pixels.setDotsPerMeterX(made.dotsPerMeterX());
    pixels.setDotsPerMeterY(made.dotsPerMeterY());
    pixels.setOffset(made.offset());
    pixels.setDevicePixelRatio(made.devicePixelRatio());
    if (pixels.colorSpace().isValid()) {
        pixels.setColorSpace(QColorSpace());
    }
}

// The clean surface from the decoded pixels: they themselves when they are 8-bit indices or
// 32-bit RGB of the map's size; 1-bit pixels as 8-bit indices of the same colours. Anything
// else is drawn over black on a 32-bit surface, the same pixels as the colours it stands for.
// Null when the memory runs out.
QImage cleanSurface(MapImage& map) {
    QImage pixels = std::move(map.pixels);
    map.pixels = QImage();
    const QSize size(map.width, map.height);
    if (!pixels.isNull() && pixels.size() == size) {
        if (pixels.format() == QImage::Format_Mono || pixels.format() == QImage::Format_MonoLSB) {
            pixels = pixels.convertToFormat(QImage::Format_Indexed8);
            if (pixels.isNull()) {
                return pixels;
            }
        }
        if (pixels.format() == QImage::Format_Indexed8) {
            completeColourTable(pixels);
            dropFileMetadata(pixels);
            return pixels;
        }
        if (pixels.format() == QImage::Format_RGB32) {
            dropFileMetadata(pixels);
            return pixels;
        }
    }
    QImage clean(size, QImage::Format_RGB32);
    if (clean.isNull()) {
        return clean;
    }
    clean.fill(Qt::black);
    if (!pixels.isNull()) {
        QPainter painter(&clean);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, pixels);
    }
    return clean;
}

// Writes the clean surface's pixels of area (within it) to the 32-bit target from `to` on. The
// one way the bare map becomes 32-bit pixels, for the whole working surface at its first drawing
// and for the parts put back when it is cleared, so that both give the same pixels.
void copyBareMap(const QImage& clean, const QRect& area, QImage& target, QPoint to) {
    const BareMapRows rows(clean);
    const auto rowBytes = static_cast<size_t>(area.width()) * sizeof(QRgb);
    uchar* const first = target.bits();
    const auto stride = static_cast<size_t>(target.bytesPerLine());
    for (int y = 0; y < area.height(); ++y) {
        auto* out =
            reinterpret_cast<QRgb*>(first + static_cast<size_t>(to.y() + y) * stride) + to.x();
        const QRgb* in = rows.row(area.x(), area.y() + y, area.width(), out);
        if (in != out) {
            std::memcpy(out, in, rowBytes);
        }
    }
}

}  // namespace

BareMapRows::BareMapRows(const QImage& clean)
    : m_clean(clean), m_indexed(clean.format() == QImage::Format_Indexed8) {
    if (m_indexed) {
        const QList<QRgb> table = clean.colorTable();
        m_colours.fill(qRgb(0, 0, 0));
        for (qsizetype i = 0; i < table.size() && i < 256; ++i) {
            m_colours[static_cast<size_t>(i)] = table[i] | kOpaque;
        }
    }
}

const QRgb* BareMapRows::row(int x, int y, int count, QRgb* scratch) const {
    if (!m_indexed) {
        return reinterpret_cast<const QRgb*>(m_clean.constScanLine(y)) + x;
    }
    const uchar* indices = m_clean.constScanLine(y) + x;
    const QRgb* colours = m_colours.data();
    // Four looked up before any is stored: a store through scratch may, for all the compiler
    // knows, change the indices or the colours, which would make it read them again after each.
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const QRgb a = colours[indices[i]], b = colours[indices[i + 1]];
        const QRgb c = colours[indices[i + 2]], d = colours[indices[i + 3]];
        scratch[i] = a;
        scratch[i + 1] = b;
        scratch[i + 2] = c;
        scratch[i + 3] = d;
    }
    for (; i < count; ++i) {
        scratch[i] = colours[indices[i]];
    }
    return scratch;
}

MapLoadResult createMapSurfaces(MapSurfaces& surfaces, MapImage& map, QSize clientArea,
                                MapViewState& view) {
    view.viewWidth = clientArea.width();
    view.viewHeight = clientArea.height();
    releaseMapSurfaces(surfaces);
    if (map.width <= 0 || map.height <= 0) {
        return {false, "no map is loaded"};
    }
    // The working surface's pixels are taken first, while the decoded pixels are still the
    // map's: when they cannot be had, the map is left as it was.
    try {
        QImage reserved(map.width, map.height, QImage::Format_RGB32);
        if (reserved.isNull()) {
            return noMemory(map.width, map.height);
        }
        adviseHugePages(reserved);  // written whole at the first drawing
        QImage clean = cleanSurface(map);
        if (clean.isNull()) {
            return noMemory(map.width, map.height);
        }
        surfaces.clean = std::move(clean);
        surfaces.working = surfaces.clean;
        surfaces.reserved = std::move(reserved);
    } catch (const std::bad_alloc&) {
        releaseMapSurfaces(surfaces);
        return noMemory(map.width, map.height);
    }
    surfaces.width = map.width;
    surfaces.height = map.height;
    surfaces.drawn = DrawnArea(QSize(map.width, map.height));
    return {true, {}};
}

void paintMapView(QPainter& painter, const MapSurfaces& surfaces, const MapViewState& view) {
    if (surfaces.working.isNull() || view.viewWidth <= 0 || view.viewHeight <= 0) {
        return;
    }
    const QRect source(view.scrollX, view.scrollY, view.viewWidth, view.viewHeight);
    if (surfaces.working.format() == QImage::Format_RGB32) {
        // Qt clips a source rectangle reaching outside the image without scaling what remains.
        painter.drawImage(QPoint(0, 0), surfaces.working, source);
        return;
    }
    // Nothing drawn yet on a palettised map: the part shown, in the colours it would have; of it
    // only what the painter's clip lets through, so that repainting a small part of the view
    // (under a field, a marker) converts no more than that.
    QRect shown = source & surfaces.working.rect();
    if (painter.hasClipping()) {
        shown &= painter.clipBoundingRect().toAlignedRect().translated(source.topLeft());
    }
    if (!shown.isEmpty()) {
        painter.drawImage(shown.topLeft() - source.topLeft(), bareMap(surfaces.working, shown));
    }
}

QImage& drawingSurface(MapSurfaces& surfaces) {
    if (!sharesClean(surfaces)) {
        return surfaces.working;
    }
    QImage& own = surfaces.reserved;
    if (own.size() != surfaces.clean.size() || own.format() != QImage::Format_RGB32) {
        own = QImage(surfaces.clean.size(), QImage::Format_RGB32);  // normally made beforehand
    }
    if (own.isNull()) {
        return own;  // no memory for them: nothing can be drawn
    }
    copyBareMap(surfaces.clean, surfaces.clean.rect(), own, QPoint(0, 0));
    surfaces.working = std::move(own);
    own = QImage();
    return surfaces.working;
}

QRect clearOverlays(MapSurfaces& surfaces) {
    QRect changed;
    if (!surfaces.working.isNull() && !sharesClean(surfaces) &&
        surfaces.working.size() == surfaces.clean.size()) {
        for (const QRect& area : surfaces.drawn.rectangles()) {
            copyBareMap(surfaces.clean, area, surfaces.working, area.topLeft());
        }
        changed = surfaces.drawn.bounds();
    }
    surfaces.drawn.clear();
    surfaces.strokes.clear();
    return changed;
}

QImage bareMap(const QImage& clean, const QRect& area) {
    const QRect part = area & clean.rect();
    if (part.isEmpty()) {
        return {};
    }
    if (clean.format() == QImage::Format_RGB32 && part == clean.rect()) {
        return clean;
    }
    QImage image(part.size(), QImage::Format_RGB32);
    if (!image.isNull()) {
        copyBareMap(clean, part, image, QPoint(0, 0));
    }
    return image;
}

QImage shownMap(const MapSurfaces& surfaces) {
    if (surfaces.working.isNull()) {
        return {};
    }
    return sharesClean(surfaces) ? bareMap(surfaces.clean, surfaces.clean.rect())
                                 : surfaces.working;
}

void releaseMapSurfaces(MapSurfaces& surfaces) {
    surfaces = MapSurfaces{};
}

}  // namespace korvane::display
