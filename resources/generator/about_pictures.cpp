/*
 * Paints four small pictures (a minibus at a stop, a route booklet, a street sign and a route map)
 * at fixed pixel coordinates. Each function makes its own canvas and painter and shares no state
 * with the others. It paints from back to front, so the order of the calls decides what covers
 * what, then ends the painter and returns the image converted to a palette, a colour cube or plain
 * RGB32. Shapes that touch repeat each other's numbers, so moving one means moving its neighbours.
 */
#include <QPainter>

#include "resources/generator/picture_tools.h"
#include "resources/generator/pictures.h"
#include "resources/generator/pixel_font.h"

namespace korvane::pictures {

namespace {

// Two colours in a checkerboard: the way a 16-colour picture shows a colour between them.
void fillChecked(QPainter& painter, const QRect& rect, const QColor& first, const QColor& second) {
    // bottom() and right() are the last row and column inside the rectangle, hence <=. The colour
    // follows the parity of the canvas coordinates, not of the rectangle, so adjoining checked
    // areas would join without a seam.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            painter.fillRect(x, y, 1, 1, (x + y) % 2 == 0 ? first : second);
        }
    }
}

// A route number in a small white box with a black edge.
void drawRouteLabel(QPainter& painter, int x, int y, const QString& number) {
    // Two pixels on each side of the text: one for the edge, one for a gap.
    const int width = pixelTextWidth(number, 1) + 4;
    painter.fillRect(x, y, width, 11, Qt::white);
    painter.setPen(Qt::black);
    // A one-pixel pen covers one pixel more than the width and height given, so width - 1 and 10
    // put the edge on the outermost pixels of the filled box.
    painter.drawRect(x, y, width - 1, 10);
    drawPixelText(painter, x + 2, y + 2, number, 1, Qt::black);
}

}  // namespace

QImage aboutMinibusStop() {
    QImage image = newCanvas(205, 171);
    QPainter painter(&image);
    preparePainter(painter);
    // Sky, houses across the street, pavement, road.
    fillChecked(painter, QRect(0, 0, 205, 110), vga(Vga::White), vga(Vga::Aqua));
    painter.fillRect(0, 30, 60, 80, vga(Vga::Gray));
    painter.fillRect(64, 50, 50, 60, vga(Vga::Silver));
    painter.fillRect(118, 20, 87, 90, vga(Vga::Gray));
    // Five rows of windows, at 38, 52, 66, 80 and 94, serve both grey houses; the right one starts
    // 10 pixels higher, so its rows are raised by 8.
    for (int y = 38; y < 104; y += 14) {
        for (int x = 6; x < 56; x += 12) {
            painter.fillRect(x, y, 6, 8, vga(Vga::Navy));
        }
        for (int x = 124; x < 200; x += 12) {
            painter.fillRect(x, y - 8, 6, 8, vga(Vga::Navy));
        }
    }
    for (int y = 58; y < 104; y += 14) {
        for (int x = 70; x < 110; x += 12) {
            painter.fillRect(x, y, 6, 8, vga(Vga::Teal));
        }
    }
    painter.fillRect(0, 110, 205, 10, vga(Vga::Silver));
    painter.fillRect(0, 120, 205, 2, vga(Vga::Black));
    painter.fillRect(0, 122, 205, 49, vga(Vga::Gray));
    for (int x = 0; x < 205; x += 30) {
        painter.fillRect(x, 152, 16, 2, vga(Vga::White));
    }

    // The stop: a pole with its sign, and a passenger waiting.
    painter.fillRect(170, 52, 2, 60, vga(Vga::Black));
    // The sign covers the top two rows of the pole, so the two join without a gap.
    painter.fillRect(160, 36, 22, 18, vga(Vga::Navy));
    painter.fillRect(162, 38, 18, 14, vga(Vga::White));
    drawPixelText(painter, 169, 42, u"М", 1, vga(Vga::Navy));
    fillDisc(painter, 188, 80, 4, vga(Vga::Black));
    painter.fillRect(184, 85, 9, 16, vga(Vga::Maroon));
    // The legs end at row 111, as the pole does, so both stand on the pavement (rows 110 to 119).
    painter.fillRect(185, 101, 3, 11, vga(Vga::Black));
    painter.fillRect(190, 101, 3, 11, vga(Vga::Black));

    const MinibusColours colours = vgaMinibusColours();
    drawMinibus(painter, QRect(10, 92, 140, 44), colours);
    // Painted after the minibus because the plate overlaps its rectangle, which starts at row 92.
    painter.fillRect(92, 86, 24, 11, vga(Vga::White));
    painter.setPen(vga(Vga::Black));
    painter.drawRect(92, 86, 23, 10);
    drawPixelText(painter, 99, 88, u"27", 1, vga(Vga::Black));
    painter.end();
    return toIndexed(image, vgaPalette());
}

QImage aboutRouteGuide(Lettering lettering) {
    QImage image = newCanvas(99, 136, Qt::white);
    QPainter painter(&image);
    preparePainter(painter);
    // The booklet: its shadow, the edges of its pages, then the cover.
    painter.fillRect(8, 8, 89, 126, QColor(150, 150, 150));
    // Each sheet lies one pixel up and left of the one before and covers all of it but a strip at
    // the right and bottom. With the cover at 2, columns 91 to 94 stay visible as alternating page
    // edges, and the shadow shows beyond them.
    for (int i = 0; i < 4; ++i) {
        painter.fillRect(6 - i, 6 - i, 89, 126,
                         i % 2 == 0 ? QColor(250, 250, 245) : QColor(200, 200, 190));
    }
    const QRect cover(2, 2, 89, 126);
    fillVerticalGradient(painter, cover, QColor(0, 120, 90), QColor(0, 55, 45));
    painter.fillRect(2, 10, 89, 20, QColor(250, 250, 240));
    drawPixelTextCentred(painter, 47, 13, u"KORVANE", 2, QColor(0, 90, 70));

    // A little route map on the cover.
    const QRect plan(9, 37, 75, 60);
    drawTownPlan(painter, plan, {27, 52, 72}, {50, 75, 90}, 3);
    // The routes run to x = 84, one past the plan's last column, and are two thick; the clip cuts
    // them off at its border.
    painter.setClipRect(plan);
    drawThickPolyline(painter, {QPoint(9, 50), QPoint(52, 50), QPoint(52, 90), QPoint(84, 90)}, 2,
                      QColor(210, 0, 0));
    drawThickPolyline(painter, {QPoint(27, 37), QPoint(27, 75), QPoint(84, 75)}, 2,
                      QColor(0, 70, 200));
    drawThickPolyline(painter, {QPoint(72, 37), QPoint(72, 62), QPoint(9, 62)}, 2,
                      QColor(0, 140, 0));
    // The frame lies one pixel outside the plan on every side (columns 8 and 84, rows 36 and 97),
    // so the clip would hide it entirely.
    painter.setClipping(false);
    painter.setPen(QColor(0, 40, 30));
    painter.drawRect(plan.adjusted(-1, -1, 0, 0));

    const bool english = lettering == Lettering::english;
    drawPixelTextCentred(painter, 47, 104, english ? u"ROUTE" : u"СХЕМА", 1, Qt::white);
    drawPixelTextCentred(painter, 47, 114, english ? u"MAP" : u"МАРШРУТОВ", 1, Qt::white);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage aboutSign(Lettering lettering) {
    QImage image = newCanvas(111, 57, QColor(0, 51, 153));
    QPainter painter(&image);
    preparePainter(painter);
    // A street sign: a blue plate with a white edge, the name and what it points to.
    painter.fillRect(3, 3, 105, 51, Qt::white);
    painter.fillRect(5, 5, 101, 47, QColor(0, 51, 153));
    // Blue squares over the four corners of the white plate make them look rounded.
    painter.fillRect(3, 3, 2, 2, QColor(0, 51, 153));
    painter.fillRect(106, 3, 2, 2, QColor(0, 51, 153));
    painter.fillRect(3, 52, 2, 2, QColor(0, 51, 153));
    painter.fillRect(106, 52, 2, 2, QColor(0, 51, 153));
    drawPixelTextCentred(painter, 56, 11, u"KORVANE", 2, Qt::white);
    drawPixelTextCentred(painter, 56, 32,
                         lettering == Lettering::english ? u"MINIBUS TAXI" : u"МАРШРУТНОЕ ТАКСИ", 1,
                         QColor(255, 255, 153));
    painter.fillRect(10, 44, 91, 3, QColor(255, 204, 0));
    painter.end();
    return toColourCube(image);
}

QImage aboutRouteMap() {
    QImage image = newCanvas(227, 203);
    QPainter painter(&image);
    preparePainter(painter);
    drawTownPlan(painter, image.rect(), {20, 70, 128, 180}, {28, 84, 138, 180}, 7);
    // A park and the river with its bridge.
    painter.fillRect(76, 90, 48, 44, QColor(170, 210, 150));
    for (const QPoint tree : {QPoint(84, 98), QPoint(100, 104), QPoint(114, 96), QPoint(90, 120),
                              QPoint(108, 124), QPoint(118, 112)}) {
        fillDisc(painter, tree.x(), tree.y(), 4, QColor(90, 150, 80));
    }
    // The river goes over the streets, the bridge over the river, and the routes over both: the
    // red one crosses at row 139, within the deck's rows 134 to 141.
    drawThickLine(painter, QPoint(226, 40), QPoint(150, 203), 15, QColor(120, 170, 220));
    painter.fillRect(170, 134, 26, 8, QColor(255, 255, 255));
    painter.fillRect(170, 133, 26, 1, QColor(120, 110, 100));
    painter.fillRect(170, 142, 26, 1, QColor(120, 110, 100));

    // Three routes along the streets, with their stops and numbers.
    const QColor red(200, 0, 0);
    const QColor blue(0, 70, 200);
    const QColor green(0, 128, 0);
    drawThickPolyline(painter, {QPoint(0, 29), QPoint(71, 29), QPoint(71, 139), QPoint(227, 139)},
                      2, red);
    drawThickPolyline(painter, {QPoint(19, 0), QPoint(19, 85), QPoint(181, 85), QPoint(181, 203)},
                      2, blue);
    drawThickPolyline(painter, {QPoint(0, 181), QPoint(127, 181), QPoint(127, 27), QPoint(227, 27)},
                      2, green);
    // Each stop must lie on a route's line: the first four on the red, the next three on the blue,
    // the last four on the green. Moving a route means moving its stops.
    for (const QPoint stop : {QPoint(40, 29), QPoint(71, 60), QPoint(71, 110), QPoint(110, 139),
                              QPoint(19, 50), QPoint(100, 85), QPoint(181, 110), QPoint(60, 181),
                              QPoint(127, 120), QPoint(127, 60), QPoint(200, 27)}) {
        // The smaller white disc leaves a thin black ring of the larger one.
        fillDisc(painter, stop.x(), stop.y(), 3, Qt::black);
        fillDisc(painter, stop.x(), stop.y(), 2, Qt::white);
    }
    drawRouteLabel(painter, 30, 14, QStringLiteral("12"));
    drawRouteLabel(painter, 24, 60, QStringLiteral("7"));
    drawRouteLabel(painter, 86, 166, QStringLiteral("27"));
    painter.setPen(QColor(80, 80, 80));
    // Comes last, to cover the ends of the streets and routes that run to the picture's border.
    painter.drawRect(0, 0, 226, 202);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace korvane::pictures
