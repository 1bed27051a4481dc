#include <gtest/gtest.h>
#include <QImage>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "import/city_map.h"

using namespace korvane::files;
using namespace korvane::gtfs;

namespace {

// A small drawn map, decoded back into colours.
QImage draw(const CityMapContent& content) {
    const Result<std::string> bmp = drawCityMap(content, KORVANE_MAP_FONT_DIR_DEFAULT);
    if (!bmp) {
        ADD_FAILURE() << bmp.reason();
        return {};
    }
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bmp->data()), static_cast<int>(bmp->size()),
                       "BMP");
    return image.convertToFormat(QImage::Format_RGB32);
}

CityMapContent emptyMap() {
    CityMapContent content;
    content.width = 640;
    content.height = 480;
    content.metresPerPixel = 15;
    return content;
}

// A gentle curve of ten points a pixel, from (100, 300) eastwards.
std::vector<PixelPoint> denseCurve() {
    std::vector<PixelPoint> line;
    for (int k = 0; k <= 3000; ++k) {
        line.push_back({100 + k * 0.1, 300 - 60 * std::sin(k * 0.001)});
    }
    return line;
}

std::vector<PixelPoint> reversed(std::vector<PixelPoint> line) {
    return {line.rbegin(), line.rend()};
}

TEST(CityMap, DrawsEveryStretchOfStreetWhereverRoutesShareOrBranch) {
    const QImage blank = draw(emptyMap());
    ASSERT_FALSE(blank.isNull());
    const QRgb ground = blank.pixel(320, 240);
    CityMapContent content = emptyMap();
    const std::vector<PixelPoint> curve = denseCurve();
    // The two ways of one route, another route on part of it, a ring, a street that branches
    // off the curve and one with a repeated point: together every kind of point where segments
    // meet, which the drawing joins into lines.
    const std::vector<PixelPoint> ring = {
        {450, 100}, {550, 100}, {550, 180}, {450, 180}, {450, 100}};
    const std::vector<PixelPoint> branch = {curve[1500], {250, 420}, {250, 420}, {180, 440}};
    content.streets = {{curve, 1},
                       {reversed(curve), 1},
                       {std::vector<PixelPoint>(curve.begin() + 1000, curve.end()), 2},
                       {ring, 3},
                       {branch, 4}};
    const QImage map = draw(content);
    for (const MapStreet& street : content.streets) {
        for (size_t k = 0; k + 1 < street.line.size(); ++k) {
            const PixelPoint a = street.line[k];
            const PixelPoint b = street.line[k + 1];
            const int steps = static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y)));
            for (int s = 0; s < steps; ++s) {
                const double t = static_cast<double>(s) / steps;
                const int x = static_cast<int>(std::lround(a.x + t * (b.x - a.x)));
                const int y = static_cast<int>(std::lround(a.y + t * (b.y - a.y)));
                ASSERT_NE(map.pixel(x, y), ground)
                    << "route " << street.route << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(map.pixel(320, 240), ground);  // between the streets
}

TEST(CityMap, ShowsRouteNumbersOnBusyStreetsOnly) {
    // Six routes along one long street make it a busy one; two along another leave it quiet.
    const std::vector<PixelPoint> busy = {{60, 200}, {600, 200}};
    const std::vector<PixelPoint> quiet = {{60, 380}, {600, 380}};
    CityMapContent plain = emptyMap();
    for (int route = 0; route < 8; ++route) {
        plain.streets.push_back({route < 6 ? busy : quiet, route});
    }
    CityMapContent numbered = plain;
    for (MapStreet& street : numbered.streets) {
        street.label = std::to_string(10 + street.route);
    }
    const QImage without = draw(plain);
    const QImage with = draw(numbered);
    int changedNearBusy = 0;
    int changedElsewhere = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ++(std::abs(y - 200) <= 10 ? changedNearBusy : changedElsewhere);
            }
        }
    }
    EXPECT_GT(changedNearBusy, 100);
    EXPECT_EQ(changedElsewhere, 0);
}

// A map that cannot be drawn says why, where it used to come back as no bytes at all.
TEST(CityMap, SaysWhyAMapCannotBeDrawn) {
    for (const auto& [width, height] : {std::pair{0, 480}, {640, -1}}) {
        CityMapContent content = emptyMap();
        content.width = width;
        content.height = height;
        const Result<std::string> bmp = drawCityMap(content, KORVANE_MAP_FONT_DIR_DEFAULT);
        EXPECT_FALSE(bmp.ok());
        EXPECT_EQ(bmp.reason(), "a map of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels has none");
    }
}

}  // namespace
