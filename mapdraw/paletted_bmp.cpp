/*
 * Builds a whole bitmap file in one string: the arguments are checked, the sizes worked out, and
 * then headers, colour table and pixel rows are appended in file order. Two small helpers write
 * the header numbers in little-endian form. The sizes must come before any output, because the
 * file header already states the total length and where the pixels start.
 */
#include "mapdraw/paletted_bmp.h"

namespace korvane::mapdraw {

using files::failure;
using files::Result;

namespace {

void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, to match put16's low byte first: 11811 is 0x2E23 and comes out as the bytes 23
// 2E 00 00.
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

Result<std::string> encodePalettedBmp(int width, int height, int bitsPerPixel,
                                      std::span<const Rgb> palette,
                                      std::span<const uint8_t> indices) {
    if (bitsPerPixel != 4 && bitsPerPixel != 8) {
        return failure("a paletted bitmap has 4 or 8 bits a pixel, not " +
                       std::to_string(bitsPerPixel));
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) {
        return failure("a bitmap of " + size + " pixels has none");
    }
    // The rows are later read through a bare pointer, so this exact count is what keeps those
    // reads inside indices. Both sides are known to be positive by now, so the casts keep their
    // values.
    if (indices.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return failure("a bitmap of " + size + " pixels cannot be made of " +
                       std::to_string(indices.size()) + " of them");
    }
    const uint32_t entries = 1u << bitsPerPixel;
    // Rounds the row's bits up to whole 32-bit words: 5 pixels at 4 bits are 20 bits, (20 + 31) /
    // 32 is 1 word, so 4 bytes.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const uint32_t offBits = 14 + 40 + 4 * entries;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::string out;
    out.reserve(offBits + imageBytes);
    // BITMAPFILEHEADER
    out += "BM";
    put32(out, offBits + imageBytes);  // bfSize
    put16(out, 0);                     // bfReserved1
    put16(out, 0);                     // bfReserved2
    put32(out, offBits);               // bfOffBits
    // BITMAPINFOHEADER
    put32(out, 40);                                   // biSize
    put32(out, static_cast<uint32_t>(width));         // biWidth
    put32(out, static_cast<uint32_t>(height));        // biHeight: positive, rows bottom-up
    put16(out, 1);                                    // biPlanes
    put16(out, static_cast<uint32_t>(bitsPerPixel));  // biBitCount
    put32(out, 0);                                    // biCompression: BI_RGB
    put32(out, imageBytes);                           // biSizeImage
    put32(out, 11811);                                // biXPelsPerMeter: a 300 dpi scan
    put32(out, 11811);                                // biYPelsPerMeter
    put32(out, entries);                              // biClrUsed
    put32(out, 0);                                    // biClrImportant: all
    // Colour table: RGBQUAD is blue, green, red, reserved.
    for (uint32_t i = 0; i < entries; ++i) {
        // The table gets its full length whatever the palette's size, since offBits counts every
        // entry; palette colours beyond it are not written.
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out.push_back(static_cast<char>(c.b));
        out.push_back(static_cast<char>(c.g));
        out.push_back(static_cast<char>(c.r));
        out.push_back(0);
    }
    for (int row = height - 1; row >= 0; --row) {
        const size_t start = out.size();
        const uint8_t* line =
            indices.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        if (bitsPerPixel == 8) {
            out.append(reinterpret_cast<const char*>(line), static_cast<size_t>(width));
        } else {
            for (int x = 0; x < width; x += 2) {
                const uint8_t high = line[x] & 0x0F;
                // The left pixel takes the high half of the byte, and an odd width leaves the last
                // low half 0: indices 1, 2, 3 become the bytes 12 30 in hex.
                const uint8_t low = x + 1 < width ? (line[x + 1] & 0x0F) : 0;
                out.push_back(static_cast<char>((high << 4) | low));
            }
        }
        // Fills the row up to rowBytes: 5 pixels at 4 bits have written 3 bytes, so one zero
        // follows.
        out.append(start + rowBytes - out.size(), '\0');
    }
    return out;
}

}  // namespace korvane::mapdraw
