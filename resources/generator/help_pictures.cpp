#include <QPainter>

#include "resources/generator/picture_tools.h"
#include "resources/generator/pictures.h"
#include "resources/generator/pixel_font.h"

namespace korvane::pictures {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 190;

// The route of the help's example, point by point along the streets, and the trip on it:
// the passenger clicks at S and then at D, boards at B and gets off at A.
const QPoint kRoute[] = {QPoint(24, 170), QPoint(24, 110), QPoint(130, 110), QPoint(130, 50),
                         QPoint(250, 50), QPoint(250, 20), QPoint(310, 20)};
constexpr QPoint kStart(76, 146);
constexpr QPoint kBoarding(76, 110);
constexpr QPoint kDestination(206, 82);
constexpr QPoint kAlighting(206, 50);

const QColor kWalkColour(255, 0, 0);
const QColor kRideColour(0, 128, 0);

// A click mark with its number: a small black cross in a white ring.
void drawClickMark(QPainter& painter, QPoint at, const QString& number) {
    fillDisc(painter, at.x(), at.y(), 5, Qt::black);
    fillDisc(painter, at.x(), at.y(), 4, Qt::white);
    painter.fillRect(at.x() - 2, at.y(), 5, 1, Qt::black);
    painter.fillRect(at.x(), at.y() - 2, 1, 5, Qt::black);
    painter.fillRect(at.x() + 7, at.y() - 13, 9, 11, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(at.x() + 7, at.y() - 13, 8, 10);
    drawPixelText(painter, at.x() + 9, at.y() - 11, number, 1, Qt::black);
}

QImage tripPicture(bool chosen) {
    QImage image = newCanvas(kWidth, kHeight);
    QPainter painter(&image);
    preparePainter(painter);
    drawTownPlan(painter, image.rect(), {24, 130, 250}, {20, 50, 110, 170}, 9);
    painter.fillRect(150, 122, 80, 40, QColor(170, 210, 150));

    // As Korvane draws it: the walks in red, the ride in green, each two pixels wide; a trip
    // chosen in the route list adds the rest of its route in black with a square at its first
    // point.
    if (chosen) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(kRoute[0].x() - 4, kRoute[0].y() - 4, 7, 7);  // 8 x 8 pixels
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(kRoute[0], kRoute[1]);
        painter.drawLine(kRoute[1], kBoarding);
        painter.drawLine(kAlighting, kRoute[4]);
        painter.drawLine(kRoute[4], kRoute[5]);
        painter.drawLine(kRoute[5], kRoute[6]);
    }
    drawThickLine(painter, kStart, kBoarding, 2, kWalkColour);
    drawThickLine(painter, kDestination, kAlighting, 2, kWalkColour);
    drawThickPolyline(painter, {kBoarding, kRoute[2], kRoute[3], kAlighting}, 2, kRideColour);

    drawClickMark(painter, kStart, QStringLiteral("1"));
    drawClickMark(painter, kDestination, QStringLiteral("2"));
    painter.setPen(QColor(80, 80, 80));
    painter.drawRect(0, 0, kWidth - 1, kHeight - 1);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage helpTripPicture() {
    return tripPicture(false);
}

QImage helpChosenTripPicture() {
    return tripPicture(true);
}

}  // namespace korvane::pictures
