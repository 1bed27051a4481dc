#pragma once
#include <QString>
#include <string>

#include "files/result.h"

namespace korvane::mapdraw {

// The typeface of the map, loaded from its font files rather than taken from whatever the system
// offers, so that the map comes out the same wherever it is built.
struct MapFonts {
    QString family;
};

// Loads DejaVuSans.ttf, DejaVuSans-Bold.ttf and DejaVuSans-Oblique.ttf from `folder` into the
// application's fonts. Needs a QGuiApplication. A failure names the file.
files::Result<MapFonts> loadMapFonts(const QString& folder);

}  // namespace korvane::mapdraw
