#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

#include "mapdraw/map_fonts.h"
#include "tools/democity/city_model.h"

namespace korvane::democity {

// A name of the town as the map prints it: a street's, a district's, a park's, the river's or a
// landmark's. The title box and the legend are not places and are not among them.
struct DrawnName {
    std::string text;
    Point centre;  // the middle of the printed text, in the city's map pixels
};

// Draws the part `source` (map pixels) of the city into an image of `size` pixels, antialiased,
// in 32-bit colour: blocks and houses, the river and the railway, streets with their names, the
// frame, the title box and the legend with the scale bar. When `names` is given it receives every
// name drawn, in the order drawn, whether or not it falls inside `source`. Only the painter knows
// which streets have room for their names and where a label moved to keep clear of corners, so
// the list comes from the drawing itself.
QImage paintCityMap(const City& city, const mapdraw::MapFonts& fonts, const QRectF& source,
                    QSize size, std::vector<DrawnName>* names = nullptr);

}  // namespace korvane::democity
