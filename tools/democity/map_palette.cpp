/*
 * Builds the colour tables by placing sixteen fixed colours first and then blending listed pairs
 * in integer arithmetic. fullPalette takes its opening entries from basePalette, so an index below
 * 16 means the same colour in both tables. The order of the pair list decides every later index.
 */
#include "tools/democity/map_palette.h"

#include <utility>

namespace korvane::democity {

using mapdraw::Rgb;

namespace {

using namespace mapcolour;

// Colour pairs that meet on the map: first the foreground, then its ground.
constexpr std::pair<Rgb, Rgb> kRamps[] = {
    {kInk, kPaper},
    {kInk, kBlock},
    {kInk, kOldTown},
    {kInk, kRiverSide},
    {kInk, kAvenue},
    {kInk, kPark},
    {kInk, kPaved},
    {kInk, kMarket},
    {kInk, kBuilding},
    {kInk, kCasing},
    {kWaterInk, kWater},
    {kWaterInk, kPaper},
    {kWaterInk, kBlock},
    {kWaterInk, kRiverSide},
    {kParkInk, kPark},
    {kParkInk, kPaper},
    {kCasing, kPaper},
    {kCasing, kBlock},
    {kCasing, kOldTown},
    {kCasing, kRiverSide},
    {kCasing, kBuilding},
    {kCasing, kWater},
    {kCasing, kPaved},
    {kCasing, kPark},
    {kAvenueCasing, kAvenue},
    {kAvenueCasing, kBlock},
    {kAvenueCasing, kOldTown},
    {kAvenueCasing, kRiverSide},
    {kAvenueCasing, kWater},
    {kBuilding, kBlock},
    {kBuilding, kOldTown},
    {kBuilding, kRiverSide},
    {kRed, kPaper},
    {kRed, kPaved},
    {kAvenue, kPaper},
    {kPaper, kWater},
    {kPark, kAvenue},
};
// Only the steps between are stored, since both ends of a ramp are already base colours.
constexpr int kStepsPerRamp = 6;

// Weights run in sevenths when called with steps = 7: red from 0x24 (36) to 0xFF (255) at step 1
// gives (36 * 6 + 255 + 3) / 7 = 67.
Rgb mix(Rgb a, Rgb b, int step, int steps) {
    auto channel = [&](uint8_t x, uint8_t y) {
        // Rounded to the nearest integer; all operands are small whole numbers.
        return static_cast<uint8_t>((x * (steps - step) + y * step + steps / 2) / steps);
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

}  // namespace

std::array<Rgb, 16> basePalette() {
    return {kInk,          kPaper, kBlock,    kOldTown, kRiverSide, kBuilding, kCasing, kAvenue,
            kAvenueCasing, kWater, kWaterInk, kPark,    kParkInk,   kMarket,   kPaved,  kRed};
}

std::array<Rgb, 256> fullPalette() {
    std::array<Rgb, 256> palette;
    palette.fill(kInk);
    const std::array<Rgb, 16> base = basePalette();
    size_t next = 0;
    for (const Rgb& colour : base) {
        palette[next++] = colour;
    }
    // 37 pairs of 6 steps bring the total to 238, leaving 18 entries of ink; a longer list that
    // overran the array stops the build here.
    static_assert(16 + std::size(kRamps) * kStepsPerRamp <= 256);
    for (const auto& [from, to] : kRamps) {
        for (int step = 1; step <= kStepsPerRamp; ++step) {
            palette[next++] = mix(from, to, step, kStepsPerRamp + 1);
        }
    }
    return palette;
}

}  // namespace korvane::democity
