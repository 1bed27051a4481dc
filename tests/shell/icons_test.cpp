/*
 * Compares the map window's icon and the program's icon with the resource pictures, pixel by
 * pixel, at 32 and 16 pixels; both share the large picture and differ in the small one.
 */
#include "shell/icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

using namespace korvane::shell;

namespace {

// One common format lets the pixels decide, however each image was stored.
QImage pixelsOf(const QIcon& icon, int size) {
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage picture(const char* resource) {
    return QImage(QString::fromLatin1(resource)).convertToFormat(QImage::Format_ARGB32);
}

TEST(Icons, MapWindowIconIsTheProgramIconLargeAndTheMinibusSmall) {
    const QIcon icon = mapWindowIcon();
    EXPECT_EQ(pixelsOf(icon, 32), picture(":/pictures/program-icon-32.png"));
    EXPECT_EQ(pixelsOf(icon, 16), picture(":/pictures/minibus-icon-16.png"));
    const QIcon program = programIcon();
    EXPECT_EQ(pixelsOf(program, 32), picture(":/pictures/program-icon-32.png"));
    EXPECT_EQ(pixelsOf(program, 16), picture(":/pictures/program-icon-16.png"));
}

}  // namespace
