/*
 * Turns a BmpLayout into the bytes of a bitmap file, and pixel grids into the rows such a file
 * stores. A test packs its pixels first, puts the result into pixelBytes and calls makeBmp, which
 * writes the headers, the colour table and the pixels in file order. Nothing is checked on the
 * way, so contradictory fields are written just as given. put16 and put32 change bytes of a
 * finished file.
 */
#include "tests/display/bmp_fixture.h"

namespace {

void append16(std::vector<std::byte>& out, uint32_t value) {
    out.push_back(static_cast<std::byte>(value & 0xFF));
    out.push_back(static_cast<std::byte>((value >> 8) & 0xFF));
}

// Low half first gives little-endian order: 1078 (0x436) becomes 36 04 00 00.
void append32(std::vector<std::byte>& out, uint32_t value) {
    append16(out, value & 0xFFFF);
    append16(out, value >> 16);
}

}  // namespace

std::vector<std::byte> makeBmp(const BmpLayout& layout) {
    // With a 40-byte header and 256 colours the default is 14 + 40 + 1024 = 1078.
    const uint32_t offBits = layout.offBits.value_or(
        static_cast<uint32_t>(14 + layout.headerSize + 4 * layout.palette.size()));
    const uint32_t fileSize = offBits + static_cast<uint32_t>(layout.pixelBytes.size());
    std::vector<std::byte> out;
    out.push_back(std::byte{'B'});
    out.push_back(std::byte{'M'});
    append32(out, fileSize);
    append32(out, 0);
    append32(out, offBits);
    append32(out, layout.headerSize);
    // The cast keeps the bits of a negative size, so a height of -3 is stored as FD FF FF FF.
    append32(out, static_cast<uint32_t>(layout.width));
    append32(out, static_cast<uint32_t>(layout.storedHeight));
    append16(out, layout.planes);
    append16(out, layout.bitsPerPixel);
    append32(out, layout.compression);
    append32(out, layout.sizeImage != 0 ? layout.sizeImage
                                        : static_cast<uint32_t>(layout.pixelBytes.size()));
    append32(out, 2835);  // 72 dpi
    append32(out, 2835);
    append32(out, layout.colorsUsed);
    append32(out, 0);
    // By now 54 bytes are written. A 108-byte header adds 68 zeros; a 12-byte one cuts the file
    // back to 26 bytes.
    out.resize(14 + layout.headerSize);  // a larger header's further fields stay zero
    for (QRgb color : layout.palette) {
        out.push_back(static_cast<std::byte>(qBlue(color)));
        out.push_back(static_cast<std::byte>(qGreen(color)));
        out.push_back(static_cast<std::byte>(qRed(color)));
        out.push_back(std::byte{0});
    }
    out.resize(offBits);  // a gap before the pixels, or a cut into the colour table
    for (uint8_t b : layout.pixelBytes) {
        out.push_back(static_cast<std::byte>(b));
    }
    return out;
}

std::vector<uint8_t> packRows(const std::vector<std::vector<uint8_t>>& indices, int bitsPerPixel,
                              bool topDown) {
    std::vector<uint8_t> out;
    const size_t rows = indices.size();
    for (size_t i = 0; i < rows; ++i) {
        const std::vector<uint8_t>& row = indices[topDown ? i : rows - 1 - i];
        // Rounds up to whole 32-bit words: 5 pixels at 8 bits are 40 bits, and (40 + 31) / 32 * 4
        // = 8 bytes.
        const size_t rowBytes = (row.size() * static_cast<size_t>(bitsPerPixel) + 31) / 32 * 4;
        std::vector<uint8_t> packed(rowBytes, 0);
        for (size_t x = 0; x < row.size(); ++x) {
            const size_t bit = x * static_cast<size_t>(bitsPerPixel);
            // The leftmost pixel takes the highest bits: at 4 bits, pixel 0 is shifted by 4 and
            // pixel 1 by 0.
            const int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
            packed[bit / 8] |= static_cast<uint8_t>(row[x] << shift);
        }
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

std::vector<uint8_t> packRgbRows(const std::vector<std::vector<QRgb>>& colors) {
    std::vector<uint8_t> out;
    for (size_t i = colors.size(); i-- > 0;) {
        const std::vector<QRgb>& row = colors[i];
        // Taken before the row is appended, since it counts from the row's start.
        const size_t rowEnd = out.size() + (row.size() * 24 + 31) / 32 * 4;
        for (QRgb c : row) {
            out.push_back(static_cast<uint8_t>(qBlue(c)));
            out.push_back(static_cast<uint8_t>(qGreen(c)));
            out.push_back(static_cast<uint8_t>(qRed(c)));
        }
        out.resize(rowEnd, 0);
    }
    return out;
}

std::vector<QRgb> testPalette(int n) {
    std::vector<QRgb> palette;
    for (int i = 0; i < n; ++i) {
        // qRgb keeps the low 8 bits of each channel, so entry 256 repeats entry 0.
        palette.push_back(qRgb(i, 255 - i, (i * 7) % 256));
    }
    return palette;
}

void put16(std::vector<std::byte>& bytes, size_t at, uint16_t value) {
    // at() throws for a position outside the file instead of growing it.
    bytes.at(at) = static_cast<std::byte>(value & 0xFF);
    bytes.at(at + 1) = static_cast<std::byte>(value >> 8);
}

void put32(std::vector<std::byte>& bytes, size_t at, uint32_t value) {
    put16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
    put16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}
