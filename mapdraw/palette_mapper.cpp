/*
 * Finds the palette index for a colour by scanning its own copy of the palette once per distinct
 * colour and answering repeats from a cache.
 */
#include "mapdraw/palette_mapper.h"

#include <limits>

namespace korvane::mapdraw {

PaletteMapper::PaletteMapper(std::span<const Rgb> palette)
    : m_palette(palette.begin(), palette.end()) {}

uint8_t PaletteMapper::nearest(Rgb colour) {
    // One byte a channel, so two different colours never share a key: (255, 128, 0) gives
    // 0xFF8000.
    const uint32_t key = (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        return it->second;
    }
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < m_palette.size(); ++i) {
        const int dr = colour.r - m_palette[i].r;
        const int dg = colour.g - m_palette[i].g;
        const int db = colour.b - m_palette[i].b;
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // Strictly less, so an equally near later entry cannot replace an earlier one.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    m_cache.emplace(key, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
}

}  // namespace korvane::mapdraw
