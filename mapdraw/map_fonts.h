#pragma once
#include <QString>
#include <string>

// The typeface of the map, loaded from its font files rather than taken from whatever the system
// offers, so that the map comes out the same wherever it is built.
struct MapFonts {
    QString family;
};

// Loads DejaVuSans.ttf, DejaVuSans-Bold.ttf and DejaVuSans-Oblique.ttf from `folder` into the
// application's fonts. Needs a QGuiApplication. On failure `error` names the file.
bool loadMapFonts(const QString& folder, MapFonts& fonts, std::string& error);
