#include "shell/cursors.h"

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QString>

#include "shell/interface_language.h"

namespace korvane::shell {

namespace {

// A 1-bit bitmap of the picture's size with a 1 (Qt::color1) where the test holds.
template <typename Test>
QBitmap bitsWhere(const QImage& picture, Test test) {
    QImage bits(picture.size(), QImage::Format_MonoLSB);
    bits.setColorCount(2);
    bits.setColor(0, QColor(Qt::color0).rgb());
    bits.setColor(1, QColor(Qt::color1).rgb());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            bits.setPixel(x, y, test(picture.pixel(x, y)) ? 1 : 0);
        }
    }
    return QBitmap::fromImage(bits);
}

// A cursor picture holds black, white and transparent pixels. The cursor's bitmap has a 1 for
// each black pixel, its mask a 1 for each pixel that is not transparent, so white pixels are
// bitmap 0 with mask 1.
QCursor cursorFromPicture(const QString& resource) {
    const QImage picture = QImage(resource).convertToFormat(QImage::Format_ARGB32);
    const QBitmap bitmap =
        bitsWhere(picture, [](QRgb pixel) { return qAlpha(pixel) != 0 && qGray(pixel) < 128; });
    const QBitmap mask = bitsWhere(picture, [](QRgb pixel) { return qAlpha(pixel) != 0; });
    return QCursor(bitmap, mask, kCursorHotSpot.x(), kCursorHotSpot.y());
}

}  // namespace

QCursor mapCursor() {
    return cursorFromPicture(interfacePicture(QStringLiteral("start-cursor.png")));
}

QCursor destinationCursor() {
    return cursorFromPicture(interfacePicture(QStringLiteral("destination-cursor.png")));
}

}  // namespace korvane::shell
