#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "files/result.h"
#include "mapdraw/palette_mapper.h"

namespace korvane::mapdraw {

// The bytes of an uncompressed palettised Windows bitmap in exactly the layout the map reader
// expects: a 14-byte file header, a 40-byte BITMAPINFOHEADER, a full colour table right behind it
// (256 entries at 8 bits a pixel, 16 at 4, so the pixel rows start at byte 1078 or 118), then the
// rows bottom-up, each padded to a multiple of 4 bytes. `indices` holds width x height palette
// indices row by row from the top; `palette` has 2^bitsPerPixel entries (missing ones are
// black). Fails, saying which, for any other bit depth, a side of no pixels, or indices that do
// not fill the image.
//
// Written by hand: Qt's BMP writer stores palettised images with another header layout and
// cannot write 4 bits a pixel, and the map reader depends on these exact offsets.
files::Result<std::string> encodePalettedBmp(int width, int height, int bitsPerPixel,
                                             std::span<const Rgb> palette,
                                             std::span<const uint8_t> indices);

}  // namespace korvane::mapdraw
