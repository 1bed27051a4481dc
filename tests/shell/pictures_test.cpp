#include "resources/generator/pictures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>
#include <QStringList>

using namespace korvane::pictures;

namespace {

// The committed picture files are what the drawings paint: a drawing changed without running
// korvane-pictures shows here.
TEST(Pictures, ResourceFilesAreWhatTheDrawingsPaint) {
    for (const Picture& picture : allPictures()) {
        SCOPED_TRACE(picture.fileName.toStdString());
        const QImage file(QStringLiteral(":/") + picture.fileName);
        ASSERT_FALSE(file.isNull()) << "not among the resources";
        EXPECT_EQ(file.convertToFormat(QImage::Format_ARGB32),
                  picture.image.convertToFormat(QImage::Format_ARGB32))
            << "differs from its drawing: run korvane-pictures on the resources folder";
    }
}

int distinctOpaqueColours(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(pixels.pixel(x, y)) == 255) {
                colours.insert(pixels.pixel(x, y));
            }
        }
    }
    return static_cast<int>(colours.size());
}

// The desktop icons are installed from the source tree rather than compiled in, so they are
// compared where they lie.
TEST(Pictures, DesktopIconFilesAreWhatTheDrawingsPaint) {
    const std::vector<Picture> icons = desktopIcons();
    ASSERT_EQ(icons.size(), std::size(kDesktopIconSizes));
    for (size_t i = 0; i < icons.size(); ++i) {
        const Picture& icon = icons[i];
        SCOPED_TRACE(icon.fileName.toStdString());
        const int size = kDesktopIconSizes[i];
        EXPECT_EQ(icon.image.size(), QSize(size, size));
        EXPECT_LE(distinctOpaqueColours(icon.image), 16);
        const QImage file(QStringLiteral(KORVANE_RESOURCES_DIR "/") + icon.fileName);
        ASSERT_FALSE(file.isNull()) << "missing from the source tree";
        EXPECT_EQ(file.convertToFormat(QImage::Format_ARGB32),
                  icon.image.convertToFormat(QImage::Format_ARGB32))
            << "differs from its drawing: run korvane-pictures on the resources folder";
    }
    // Enlarged pixel for pixel: each pixel of the drawing becomes a square of the same colour.
    const QImage large = programIconLarge().convertToFormat(QImage::Format_ARGB32);
    const QImage biggest = desktopIcon(256).convertToFormat(QImage::Format_ARGB32);
    for (const QPoint at : {QPoint(0, 0), QPoint(11, 3), QPoint(20, 20), QPoint(31, 31)}) {
        for (const QPoint inside : {QPoint(0, 0), QPoint(7, 7), QPoint(3, 5)}) {
            EXPECT_EQ(biggest.pixel(at * 8 + inside), large.pixel(at));
        }
    }
}

TEST(Pictures, HaveTheirSizesAndColourDepths) {
    struct Case {
        const char* resource;
        QSize size;
        int maxColours;  // 0: true colour
    };
    const Case cases[] = {
        {":/pictures/program-icon-32.png", QSize(32, 32), 16},
        {":/pictures/program-icon-16.png", QSize(16, 16), 16},
        {":/pictures/minibus-icon-16.png", QSize(16, 16), 16},
        {":/pictures/start-cursor.png", QSize(32, 32), 2},
        {":/pictures/destination-cursor.png", QSize(32, 32), 2},
        {":/pictures/splash.png", QSize(472, 311), 256},
        {":/pictures/about-minibus-stop.png", QSize(205, 171), 16},
        {":/pictures/about-route-guide.png", QSize(99, 136), 0},
        {":/pictures/about-sign.png", QSize(111, 57), 256},
        {":/pictures/about-route-map.png", QSize(227, 203), 0},
    };
    int english = 0;
    for (const Case& c : cases) {
        // A picture's English version, where it has one, stands in its place: the same size and
        // depth, other words.
        const QString resource = QString::fromLatin1(c.resource);
        QStringList versions{resource};
        const QString translated = QString(resource).replace(QStringLiteral(":/pictures/"),
                                                             QStringLiteral(":/pictures/en/"));
        if (QFile::exists(translated)) {
            versions << translated;
            ++english;
        }
        for (const QString& version : versions) {
            SCOPED_TRACE(version.toStdString());
            const QImage image{version};
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), c.size);
            if (c.maxColours > 0) {
                EXPECT_LE(distinctOpaqueColours(image), c.maxColours);
            } else {
                EXPECT_FALSE(image.hasAlphaChannel());
            }
        }
        if (versions.size() == 2) {
            EXPECT_NE(QImage(versions[0]).convertToFormat(QImage::Format_ARGB32),
                      QImage(versions[1]).convertToFormat(QImage::Format_ARGB32))
                << "the English version is the Russian picture";
        }
    }
    // The two cursors, the splash picture, the guide's cover and the sign carry words.
    EXPECT_EQ(english, 5);
}

}  // namespace
