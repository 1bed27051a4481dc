#pragma once
#include <string>
#include <vector>

#include "files/result.h"
#include "import/line_simplify.h"

namespace korvane::gtfs {

// What the drawn city map shows, all in map pixels.
struct MapStop {
    PixelPoint at;
    std::string name;  // UTF-8
    int routes = 0;    // how many routes call at it: the busiest get their names on the map
};

struct MapStreet {
    std::vector<PixelPoint> line;  // a shape at full resolution
    int route = 0;                 // the route it belongs to, for counting routes on a street
    std::string label{};           // its number as the window shows it, along the busy streets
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
// every street the routes take (cased, wider and sand-coloured where many routes share it), stops
// as small dots, the names of the busiest stops and the route numbers along the busiest streets
// where they do not overlap, a scale bar, a north arrow, the title and the credit. All of it is
// light and muted, as the window draws trips over it in green, red and black. Needs a
// QGuiApplication. fontFolder holds DejaVuSans.ttf and
// DejaVuSans-Bold.ttf; without them the application's default font is used. Fails, saying why,
// when the map has no pixels or its image cannot be made.
files::Result<std::string> drawCityMap(const CityMapContent& content,
                                       const std::string& fontFolder);

}  // namespace korvane::gtfs
