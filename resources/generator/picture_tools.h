#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <initializer_list>
#include <utility>

namespace korvane::pictures {

// Small drawing helpers shared by the pictures. Everything is drawn without antialiasing and
// from integer coordinates, so that a picture comes out the same pixel for pixel every time.

// The 16 colours of the classic colour display adapters, in their usual order.
enum class Vga {
    Black,
    Maroon,
    Green,
    Olive,
    Navy,
    Purple,
    Teal,
    Silver,
    Gray,
    Red,
    Lime,
    Yellow,
    Blue,
    Fuchsia,
    Aqua,
    White
};
QColor vga(Vga colour);
QList<QRgb> vgaPalette();

// A blank ARGB canvas filled with one colour (transparent by default).
QImage newCanvas(int width, int height, const QColor& fill = Qt::transparent);

// A painter on the canvas with antialiasing off.
void preparePainter(QPainter& painter);

// A picture written as rows of characters, one character a pixel, each mapped to a colour;
// characters not in the map are transparent.
QImage imageFromArt(std::initializer_list<const char*> rows,
                    std::initializer_list<std::pair<char, QColor>> colours);

// Copies the art's set pixels onto the painter's device with its top-left corner at (x, y).
void drawArt(QPainter& painter, int x, int y, const QImage& art);

// A filled disc of radius r around (cx, cy): every pixel whose centre lies within r.
void fillDisc(QPainter& painter, int cx, int cy, int r, const QColor& colour);

// A line of the given width, pixels of squares along a straight path (no end caps beyond the
// square pen), the same on every machine.
void drawThickLine(QPainter& painter, QPoint from, QPoint to, int width, const QColor& colour);

// The image reduced to the colours of the palette, each pixel to the nearest colour; pixels
// less than half opaque become a transparent entry added after the palette.
QImage toIndexed(const QImage& image, const QList<QRgb>& palette);

// The image reduced to the 216 colours of the 6 x 6 x 6 colour cube with a 4 x 4 ordered
// dither, the look of a 256-colour screen. Colours on the cube's levels (0, 51, ..., 255 in
// each channel) stay exactly as they are.
QImage toColourCube(const QImage& image);

// A cube colour: each level from 0 to 5.
QColor cube(int red, int green, int blue);

// A vertical gradient from top to bottom colour over the rectangle.
void fillVerticalGradient(QPainter& painter, const QRect& rect, const QColor& top,
                          const QColor& bottom);

// A side view of a minibus facing right whose body fills the rectangle (wheels stand out below
// its bottom edge by a sixth of its height).
struct MinibusColours {
    QColor body = QColor(255, 204, 0);
    QColor stripe = QColor(0, 128, 0);
    QColor window = QColor(153, 204, 255);
    QColor outline = Qt::black;
    QColor wheel = QColor(32, 32, 32);
    QColor hub = QColor(192, 192, 192);
    QColor light = QColor(255, 255, 153);
};
void drawMinibus(QPainter& painter, const QRect& body, const MinibusColours& colours);
// The minibus in the 16 VGA colours, as the icons and the About picture draw it.
MinibusColours vgaMinibusColours();

// A piece of town plan: blocks in a pale ground colour crossed by straight white streets with a
// darker edge, vertical ones at the given x and horizontal ones at the given y (their centres).
void drawTownPlan(QPainter& painter, const QRect& area, std::initializer_list<int> streetXs,
                  std::initializer_list<int> streetYs, int streetWidth);

// A polyline of the given width through the points, in order.
void drawThickPolyline(QPainter& painter, std::initializer_list<QPoint> points, int width,
                       const QColor& colour);

// A pseudo-random sequence that is the same on every machine (a linear congruential generator).
class PictureRandom {
public:
    explicit PictureRandom(unsigned seed) : m_state(seed) {}
    int next(int bound);  // 0 to bound - 1

private:
    unsigned m_state;
};

}  // namespace korvane::pictures
