#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <string>

#include "tools/democity/city_model.h"

// The typeface of the map, loaded from its font files rather than taken from whatever the system
// offers, so that the map comes out the same wherever it is built.
struct MapFonts {
    QString family;
};

// Loads DejaVuSans.ttf, DejaVuSans-Bold.ttf and DejaVuSans-Oblique.ttf from `folder` into the
// application's fonts. Needs a QGuiApplication. On failure `error` names the file.
bool loadMapFonts(const QString& folder, MapFonts& fonts, std::string& error);

// Draws the part `source` (map pixels) of the city into an image of `size` pixels, antialiased,
// in 32-bit colour: blocks and houses, the river and the railway, streets with their names, the
// frame, the title box and the legend with the scale bar.
QImage paintCityMap(const City& city, const MapFonts& fonts, const QRectF& source, QSize size);
