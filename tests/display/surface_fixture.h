#pragma once
#include <gtest/gtest.h>
#include <QImage>

#include "display/map_image.h"
#include "display/map_surfaces.h"
#include "tests/display/bmp_fixture.h"

// A 24-bit map whose every pixel has its own colour, (x * 5, y * 6, x + y): a picture shifted by
// one pixel anywhere shows. No pixel of it is black or white.
inline std::vector<std::byte> distinctColoursMap(int width, int height) {
    std::vector<std::vector<QRgb>> colours(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            colours[y].push_back(qRgb((x * 5) % 250 + 1, (y * 6) % 250 + 1, (x + y) % 250 + 1));
        }
    }
    BmpLayout layout;
    layout.width = width;
    layout.storedHeight = height;
    layout.bitsPerPixel = 24;
    layout.pixelBytes = packRgbRows(colours);
    return makeBmp(layout);
}

// A palettised map of 1, 4 or 8 bits whose pixel (x, y) is index (x * 7 + y * 13) modulo what
// the bits hold, with a colour table (testPalette) of paletteEntries: indices past the table
// name no colour (the map shows them black). No colour of the table is black or white.
inline std::vector<std::byte> palettisedMap(int width, int height, int bitsPerPixel = 8,
                                            int paletteEntries = 256) {
    const int indices = 1 << bitsPerPixel;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rows[static_cast<size_t>(y)].push_back(
                static_cast<uint8_t>((x * 7 + y * 13) % indices));
        }
    }
    BmpLayout layout;
    layout.width = width;
    layout.storedHeight = height;
    layout.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    layout.colorsUsed = static_cast<uint32_t>(paletteEntries);
    layout.palette = testPalette(paletteEntries);
    layout.pixelBytes = packRows(rows, bitsPerPixel);
    return makeBmp(layout);
}

// Loads the file and makes the surfaces with a view of viewSize; fails the test when either
// step fails.
inline void makeSurfaces(const std::vector<std::byte>& file, QSize viewSize,
                         korvane::display::MapSurfaces& surfaces,
                         korvane::display::MapViewState& view) {
    korvane::display::MapImage map;
    const korvane::display::MapLoadResult loaded = korvane::display::loadMapImage(map, file);
    ASSERT_TRUE(loaded.ok) << loaded.reason;
    const korvane::display::MapLoadResult created =
        korvane::display::createMapSurfaces(surfaces, map, viewSize, view);
    ASSERT_TRUE(created.ok) << created.reason;
}
