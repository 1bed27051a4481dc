#pragma once
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace korvane::mapdraw {

// A colour of a paletted map, 8 bits a channel.
struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// Maps colours to the nearest palette entry by a weighted squared distance (green counting most,
// as the eye does); among equally near entries the lowest index wins, so the result never depends
// on anything but the colour and the palette.
class PaletteMapper {
public:
    explicit PaletteMapper(std::span<const Rgb> palette);
    uint8_t nearest(Rgb colour);

private:
    std::vector<Rgb> m_palette;
    std::unordered_map<uint32_t, uint8_t> m_cache;  // a lookup only: its order never matters
};

}  // namespace korvane::mapdraw
