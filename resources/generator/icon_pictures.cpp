#include <QPainter>

#include "resources/generator/picture_tools.h"
#include "resources/generator/pictures.h"

namespace korvane::pictures {

namespace {

// The small minibus, 16 x 9 pixels, facing right.
QImage smallMinibus() {
    return imageFromArt(
        {
            "..kkkkkkkkkkk...",
            ".kyyyyyyyyyyyk..",
            "kyaaykaaykaaayk.",
            "kyaaykaaykaaaayk",
            "kyyyyyyyyyyyyyyk",
            "kggggggggggggggk",
            "kyykkkyyyyykkkwk",
            ".kkkskkkkkkkskk.",
            "...kkk.....kkk..",
        },
        {{'k', vga(Vga::Black)},
         {'y', vga(Vga::Yellow)},
         {'a', vga(Vga::Aqua)},
         {'g', vga(Vga::Green)},
         {'s', vga(Vga::Silver)},
         {'w', vga(Vga::White)}});
}

// A sheet of the city map with two streets and a route along them.
void drawMapSheet(QPainter& painter, const QRect& sheet, int street) {
    painter.fillRect(sheet, vga(Vga::White));
    const int x1 = sheet.left() + sheet.width() / 3;
    const int x2 = sheet.left() + sheet.width() * 3 / 4;
    const int y1 = sheet.top() + sheet.height() / 3;
    painter.fillRect(sheet.left(), y1, sheet.width(), street, vga(Vga::Silver));
    painter.fillRect(x1, sheet.top(), street, sheet.height(), vga(Vga::Silver));
    painter.fillRect(x2, sheet.top(), street, sheet.height(), vga(Vga::Silver));
    painter.setPen(vga(Vga::Black));
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));
}

}  // namespace

QImage programIconLarge() {
    QImage image = newCanvas(32, 32);
    QPainter painter(&image);
    preparePainter(painter);
    const QRect sheet(1, 1, 30, 22);
    drawMapSheet(painter, sheet, 3);
    // The route: up the left street, along the cross street, down the right one.
    const QColor route = vga(Vga::Green);
    drawThickLine(painter, QPoint(11, 3), QPoint(11, 9), 2, route);
    drawThickLine(painter, QPoint(11, 9), QPoint(24, 9), 2, route);
    drawThickLine(painter, QPoint(24, 9), QPoint(24, 16), 2, route);
    fillDisc(painter, 11, 3, 2, vga(Vga::Red));
    const MinibusColours colours = vgaMinibusColours();
    drawMinibus(painter, QRect(2, 16, 28, 12), colours);
    painter.end();
    return toIndexed(image, vgaPalette());
}

QImage programIconSmall() {
    QImage image = newCanvas(16, 16);
    QPainter painter(&image);
    preparePainter(painter);
    drawMapSheet(painter, QRect(1, 0, 14, 10), 1);
    painter.fillRect(5, 1, 1, 3, vga(Vga::Green));
    painter.fillRect(5, 3, 6, 1, vga(Vga::Green));
    painter.fillRect(5, 1, 1, 1, vga(Vga::Red));
    drawArt(painter, 0, 7, smallMinibus());
    painter.end();
    return toIndexed(image, vgaPalette());
}

QImage minibusIconSmall() {
    QImage image = newCanvas(16, 16);
    QPainter painter(&image);
    preparePainter(painter);
    drawArt(painter, 0, 3, smallMinibus());
    painter.fillRect(0, 13, 16, 2, vga(Vga::Green));
    painter.end();
    return toIndexed(image, vgaPalette());
}

QImage desktopIcon(int size) {
    // The pixel drawings are enlarged by whole factors only, pixel for pixel, so that every size
    // stays as crisp as the drawing: 16 and 32 are the drawings themselves, 24 the small one on a
    // wider margin, 48 the small one three times, 64 and up the large one.
    const QImage small = programIconSmall().convertToFormat(QImage::Format_ARGB32);
    const QImage large = programIconLarge().convertToFormat(QImage::Format_ARGB32);
    const QImage& source = size % 32 == 0 ? large : small;
    const int factor = size % 32 == 0 ? size / 32 : size % 16 == 0 ? size / 16 : 1;
    const QImage enlarged =
        source.scaled(source.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage image = newCanvas(size, size);
    QPainter painter(&image);
    preparePainter(painter);
    painter.drawImage((size - enlarged.width()) / 2, (size - enlarged.height()) / 2, enlarged);
    painter.end();
    return toIndexed(image, vgaPalette());
}

std::vector<Picture> desktopIcons() {
    std::vector<Picture> icons;
    for (const int size : kDesktopIconSizes) {
        const QString folder = QStringLiteral("%1x%1").arg(size);
        icons.push_back({QStringLiteral("icons/hicolor/%1/apps/%2.png").arg(folder, kDesktopId),
                         desktopIcon(size)});
    }
    return icons;
}

}  // namespace korvane::pictures
