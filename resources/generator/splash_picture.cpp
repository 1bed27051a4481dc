#include <QPainter>

#include "resources/generator/picture_tools.h"
#include "resources/generator/pictures.h"
#include "resources/generator/pixel_font.h"

namespace korvane::pictures {

namespace {

constexpr int kWidth = 472;
constexpr int kHeight = 311;
constexpr int kHorizon = 200;  // where the buildings stand on the pavement

// A row of houses along the horizon with some lit windows.
void drawSkyline(QPainter& painter, PictureRandom& random, int lowest, int highest,
                 const QColor& wall, const QColor& window, int litInTen) {
    int x = -random.next(20);
    while (x < kWidth) {
        const int width = 22 + random.next(30);
        const int height = lowest + random.next(highest - lowest);
        const int top = kHorizon - height;
        painter.fillRect(x, top, width, height, wall);
        for (int wy = top + 6; wy + 5 < kHorizon - 4; wy += 10) {
            for (int wx = x + 4; wx + 4 < x + width - 3; wx += 8) {
                if (random.next(10) < litInTen) {
                    painter.fillRect(wx, wy, 4, 5, window);
                }
            }
        }
        x += width + random.next(6);
    }
}

// A new moon: the pixels of a disc of radius r around (cx, cy) that a disc of radius r - 2
// moved by (dx, dy) leaves uncovered.
void drawCrescent(QPainter& painter, int cx, int cy, int r, int dx, int dy, const QColor& colour) {
    const auto inside = [](int x, int y, int radius) {
        return (2 * x + 1) * (2 * x + 1) + (2 * y + 1) * (2 * y + 1) <= 4 * radius * radius;
    };
    for (int y = -r - 1; y <= r; ++y) {
        for (int x = -r - 1; x <= r; ++x) {
            if (inside(x, y, r) && !inside(x - dx, y - dy, r - 2)) {
                painter.fillRect(cx + x, cy + y, 1, 1, colour);
            }
        }
    }
}

}  // namespace

QImage splashPicture(Lettering lettering) {
    const bool english = lettering == Lettering::english;
    QImage image = newCanvas(kWidth, kHeight, Qt::black);
    QPainter painter(&image);
    preparePainter(painter);

    // An evening sky over the town; the dither of the 256-colour screen makes its bands.
    fillVerticalGradient(painter, QRect(0, 0, kWidth, kHorizon), QColor(10, 30, 110),
                         QColor(255, 170, 110));
    drawCrescent(painter, 428, 38, 15, 6, -4, QColor(255, 240, 170));
    PictureRandom random(2002);
    drawSkyline(painter, random, 50, 110, QColor(70, 60, 110), QColor(255, 220, 120), 3);
    drawSkyline(painter, random, 25, 60, QColor(35, 30, 60), QColor(255, 255, 153), 4);

    // The title and what the program is.
    const QString title = QStringLiteral("KORVANE");
    drawPixelTextCentred(painter, kWidth / 2 + 4, 26, title, 7, QColor(0, 0, 51));
    drawPixelTextCentred(painter, kWidth / 2, 22, title, 7, QColor(255, 204, 0));
    const QStringView guide = english ? u"MINIBUS ROUTE GUIDE" : u"СПРАВОЧНИК МАРШРУТОК";
    drawPixelTextCentred(painter, kWidth / 2 + 2, 88, guide, 2, QColor(0, 0, 51));
    drawPixelTextCentred(painter, kWidth / 2, 86, guide, 2, Qt::white);

    // Pavement, road and the minibus on it.
    painter.fillRect(0, kHorizon, kWidth, 7, QColor(153, 153, 153));
    painter.fillRect(0, kHorizon + 7, kWidth, 2, QColor(80, 80, 80));
    painter.fillRect(0, kHorizon + 9, kWidth, 54, QColor(70, 70, 70));
    for (int x = 4; x < kWidth; x += 40) {
        painter.fillRect(x, 235, 24, 3, Qt::white);
    }
    // A stop sign on the pavement.
    painter.fillRect(300, 150, 3, 52, QColor(102, 102, 102));
    painter.fillRect(290, 132, 24, 22, QColor(0, 51, 153));
    painter.fillRect(292, 134, 20, 18, Qt::white);
    painter.fillRect(294, 136, 16, 14, QColor(0, 51, 153));
    drawPixelText(painter, 300, 140, u"М", 1, Qt::white);

    drawMinibus(painter, QRect(40, 184, 204, 60), MinibusColours{});
    painter.fillRect(150, 176, 34, 12, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(150, 176, 33, 11);
    drawPixelText(painter, 161, 179, u"27", 1, Qt::black);

    // The bottom strip: a motto on the left, the plate for the version line on the right
    // (the splash window writes its text over it).
    painter.fillRect(0, 263, kWidth, kHeight - 263, QColor(40, 40, 40));
    painter.fillRect(0, 263, kWidth, 2, QColor(120, 120, 120));
    drawPixelText(painter, 14, 280, english ? u"FROM DOOR TO DOOR" : u"ОТ ДОМА ДО ЦЕЛИ", 2,
                  QColor(255, 204, 0));
    painter.fillRect(284, 266, 188, 26, QColor(204, 204, 204));
    painter.setPen(QColor(102, 102, 102));
    painter.drawRect(284, 266, 187, 25);
    painter.end();
    return toColourCube(image);
}

}  // namespace korvane::pictures
