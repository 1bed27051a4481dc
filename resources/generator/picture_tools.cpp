/*
 * Paints the shared parts of the pictures, from single pixels up to a minibus and a town plan, and
 * reduces finished images to a fixed set of colours. A picture usually starts with newCanvas() and
 * preparePainter(), goes through the drawing helpers, which work in integers, and may end in
 * toIndexed() or toColourCube(). Colours taken from vga() or cube() lie exactly on the matching
 * palette and so pass through that last step unchanged. Only PictureRandom keeps state between
 * calls.
 */
#include "resources/generator/picture_tools.h"

#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korvane::pictures {

namespace {

// Indexed by the value of Vga, so the order here must match the enum.
constexpr QRgb kVgaColours[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// Thresholds of the 4 x 4 ordered dither, in sixteenths.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The larger the remainder, the more of the 16 thresholds it beats. For 128 the base is 2 and the
// remainder 26: 26 * 16 = 416 exceeds 7 * 51 + 25 = 382 but not 8 * 51 + 25 = 433, so thresholds 0
// to 7 give level 3 and 8 to 15 give level 2, an even mix.
int cubeLevel(int value, int threshold) {
    // value / 51 with its remainder compared against the dither threshold: remainders of 0
    // never round up, so exact levels stay.
    const int base = value / 51;
    const int remainder = value % 51;
    return base < 5 && remainder * 16 > threshold * 51 + 25 ? base + 1 : base;
}

}  // namespace

QColor vga(Vga colour) {
    return QColor(kVgaColours[static_cast<int>(colour)]);
}

// Entry i is the colour of the enum value i.
QList<QRgb> vgaPalette() {
    return QList<QRgb>(std::begin(kVgaColours), std::end(kVgaColours));
}

QImage newCanvas(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the fill is needed even for a transparent
    // canvas.
    image.fill(fill);
    return image;
}

// Smoothed edges would bring in blended colours, which toIndexed() would then snap to unrelated
// palette entries.
void preparePainter(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// The longest row sets the width; shorter rows stay transparent at their right end. If a character
// is mapped twice, the later colour wins, because the search runs on after a match.
QImage imageFromArt(std::initializer_list<const char*> rows,
                    std::initializer_list<std::pair<char, QColor>> colours) {
    int width = 0;
    for (const char* row : rows) {
        width = std::max(width, static_cast<int>(std::strlen(row)));
    }
    QImage image = newCanvas(width, static_cast<int>(rows.size()));
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x] != '\0'; ++x) {
            for (const auto& [key, colour] : colours) {
                if (key == row[x]) {
                    image.setPixelColor(x, y, colour);
                }
            }
        }
        ++y;
    }
    return image;
}

void drawArt(QPainter& painter, int x, int y, const QImage& art) {
    for (int row = 0; row < art.height(); ++row) {
        for (int column = 0; column < art.width(); ++column) {
            const QColor colour = art.pixelColor(column, row);
            // Transparent pixels are skipped so that what is already painted shows through.
            if (colour.alpha() != 0) {
                painter.fillRect(x + column, y + row, 1, 1, colour);
            }
        }
    }
}

// The centre (cx, cy) is the corner where four pixels meet, not a pixel, so the disc is 2 * r
// pixels across. With r = 2 the limit is 16: offsets -2 to 1 pass in the two middle rows and -1 to
// 0 in the rows beside them, giving runs of 2, 4, 4 and 2 pixels. With r = 0 nothing is painted.
void fillDisc(QPainter& painter, int cx, int cy, int r, const QColor& colour) {
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5); compared in quarters to stay integral.
    for (int dy = -r - 1; dy <= r; ++dy) {
        // first > last marks a row in which no pixel has been found yet.
        int first = 1;
        int last = 0;
        for (int dx = -r - 1; dx <= r; ++dx) {
            const int ex = 2 * dx + 1;
            const int ey = 2 * dy + 1;
            if (ex * ex + ey * ey <= 4 * r * r) {
                if (first > last) {
                    first = dx;
                }
                last = dx;
            }
        }
        if (first <= last) {
            painter.fillRect(cx + first, cy + dy, last - first + 1, 1, colour);
        }
    }
}

// Both end points are stamped, and equal ones give a single square.
void drawThickLine(QPainter& painter, QPoint from, QPoint to, int width, const QColor& colour) {
    // Bresenham's walk, stamping a width x width square at each step.
    int x = from.x();
    int y = from.y();
    const int dx = std::abs(to.x() - x);
    const int dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1;
    const int sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    // An even width reaches one pixel further right and down: width 2 has offset 0, so a vertical
    // line at x = 11 covers columns 11 and 12, while width 3 has offset 1 and is centred.
    const int offset = (width - 1) / 2;
    for (;;) {
        painter.fillRect(x - offset, y - offset, width, width, colour);
        if (x == to.x() && y == to.y()) {
            break;
        }
        // Both tests use the error from before either step, so x and y can advance together on a
        // diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// Indices are 8 bits wide, so the palette may hold at most 255 colours when the image has
// transparent pixels, 256 otherwise.
QImage toIndexed(const QImage& image, const QList<QRgb>& palette) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_Indexed8);
    QList<QRgb> table = palette;
    bool anyTransparent = false;
    // The extra entry is added only if some pixel needs it, so a fully opaque image keeps the
    // palette as given.
    for (int y = 0; y < source.height() && !anyTransparent; ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if (qAlpha(source.pixel(x, y)) < 128) {
                anyTransparent = true;
                break;
            }
        }
    }
    const int transparentIndex = static_cast<int>(table.size());
    if (anyTransparent) {
        table.append(qRgba(0, 0, 0, 0));
    }
    // The table has to be set before the pixels, as setPixel() refuses an index that is not in it.
    result.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            int best = 0;
            if (qAlpha(pixel) < 128) {
                best = transparentIndex;
            } else {
                int bestDistance = -1;
                // Searches palette rather than table, so that a dark opaque pixel cannot land on
                // the transparent entry, whose channels are all 0. On equal distances the lower
                // index wins.
                for (int i = 0; i < palette.size(); ++i) {
                    const int dr = qRed(pixel) - qRed(palette[i]);
                    const int dg = qGreen(pixel) - qGreen(palette[i]);
                    const int db = qBlue(pixel) - qBlue(palette[i]);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (bestDistance < 0 || distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
            }
            result.setPixel(x, y, static_cast<uint>(best));
        }
    }
    return result;
}

QImage toColourCube(const QImage& image) {
    // RGB32 has no alpha, so transparency is not carried into the result.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage result(source.size(), QImage::Format_Indexed8);
    QList<QRgb> table;
    // The nesting order fixes the index as r * 36 + g * 6 + b, which the pixel loop below relies
    // on; levels (5, 5, 5) give 215, the last entry.
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                table.append(qRgb(r * 51, g * 51, b * 51));
            }
        }
    }
    result.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            // The threshold depends only on the position, so a flat area repeats the same 4 x 4
            // pattern.
            const int threshold = kBayer[y % 4][x % 4];
            const int r = cubeLevel(qRed(pixel), threshold);
            const int g = cubeLevel(qGreen(pixel), threshold);
            const int b = cubeLevel(qBlue(pixel), threshold);
            result.setPixel(x, y, static_cast<uint>(r * 36 + g * 6 + b));
        }
    }
    return result;
}

QColor cube(int red, int green, int blue) {
    return QColor(red * 51, green * 51, blue * 51);
}

void fillVerticalGradient(QPainter& painter, const QRect& rect, const QColor& top,
                          const QColor& bottom) {
    // Dividing by the height less one makes the last row exactly the bottom colour; the minimum of
    // 1 avoids a division by zero for a single row. Over 5 rows, a channel going from 0 to 100
    // takes 0, 25, 50, 75 and 100.
    const int span = std::max(1, rect.height() - 1);
    for (int row = 0; row < rect.height(); ++row) {
        const auto mix = [&](int a, int b) { return a + (b - a) * row / span; };
        painter.fillRect(rect.left(), rect.top() + row, rect.width(), 1,
                         QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                                mix(top.blue(), bottom.blue())));
    }
}

// Every measure is a fraction of the body's size, multiplied before dividing to lose less in the
// rounding, and thin parts are kept at least one pixel wide so that they survive at icon size.
// Later parts paint over earlier ones, so the order matters.
void drawMinibus(QPainter& painter, const QRect& body, const MinibusColours& colours) {
    const int x = body.left();
    const int y = body.top();
    const int w = body.width();
    const int h = body.height();
    // The outline: a low roof toward the back, a sloping windscreen and a short bonnet.
    const QPolygon shape({
        QPoint(x, y + h / 8),
        QPoint(x + w / 16, y),
        QPoint(x + w * 3 / 4, y),
        QPoint(x + w * 15 / 16, y + h * 2 / 5),
        QPoint(x + w - 1, y + h / 2),
        QPoint(x + w - 1, y + h - 1),
        QPoint(x, y + h - 1),
    });
    painter.setPen(colours.outline);
    painter.setBrush(colours.body);
    painter.drawPolygon(shape);
    painter.setBrush(Qt::NoBrush);

    // The stripe along the side.
    const int stripeTop = y + h * 5 / 8;
    painter.fillRect(x + 1, stripeTop, w - 2, std::max(1, h / 10), colours.stripe);

    // Side windows between pillars, then the windscreen.
    const int windowTop = y + h / 6;
    const int windowBottom = y + h * 9 / 20;
    const int windowsEnd = x + w * 3 / 4 - std::max(1, w / 40);
    const int panes = 4;
    const int pillar = std::max(1, w / 40);
    const int first = x + std::max(2, w / 20);
    // Whatever does not divide evenly stays body colour after the last pane. For a body 28 wide at
    // x = 2, first is 4 and windowsEnd 22, so pane = (22 - 4 - 3) / 4 = 3, and the panes start at
    // 4, 8, 12 and 16.
    const int pane = (windowsEnd - first - (panes - 1) * pillar) / panes;
    for (int i = 0; i < panes; ++i) {
        const int left = first + i * (pane + pillar);
        painter.fillRect(left, windowTop, pane, windowBottom - windowTop, colours.window);
    }
    const QPolygon windscreen({
        QPoint(x + w * 3 / 4 + pillar, windowTop),
        QPoint(x + w * 3 / 4 + pillar + (windowBottom - windowTop) / 2, windowTop),
        QPoint(x + w * 15 / 16 - 1, windowBottom),
        QPoint(x + w * 3 / 4 + pillar, windowBottom),
    });
    // The pen takes the window colour too, or the glass would keep the outline colour around it.
    painter.setPen(colours.window);
    painter.setBrush(colours.window);
    painter.drawPolygon(windscreen);
    painter.setBrush(Qt::NoBrush);

    // The seam of the sliding door below the windows, the headlight, the wheels.
    const int doorSeam = x + w * 3 / 5;
    // The seam ends at row y + h - 2, just above the bottom outline.
    painter.fillRect(doorSeam, windowBottom + 1, 1, y + h - 2 - windowBottom, colours.outline);
    painter.fillRect(x + w - 1 - std::max(1, w / 30), y + h * 11 / 20, std::max(1, w / 30),
                     std::max(1, h / 10), colours.light);
    const int radius = std::max(1, h / 5);
    for (const int cx : {x + w / 5, x + w * 4 / 5}) {
        fillDisc(painter, cx, y + h - 1, radius, colours.wheel);
        // A wheel of radius 1 gets a hub of radius 0, which paints nothing.
        fillDisc(painter, cx, y + h - 1, std::max(0, radius / 2), colours.hub);
    }
}

void drawTownPlan(QPainter& painter, const QRect& area, std::initializer_list<int> streetXs,
                  std::initializer_list<int> streetYs, int streetWidth) {
    const QColor ground(232, 224, 205);
    const QColor edge(176, 166, 146);
    const QColor street(255, 255, 255);
    painter.fillRect(area, ground);
    const int half = streetWidth / 2;
    // All edges are painted before any street surface, so that crossings stay open; painting each
    // street complete with its edge would draw lines across the streets already there. For a
    // street 9 wide centred on 130, the edge spans 125 to 135 and the surface 126 to 134.
    for (const int y : streetYs) {
        painter.fillRect(area.left(), y - half - 1, area.width(), streetWidth + 2, edge);
    }
    for (const int x : streetXs) {
        painter.fillRect(x - half - 1, area.top(), streetWidth + 2, area.height(), edge);
    }
    for (const int y : streetYs) {
        painter.fillRect(area.left(), y - half, area.width(), streetWidth, street);
    }
    for (const int x : streetXs) {
        painter.fillRect(x - half, area.top(), streetWidth, area.height(), street);
    }
}

void drawThickPolyline(QPainter& painter, std::initializer_list<QPoint> points, int width,
                       const QColor& colour) {
    const QPoint* previous = nullptr;
    for (const QPoint& point : points) {
        // The first point only sets the start, so fewer than two points draw nothing. Neighbouring
        // segments both stamp the point they share, which leaves no gap at a corner.
        if (previous != nullptr) {
            drawThickLine(painter, *previous, point, width, colour);
        }
        previous = &point;
    }
}

// The bound must be positive, as it is a divisor. The multiplication is meant to wrap, which is
// well defined for unsigned. The upper bits are used because the low bits of such a generator
// repeat after short periods. From state 1 the new state is 1103527590, its upper half 16838, and
// a bound of 10 returns 8. Each call advances the state, so adding or reordering calls changes all
// later values.
int PictureRandom::next(int bound) {
    m_state = m_state * 1103515245u + 12345u;
    return static_cast<int>((m_state >> 16) % static_cast<unsigned>(bound));
}

MinibusColours vgaMinibusColours() {
    // The outline keeps its default black, which is a VGA colour already.
    MinibusColours colours;
    colours.body = vga(Vga::Yellow);
    colours.stripe = vga(Vga::Green);
    colours.window = vga(Vga::Aqua);
    colours.wheel = vga(Vga::Black);
    colours.hub = vga(Vga::Silver);
    colours.light = vga(Vga::White);
    return colours;
}

}  // namespace korvane::pictures
