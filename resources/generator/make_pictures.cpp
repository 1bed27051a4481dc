// korvane-pictures FOLDER: paints every picture of the program and writes it as a PNG file below
// FOLDER (the resources folder of the source tree), replacing what is there; the desktop icons
// too.

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdio>
#include <utility>

#include "resources/generator/pictures.h"

using korvane::pictures::allPictures;
using korvane::pictures::desktopIcons;
using korvane::pictures::Picture;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-pictures RESOURCES-FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int failures = 0;
    std::vector<Picture> pictures = allPictures();
    for (Picture& icon : desktopIcons()) {
        pictures.push_back(std::move(icon));
    }
    for (const Picture& picture : pictures) {
        const QString path = folder.filePath(picture.fileName);
        QDir().mkpath(QFileInfo(path).path());
        QImageWriter writer(path, "png");
        if (!writer.write(picture.image)) {
            std::fprintf(stderr, "korvane-pictures: %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
