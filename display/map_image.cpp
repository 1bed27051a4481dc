#include "display/map_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "display/huge_pages.h"
#include "files/regular_file.h"

namespace korvane::display {

using files::FileReadStatus;
using files::RegularFileBuffer;

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr uint32_t kV4HeaderBytes = 108;   // BITMAPV4HEADER: colour masks and colour space
constexpr uint32_t kV5HeaderBytes = 124;   // BITMAPV5HEADER: and a colour profile reference
constexpr uint32_t kNoCompression = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;

// Qt's image readers refuse to allocate more than 128 MB by default, which a 24-bit map of
// 10000 x 8000 pixels (decoded at 32 bits, 320 MB) already exceeds. While a map is decoded the
// limit is raised to what the largest accepted map needs at 32 bits per pixel (kMaxMapPixels
// x 4 bytes = 1024 MB), and put back afterwards for every other image the program reads.
constexpr int kDecodeLimitMegabytes = static_cast<int>(kMaxMapPixels * 4 / (1024 * 1024));

class DecodeLimitScope {
public:
    DecodeLimitScope() : m_previous(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(kDecodeLimitMegabytes);
    }
    ~DecodeLimitScope() { QImageReader::setAllocationLimit(m_previous); }
    DecodeLimitScope(const DecodeLimitScope&) = delete;
    DecodeLimitScope& operator=(const DecodeLimitScope&) = delete;

private:
    int m_previous;
};

// Little-endian fields of the file. Every caller has checked that the field lies inside the
// bytes; a read past the end would give 0 rather than touch memory outside them.
uint32_t readU16(std::span<const std::byte> bytes, size_t at) {
    if (at + 2 > bytes.size()) {
        return 0;
    }
    return std::to_integer<uint32_t>(bytes[at]) | std::to_integer<uint32_t>(bytes[at + 1]) << 8;
}

uint32_t readU32(std::span<const std::byte> bytes, size_t at) {
    if (at + 4 > bytes.size()) {
        return 0;
    }
    return readU16(bytes, at) | readU16(bytes, at + 2) << 16;
}

int32_t readI32(std::span<const std::byte> bytes, size_t at) {
    return static_cast<int32_t>(readU32(bytes, at));
}

// The header fields the checks and the decoding use.
struct BitmapHeader {
    uint32_t offBits = 0;      // bfOffBits
    uint32_t headerSize = 0;   // biSize
    int32_t width = 0;         // biWidth
    int32_t storedHeight = 0;  // biHeight: negative for top-down rows
    int64_t rows = 0;          // |biHeight|
    uint32_t planes = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;   // biSizeImage: the compressed size for RLE
    uint32_t colorsUsed = 0;  // biClrUsed
    uint32_t paletteEntries = 0;
};

std::string text(int64_t value) {
    return std::to_string(value);
}

std::string sizeText(int64_t width, int64_t height) {
    return text(width) + " x " + text(height);
}

bool isSupportedEncoding(uint32_t bitsPerPixel, uint32_t compression) {
    if (compression == kNoCompression) {
        return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24;
    }
    return (compression == kRle8 && bitsPerPixel == 8) ||
           (compression == kRle4 && bitsPerPixel == 4);
}

// Checks the headers against what the display relies on: the colour table right behind the
// info header, the pixel rows at bfOffBits inside the file, an encoding Qt decodes faithfully.
// Returns the reason for refusing the file, or an empty text.
std::string checkHeaders(std::span<const std::byte> bytes, BitmapHeader& h) {
    const uint64_t fileSize = bytes.size();
    if (fileSize < 2 || bytes[0] != std::byte{'B'} || bytes[1] != std::byte{'M'}) {
        return "not a bitmap file: it does not start with \"BM\"";
    }
    if (fileSize < kFileHeaderBytes + 4) {
        return "the file ends inside its headers (" + text(fileSize) + " bytes)";
    }
    h.headerSize = readU32(bytes, kFileHeaderBytes);
    // OS/2 headers (12, 16 or 64 bytes) hold RGB triples or other fields where the colour table
    // is expected; the 52- and 56-byte variants carry colour masks Qt does not read from there.
    if (h.headerSize != kInfoHeaderBytes && h.headerSize != kV4HeaderBytes &&
        h.headerSize != kV5HeaderBytes) {
        return "an info header of " + text(h.headerSize) +
               " bytes is not supported (a map has the 40-byte Windows header, or its 108- or "
               "124-byte successor)";
    }
    if (fileSize < kFileHeaderBytes + h.headerSize) {
        return "the file ends inside its headers (" + text(fileSize) + " bytes)";
    }
    h.offBits = readU32(bytes, 10);
    h.width = readI32(bytes, 18);
    h.storedHeight = readI32(bytes, 22);
    h.planes = readU16(bytes, 26);
    h.bitsPerPixel = readU16(bytes, 28);
    h.compression = readU32(bytes, 30);
    h.sizeImage = readU32(bytes, 34);
    h.colorsUsed = readU32(bytes, 46);

    const uint64_t headersEnd = kFileHeaderBytes + h.headerSize;
    if (h.offBits < headersEnd) {
        return "bfOffBits " + text(h.offBits) + " points into the headers (they end at " +
               text(headersEnd) + ")";
    }
    if (h.offBits >= fileSize) {
        return "bfOffBits " + text(h.offBits) + " points at or past the end of the file (" +
               text(fileSize) + " bytes)";
    }
    if (h.offBits - kFileHeaderBytes > kMaxInfoAreaBytes) {
        return "the info header and colour table take " + text(h.offBits - kFileHeaderBytes) +
               " bytes, more than " + text(kMaxInfoAreaBytes);
    }
    h.paletteEntries = (h.offBits - static_cast<uint32_t>(headersEnd)) / 4;
    if (h.paletteEntries > kMaxPaletteEntries) {
        return "the colour table has " + text(h.paletteEntries) + " entries, more than " +
               text(kMaxPaletteEntries);
    }
    if (h.width < 0) {
        return "the width " + text(h.width) + " is negative";
    }
    h.rows = h.storedHeight < 0 ? -static_cast<int64_t>(h.storedHeight) : h.storedHeight;
    if (h.width == 0 || h.rows == 0) {
        return "the map has a size of zero (" + sizeText(h.width, h.storedHeight) + ")";
    }
    if (h.width > kMaxMapSide || h.rows > kMaxMapSide || h.width * h.rows > kMaxMapPixels) {
        return "the map is " + sizeText(h.width, h.rows) +
               " pixels, more than the program shows (" + text(kMaxMapSide) + " on a side, " +
               text(kMaxMapPixels) + " pixels in all)";
    }
    if (h.planes != 1) {
        return "the header gives " + text(h.planes) + " colour planes instead of 1";
    }
    if (!isSupportedEncoding(h.bitsPerPixel, h.compression)) {
        return text(h.bitsPerPixel) + " bits per pixel with compression " + text(h.compression) +
               " are not supported (1, 4, 8 or 24 bits uncompressed, 8 bits RLE8, 4 bits RLE4)";
    }
    if (h.storedHeight < 0 && h.compression != kNoCompression) {
        return "run-length compressed rows cannot be stored top-down";
    }
    if (h.bitsPerPixel <= 8) {
        // The decoder reads this many colours behind the info header, whatever bfOffBits says.
        const uint64_t colors = h.colorsUsed != 0 ? h.colorsUsed : 1U << h.bitsPerPixel;
        if (colors > h.paletteEntries) {
            return "the header uses " + text(colors) + " colours but the colour table holds " +
                   text(h.paletteEntries);
        }
    }
    const uint64_t available = fileSize - h.offBits;
    if (h.compression == kNoCompression) {
        const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bitsPerPixel + 31) / 32 * 4;
        const uint64_t needed = rowBytes * static_cast<uint64_t>(h.rows);
        if (needed > available) {
            return "the file is shorter than its headers say: the pixel rows need " + text(needed) +
                   " bytes, " + text(available) + " follow bfOffBits";
        }
    } else if (h.sizeImage > available) {
        return "the file is shorter than its headers say: the compressed pixels take " +
               text(h.sizeImage) + " bytes, " + text(available) + " follow bfOffBits";
    }
    return {};
}

QImage::Format decodedFormat(uint32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return QImage::Format_Mono;
        case 24:
            return QImage::Format_RGB32;
        default:
            return QImage::Format_Indexed8;
    }
}

// Qt's decoder reuses an image of the right size and format when it is handed one. So the
// memory is taken here, where a failure can be told from a damaged file, and pixels that the
// decoder never writes keep the value they were filled with instead of whatever the memory held.
QImage filledImage(const BitmapHeader& h, uint fill) {
    QImage image(h.width, static_cast<int>(h.rows), decodedFormat(h.bitsPerPixel));
    if (!image.isNull()) {
        adviseHugePages(image);
        image.fill(fill);
    }
    return image;
}

bool decodeInto(QImage& image, std::span<const std::byte> bytes) {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);  // the headers were checked as a bitmap's
    return reader.read(&image);
}

// A run-length stream may skip pixels (a delta, an early end of line or of the bitmap). Drawn
// onto the black surfaces such pixels stay black, so they are made black here. They are found
// by decoding twice over different fills: a pixel the stream wrote is the same in both.
QImage blackenSkippedPixels(QImage first, const QImage& second) {
    if (first.format() != QImage::Format_Indexed8 || second.format() != first.format()) {
        return first;  // run-length bitmaps decode to 8-bit indices; anything else is left alone
    }
    const int width = first.width();
    const int height = first.height();
    bool anySkipped = false;
    for (int y = 0; y < height && !anySkipped; ++y) {
        anySkipped = std::memcmp(first.constScanLine(y), second.constScanLine(y), width) != 0;
    }
    if (!anySkipped) {
        return first;
    }
    if (first.colorCount() < kMaxPaletteEntries) {
        const int black = first.colorCount();
        first.setColorCount(black + 1);
        first.setColor(black, qRgb(0, 0, 0));
        for (int y = 0; y < height; ++y) {
            uchar* a = first.scanLine(y);
            const uchar* b = second.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                if (a[x] != b[x]) {
                    a[x] = static_cast<uchar>(black);
                }
            }
        }
        return first;
    }
    // A full colour table leaves no index free for black.
    QImage result = first.convertToFormat(QImage::Format_RGB32);
    if (result.isNull()) {
        return result;
    }
    for (int y = 0; y < height; ++y) {
        const uchar* a = first.constScanLine(y);
        const uchar* b = second.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (a[x] != b[x]) {
                out[x] = qRgb(0, 0, 0);
            }
        }
    }
    return result;
}

std::string outOfMemory(const BitmapHeader& h) {
    return "not enough memory for a map of " + sizeText(h.width, h.rows) + " pixels";
}

// Decodes the pixel rows; on failure returns a null image and sets reason.
QImage decodePixels(std::span<const std::byte> bytes, const BitmapHeader& h, std::string& reason) {
    const DecodeLimitScope limit;
    const bool runLength = h.compression != kNoCompression;
    QImage first = filledImage(h, 0);
    QImage second = runLength ? filledImage(h, 255) : QImage();
    if (first.isNull() || (runLength && second.isNull())) {
        reason = outOfMemory(h);
        return {};
    }
    if (!decodeInto(first, bytes) || (runLength && !decodeInto(second, bytes))) {
        reason = "the pixel rows cannot be decoded";
        return {};
    }
    if (first.width() != h.width || first.height() != h.rows ||
        (runLength && second.size() != first.size())) {
        reason = "the decoded map is " + sizeText(first.width(), first.height()) +
                 " pixels, the header says " + sizeText(h.width, h.rows);
        return {};
    }
    if (!runLength) {
        return first;
    }
    QImage result = blackenSkippedPixels(std::move(first), second);
    if (result.isNull()) {
        reason = outOfMemory(h);
    }
    return result;
}

// A pixel may name an index past the end of the colour table (a table of 2 colours and pixels
// of 255). Qt looks such indices up unchecked when it draws the image, so every table is made as
// long as the pixels can reach, the missing colours black: such a map is shown as far as it can
// be, the way the black surfaces would show a colour the table lacks.
void padColourTable(QImage& image) {
    const int reachable = image.format() == QImage::Format_Indexed8 ? 256
                          : image.format() == QImage::Format_Mono   ? 2
                                                                    : 0;
    const int present = image.colorCount();
    if (present >= reachable) {
        return;
    }
    QList<QRgb> table = image.colorTable();
    table.resize(reachable, qRgb(0, 0, 0));
    image.setColorTable(table);
}

MapLoadResult refused(std::string reason) {
    return {false, std::move(reason)};
}

}  // namespace

MapLoadResult loadMapImage(MapImage& map, std::span<const std::byte> fileBytes) {
    BitmapHeader header;
    if (std::string reason = checkHeaders(fileBytes, header); !reason.empty()) {
        return refused(std::move(reason));
    }
    MapImage loaded;
    try {
        std::string reason;
        loaded.pixels = decodePixels(fileBytes, header, reason);
        if (loaded.pixels.isNull()) {
            return refused(std::move(reason));
        }
        padColourTable(loaded.pixels);
        std::memcpy(loaded.fileHeader.data(), fileBytes.data(), kFileHeaderBytes);
        loaded.infoArea.assign(fileBytes.begin() + kFileHeaderBytes,
                               fileBytes.begin() + header.offBits);
    } catch (const std::bad_alloc&) {
        return refused(outOfMemory(header));
    }
    loaded.width = header.width;
    loaded.height = static_cast<int32_t>(header.rows);
    loaded.bitsPerPixel = static_cast<int32_t>(header.bitsPerPixel);
    loaded.compression = static_cast<int32_t>(header.compression);
    loaded.bfOffBits = header.offBits;
    loaded.headerSize = static_cast<int32_t>(header.headerSize);
    loaded.topDown = header.storedHeight < 0;
    const std::span<const std::byte> table =
        std::span(loaded.infoArea).subspan(header.headerSize, header.paletteEntries * 4);
    loaded.palette.resize(header.paletteEntries);
    for (uint32_t i = 0; i < header.paletteEntries; ++i) {
        // RGBQUAD: blue, green, red, reserved.
        PaletteEntry& entry = loaded.palette[i];
        entry.blue = std::to_integer<uint8_t>(table[i * 4]);
        entry.green = std::to_integer<uint8_t>(table[i * 4 + 1]);
        entry.red = std::to_integer<uint8_t>(table[i * 4 + 2]);
    }
    map = std::move(loaded);
    return {true, {}};
}

MapLoadResult loadMapImage(MapImage& map, const std::filesystem::path& file) {
    // Only a regular file is read, and at most the cap: a device reports no size and would
    // otherwise be read without end, a FIFO would block the start. The bytes go into memory
    // taken at the file's size and advised for huge pages before it is written: for a large
    // map, reading into fresh memory a page at a time took several times the decoding.
    RegularFileBuffer in(file);
    if (!in.isOpen()) {
        return refused("cannot open the file: " + in.reason());
    }
    const std::string tooLarge =
        "the file has more bytes than any map the program shows (" + text(kMaxMapFileBytes) + ")";
    if (in.size() > static_cast<uint64_t>(kMaxMapFileBytes)) {
        return refused(tooLarge);
    }
    std::unique_ptr<std::byte[]> bytes;
    size_t filled = 0;
    try {
        // One byte more than the file's size tells whether it grew while it was read.
        size_t capacity = static_cast<size_t>(in.size()) + 1;
        bytes.reset(new std::byte[capacity]);
        adviseHugePages(bytes.get(), capacity);
        while (true) {
            const std::streamsize got = in.sgetn(reinterpret_cast<char*>(bytes.get() + filled),
                                                 static_cast<std::streamsize>(capacity - filled));
            filled += static_cast<size_t>(std::max<std::streamsize>(got, 0));
            if (filled > static_cast<size_t>(kMaxMapFileBytes)) {
                return refused(tooLarge);
            }
            if (filled < capacity) {
                break;  // the end of the file, or a failure to read on
            }
            const size_t larger = std::min(capacity * 2, static_cast<size_t>(kMaxMapFileBytes) + 1);
            std::unique_ptr<std::byte[]> grown(new std::byte[larger]);
            std::memcpy(grown.get(), bytes.get(), filled);
            bytes = std::move(grown);
            capacity = larger;
        }
    } catch (const std::bad_alloc&) {
        return refused("cannot open the file: not enough memory to read it");
    }
    if (in.status() != FileReadStatus::ok) {
        return refused("cannot open the file: " + in.reason());
    }
    return loadMapImage(map, std::span<const std::byte>(bytes.get(), filled));
}

}  // namespace korvane::display
