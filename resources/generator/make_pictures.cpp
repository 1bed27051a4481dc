// korvane-pictures FOLDER: paints every picture of the program and writes it as a PNG file below
// FOLDER (the resources folder of the source tree), replacing what is there.

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdio>

#include "resources/generator/pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-pictures RESOURCES-FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int failures = 0;
    for (const Picture& picture : allPictures()) {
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
