#include "shell/cursors.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>

using namespace korvane::shell;

namespace {

// What a cursor shows at a pixel: its bitmap and mask read back.
enum class Shown { Transparent, Black, White };

Shown shownAt(const QCursor& cursor, int x, int y) {
    const bool opaque = cursor.mask().toImage().pixelColor(x, y) == QColor(Qt::black);
    const bool black = cursor.bitmap().toImage().pixelColor(x, y) == QColor(Qt::black);
    return !opaque ? Shown::Transparent : black ? Shown::Black : Shown::White;
}

TEST(Cursors, AreMonochromeThirtyTwoSquareWithTheirHotSpotInTheOpenCentre) {
    struct Case {
        const char* name;
        QCursor cursor;
    };
    const Case cases[] = {{"map cursor", mapCursor()}, {"destination cursor", destinationCursor()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(c.cursor.hotSpot(), QPoint(5, 5));
        EXPECT_EQ(c.cursor.bitmap().size(), QSize(32, 32));
        EXPECT_EQ(c.cursor.mask().size(), QSize(32, 32));
        EXPECT_EQ(shownAt(c.cursor, 5, 5), Shown::Transparent) << "the centre is open";
        // The four arms of the crosshair, each edged in white beside it.
        for (const QPoint arm : {QPoint(5, 1), QPoint(5, 9), QPoint(1, 5), QPoint(9, 5)}) {
            EXPECT_EQ(shownAt(c.cursor, arm.x(), arm.y()), Shown::Black)
                << arm.x() << "," << arm.y();
        }
        EXPECT_EQ(shownAt(c.cursor, 4, 1), Shown::White);
        EXPECT_EQ(shownAt(c.cursor, 1, 4), Shown::White);
        // The corner bracket to the lower right, and nothing near the far corner.
        EXPECT_EQ(shownAt(c.cursor, 9, 9), Shown::Black);
        EXPECT_EQ(shownAt(c.cursor, 13, 9), Shown::Black);
        EXPECT_EQ(shownAt(c.cursor, 9, 13), Shown::Black);
        EXPECT_EQ(shownAt(c.cursor, 30, 30), Shown::Transparent);
    }
    // The words differ, the crosshairs do not.
    EXPECT_NE(mapCursor().bitmap().toImage(), destinationCursor().bitmap().toImage());
}

}  // namespace
