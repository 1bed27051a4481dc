#pragma once
#include <string>
#include <vector>

#include "tools/gtfs/line_simplify.h"

// What the drawn city map shows, all in map pixels.
struct MapStop {
    PixelPoint at;
    std::string name;  // UTF-8
    int routes = 0;    // how many routes call at it: the busiest get their names on the map
};

struct MapStreet {
    std::vector<PixelPoint> line;  // a shape at full resolution
    int route = 0;                 // the route it belongs to, for counting routes on a street
};

struct CityMapContent {
    int width = 0;
    int height = 0;
    double metresPerPixel = 1;
    std::vector<MapStreet> streets;
    std::vector<MapStop> stops;
    std::string title;   // the network's name, top left
    std::string credit;  // publisher and attribution, bottom right; lines split at '\n'
};

// Draws the map as an 8-bit palettised bitmap in the layout the map reader expects: a pale ground,
// every street the routes take (cased, wider and yellow where many routes share it), stops as
// dots, the names of the busiest stops where they do not overlap, a scale bar, a north arrow, the
// title and the credit. Needs a QGuiApplication. fontFolder holds DejaVuSans.ttf and
// DejaVuSans-Bold.ttf; without them the application's default font is used.
std::string drawCityMap(const CityMapContent& content, const std::string& fontFolder);
