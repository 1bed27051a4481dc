#pragma once
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Builds bitmap files byte by byte, so that a test can make exactly the file, or exactly the
// damage, it needs.
struct BmpLayout {
    int32_t width = 4;
    int32_t storedHeight = 2;  // biHeight as written: negative for top-down rows
    uint32_t headerSize = 40;  // biSize; the bytes past the first 40 are zeros
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 8;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;           // biSizeImage; 0 writes the pixel bytes' size
    uint32_t colorsUsed = 0;          // biClrUsed
    std::vector<QRgb> palette;        // written as RGBQUADs right behind the info header
    std::vector<uint8_t> pixelBytes;  // pixel rows or a run-length stream, as stored
    std::optional<uint32_t> offBits;  // bfOffBits; default: right behind the colour table
};

std::vector<std::byte> makeBmp(const BmpLayout& layout);

// Pixel rows as a bitmap stores them: indices[y][x] with y = 0 the top row, packed at
// bitsPerPixel (1, 4 or 8), each row padded to 4 bytes, bottom row first unless topDown.
std::vector<uint8_t> packRows(const std::vector<std::vector<uint8_t>>& indices, int bitsPerPixel,
                              bool topDown = false);

// 24-bit rows (blue, green, red), bottom row first.
std::vector<uint8_t> packRgbRows(const std::vector<std::vector<QRgb>>& colors);

// A palette of n entries, entry i = (i, 255 - i, (i * 7) % 256), easy to tell apart.
std::vector<QRgb> testPalette(int n);

// Writes a 32-bit little-endian value into a file's bytes (for damaging a good file).
void put32(std::vector<std::byte>& bytes, size_t at, uint32_t value);
void put16(std::vector<std::byte>& bytes, size_t at, uint16_t value);
