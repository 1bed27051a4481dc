// The map loader on any bytes, then the two surfaces made from what it accepted, drawn over and
// cleared again.
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "display/map_image.h"
#include "display/map_surfaces.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"

using namespace korvane::display;

namespace {

// Maps up to 16384 x 16384 pixels are accepted and take two surfaces of up to 1 GiB each; such
// inputs would only measure the memory limit of the fuzzing run, so they are passed over.
constexpr int64_t kMaxFuzzedPixels = 1 << 22;

int64_t declaredPixels(const uint8_t* data, size_t size) {
    if (size < 26) {
        return 0;
    }
    const auto field = [data](size_t at) {
        const uint32_t value = static_cast<uint32_t>(data[at]) | data[at + 1] << 8 |
                               data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
        return std::llabs(static_cast<int64_t>(static_cast<int32_t>(value)));
    };
    return field(18) * field(22);
}

}  // namespace

int fuzzMapImage(const uint8_t* data, size_t size) {
    if (declaredPixels(data, size) > kMaxFuzzedPixels) {
        return 0;
    }
    MapImage map;
    const MapLoadResult loaded = loadMapImage(map, std::as_bytes(std::span(data, size)));
    if (!loaded.ok) {
        FUZZ_CHECK(!loaded.reason.empty(), "a refusal names its reason");
        FUZZ_CHECK(loaded.reason.find('\n') == std::string::npos, "the reason is one line");
        return 0;
    }
    FUZZ_CHECK(map.width > 0 && map.height > 0, "an accepted map has a size");
    FUZZ_CHECK(map.pixels.width() == map.width && map.pixels.height() == map.height,
               "decoded size");
    FUZZ_CHECK(map.palette.size() <= static_cast<size_t>(kMaxPaletteEntries), "palette entries");
    const QImage decoded = map.pixels.convertToFormat(QImage::Format_RGB32);
    MapSurfaces surfaces;
    MapViewState view;
    const MapLoadResult made = createMapSurfaces(surfaces, map, QSize(64, 48), view);
    FUZZ_CHECK(made.ok, made.reason.c_str());
    FUZZ_CHECK(surfaces.clean.size() == QSize(map.width, map.height), "surface size");
    const QImage bare = shownMap(surfaces);
    FUZZ_CHECK(bare == decoded, "the bare map in 32 bits is what Qt makes of the decoded pixels");
    QImage& working = drawingSurface(surfaces);
    FUZZ_CHECK(working.format() == QImage::Format_RGB32,
               "the working surface is 32-bit once drawn");
    working.fill(Qt::red);
    surfaces.drawn.add(working.rect());
    clearOverlays(surfaces);
    FUZZ_CHECK(surfaces.working == bare, "cleared surface equals the bare map");
    releaseMapSurfaces(surfaces);
    return 0;
}

KORVANE_FUZZ_ENTRY(fuzzMapImage)
