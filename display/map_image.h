#pragma once
#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace korvane::display {

// One colour of the map's colour table, as the logical palette of the map surfaces holds it.
struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;  // flags is always 0
};

// The city map as read from its bitmap file (ff1.dat), one for the whole run.
//
//   offset 0            14                 14 + headerSize            bfOffBits
//          | file header | info header      | colour table (RGBQUADs) | pixel rows ...
//                        |<------------ info area: bfOffBits - 14 bytes ------------>|
//
// The info header is the 40-byte BITMAPINFOHEADER or one of its larger Windows successors (108
// or 124 bytes); the colour table sits right behind it and fills the room up to bfOffBits.
struct MapImage {
    std::array<std::byte, 14> fileHeader{};  // copy of the file header
    std::vector<std::byte> infoArea;         // bytes 14 to bfOffBits: info header + colour table
    int32_t width = 0, height = 0;           // map pixels; height counts rows, whatever their order
    int32_t bitsPerPixel = 0;                // biBitCount: 1, 4, 8 or 24
    int32_t compression = 0;                 // biCompression: 0 none, 1 RLE8, 2 RLE4
    uint32_t bfOffBits = 0;                  // offset of the pixel rows from the file's start
    std::vector<PaletteEntry> palette;       // (bfOffBits - 14 - headerSize) / 4 entries
    QImage pixels;                           // decoded, held until the surfaces are made
    int32_t headerSize = 0;                  // biSize: 40, 108 or 124 bytes
    bool topDown = false;                    // rows stored top row first (negative biHeight)
};

// What a load or surface creation came to; reason is one line for the user, empty on success.
struct MapLoadResult {
    bool ok = false;
    std::string reason;  // one line, for the user
};

inline constexpr int32_t kMaxMapSide = 32767;              // pixels on either side
inline constexpr int64_t kMaxMapPixels = 16384LL * 16384;  // 1 GiB as a 32-bit surface
inline constexpr int64_t kMaxMapFileBytes = 1LL << 30;     // more than the largest map needs
inline constexpr int32_t kMaxInfoAreaBytes = 8000;         // info header + colour table
inline constexpr int32_t kMaxPaletteEntries = 256;

// Reads a map from the bytes of its file. The headers are checked here against what the display
// relies on; Qt's BMP decoder then turns the pixel rows into map.pixels. Accepted: 1, 4 and 8
// bits per pixel uncompressed, 8 bits RLE8, 4 bits RLE4, 24 bits uncompressed; rows bottom-up
// or (uncompressed only) top-down. Anything else is refused with a reason, and map is left as it
// was. Pixels a run-length stream skips are black, as they are when the map is drawn over the
// black surfaces. The decoded colour table always covers every index a pixel can hold (256 for
// 4 and 8 bits, 2 for 1 bit): a pixel past the file's colour table is black.
MapLoadResult loadMapImage(MapImage& map, std::span<const std::byte> fileBytes);

// The same for a file, read whole once; a file that cannot be opened or read is refused.
MapLoadResult loadMapImage(MapImage& map, const std::filesystem::path& file);

}  // namespace korvane::display
