/*
 * Registers the three font files with the application one by one and hands back the family name Qt
 * reports for them, stopping at the first file that fails.
 */
#include "mapdraw/map_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace korvane::mapdraw {

using files::failure;
using files::Result;

Result<MapFonts> loadMapFonts(const QString& folder) {
    MapFonts fonts;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"}) {
        const QString path = folder + u'/' + QString::fromLatin1(file);
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            return failure("cannot load the font " + path.toStdString());
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            return failure("no font family in " + path.toStdString());
        }
        // Each pass overwrites the name, so the family kept is the one read from the oblique file.
        fonts.family = families.front();
    }
    return fonts;
}

}  // namespace korvane::mapdraw
