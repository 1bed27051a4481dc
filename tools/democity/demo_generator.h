#pragma once
#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/result.h"
#include "tools/democity/city_model.h"
#include "tools/democity/city_painter.h"
#include "tools/democity/map_palette.h"

namespace korvane::democity {

inline constexpr int kDemoMapWidth = 2400;
inline constexpr int kDemoMapHeight = 1800;
inline constexpr int kSmallMapWidth = 317;  // odd sizes, so that rows need padding
inline constexpr int kSmallMapHeight = 211;

// Every pixel of a 32-bit image as the index of its nearest palette colour, row by row from the
// top.
std::vector<uint8_t> quantizeImage(const QImage& image, std::span<const mapdraw::Rgb> palette);

// The demo map ff1.dat: the whole city, 256 colours, 8 bits a pixel. `names`, when given,
// receives the names the map prints, in the order drawn (see paintCityMap). Fails, saying why,
// when the bitmap cannot be made.
files::Result<std::string> renderDemoMap(const City& city, const mapdraw::MapFonts& fonts,
                                         std::vector<DrawnName>* names = nullptr);

// A small 16-colour map, 4 bits a pixel: the station quarter of the same city at full scale, for
// tests of 16-colour maps.
files::Result<std::string> renderSmallMap(const City& city, const mapdraw::MapFonts& fonts);

// The demo route database Bus.tx2, through the route database writer.
std::string demoRouteDatabase(const City& city);

// places.csv of a city folder for the names the map prints: header `name,x,y,kind`, then a row
// for each name drawn, at the middle of its text rounded to whole pixels (most names, a street's
// or a district's, have no point of their own, and the text is where a reader finds them), every
// one of kind `label` (the demo city has no named stops). The rows keep the order drawn: streets,
// then the other labels, each in the city's own order; it is fixed by the city alone, keeps a
// street's rows together and needs no collation of Russian names, whose sorted order would
// depend on the collation's version. A street whose name is printed on several stretches has a
// row for each, since each is a place on the map where the name can be read. Fields are quoted
// as RFC 4180 asks when they hold a comma, a quote or a line break; lines end in LF.
std::string demoPlacesCsv(std::span<const DrawnName> names);

// city.ini of a city folder: the town's name in section [city]. It has no [view] section, so
// the window opens the demo city at the top-left corner of the map.
std::string demoCityIni(const City& city);

}  // namespace korvane::democity
