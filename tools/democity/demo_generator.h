#pragma once
#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/democity/city_model.h"
#include "tools/democity/city_painter.h"
#include "tools/democity/map_palette.h"

inline constexpr int kDemoMapWidth = 2400;
inline constexpr int kDemoMapHeight = 1800;
inline constexpr int kSmallMapWidth = 317;  // odd sizes, so that rows need padding
inline constexpr int kSmallMapHeight = 211;

// Every pixel of a 32-bit image as the index of its nearest palette colour, row by row from the
// top.
std::vector<uint8_t> quantizeImage(const QImage& image, std::span<const Rgb> palette);

// The demo map ff1.dat: the whole city, 256 colours, 8 bits a pixel.
std::string renderDemoMap(const City& city, const MapFonts& fonts);

// A small 16-colour map, 4 bits a pixel: the station quarter of the same city at full scale, for
// tests of 16-colour maps.
std::string renderSmallMap(const City& city, const MapFonts& fonts);

// The demo route database Bus.tx2, through the route database writer.
std::string demoRouteDatabase(const City& city);
