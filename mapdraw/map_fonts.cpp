#include "mapdraw/map_fonts.h"

#include <QFontDatabase>
#include <QStringList>

bool loadMapFonts(const QString& folder, MapFonts& fonts, std::string& error) {
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"}) {
        const QString path = folder + u'/' + QString::fromLatin1(file);
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            error = "cannot load the font " + path.toStdString();
            return false;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            error = "no font family in " + path.toStdString();
            return false;
        }
        fonts.family = families.front();
    }
    return true;
}
