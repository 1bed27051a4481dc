/*
 * Turns a finished City into the contents of its demo files: two bitmaps, a route database, a list
 * of places and an ini file, all handed back as strings. Both maps take one path: paintCityMap()
 * draws an image, quantizeImage() reduces it to palette indices, and encodePalettedBmp() packs
 * them. The last two must get the same palette, or the indices would mean other colours. The place
 * list needs the names collected by renderDemoMap(), so that map is drawn first.
 */
#include "tools/democity/demo_generator.h"

#include <cmath>
#include <string_view>

#include "import/csv_reader.h"
#include "mapdraw/paletted_bmp.h"
#include "routes/route_writer.h"
#include "settings/profile_file.h"
#include "tools/democity/route_network.h"

namespace korvane::democity {

using files::Result;
using gtfs::csvField;
using mapdraw::encodePalettedBmp;
using mapdraw::MapFonts;
using mapdraw::PaletteMapper;
using mapdraw::Rgb;
using routes::encodeRouteDatabase;
using routes::RouteRecord;
using settings::setProfileString;

std::vector<uint8_t> quantizeImage(const QImage& image, std::span<const Rgb> palette) {
    // Guarantees four bytes a pixel in QRgb layout, which the cast of each scan line below depends
    // on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    PaletteMapper mapper(palette);
    std::vector<uint8_t> indices;
    indices.reserve(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            indices.push_back(
                mapper.nearest({static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
                                static_cast<uint8_t>(qBlue(p))}));
        }
    }
    return indices;
}

Result<std::string> renderDemoMap(const City& city, const MapFonts& fonts,
                                  std::vector<DrawnName>* names) {
    // Source and target have equal size, so one city unit is one pixel.
    const QImage image = paintCityMap(city, fonts, QRectF(0, 0, city.width, city.height),
                                      QSize(city.width, city.height), names);
    const std::array<Rgb, 256> palette = fullPalette();
    return encodePalettedBmp(city.width, city.height, 8, palette, quantizeImage(image, palette));
}

Result<std::string> renderSmallMap(const City& city, const MapFonts& fonts) {
    // The station's symbol is centred across and a third of the way down, about 70 of 211 pixels,
    // leaving more room for the quarter to its south.
    const QRectF source(city.stationSymbol.x - kSmallMapWidth / 2.0,
                        city.stationSymbol.y - kSmallMapHeight / 3.0, kSmallMapWidth,
                        kSmallMapHeight);
    const QImage image = paintCityMap(city, fonts, source, QSize(kSmallMapWidth, kSmallMapHeight));
    const std::array<Rgb, 16> palette = basePalette();
    return encodePalettedBmp(kSmallMapWidth, kSmallMapHeight, 4, palette,
                             quantizeImage(image, palette));
}

std::string demoRouteDatabase(const City& city) {
    const std::vector<RouteRecord> records = demoRouteRecords(city, buildDemoRoutes(city));
    return encodeRouteDatabase(records);
}

std::string demoPlacesCsv(std::span<const DrawnName> names) {
    std::string out = "name,x,y,kind\n";
    for (const DrawnName& name : names) {
        out += csvField(name.text) + "," + std::to_string(std::lround(name.centre.x)) + "," +
               std::to_string(std::lround(name.centre.y)) + ",label\n";
    }
    return out;
}

std::string demoCityIni(const City& city) {
    return setProfileString("", "city", "name", city.name);
}

}  // namespace korvane::democity
