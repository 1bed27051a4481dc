#pragma once
#include <array>

#include "mapdraw/palette_mapper.h"

namespace korvane::democity {

// The colours the demo map is drawn in. They are also the first 16 entries of the full palette
// and the whole palette of the small 16-colour map.
namespace mapcolour {
inline constexpr mapdraw::Rgb kInk{0x24, 0x22, 0x20};           // text, railway, frame
inline constexpr mapdraw::Rgb kPaper{0xFF, 0xFF, 0xFF};         // street fill, label halos
inline constexpr mapdraw::Rgb kBlock{0xF4, 0xEB, 0xD3};         // blocks of the old side
inline constexpr mapdraw::Rgb kOldTown{0xF0, 0xDE, 0xBA};       // blocks inside the ring
inline constexpr mapdraw::Rgb kRiverSide{0xEE, 0xEC, 0xE0};     // blocks across the river
inline constexpr mapdraw::Rgb kBuilding{0xD8, 0xBF, 0x98};      // houses
inline constexpr mapdraw::Rgb kCasing{0xA0, 0x98, 0x8B};        // edges of streets, sheds
inline constexpr mapdraw::Rgb kAvenue{0xFF, 0xD6, 0x6E};        // main roads
inline constexpr mapdraw::Rgb kAvenueCasing{0xC2, 0x8A, 0x2E};  // edges of main roads
inline constexpr mapdraw::Rgb kWater{0xA4, 0xD0, 0xEE};
inline constexpr mapdraw::Rgb kWaterInk{0x34, 0x72, 0xB4};  // river banks, the river's name
inline constexpr mapdraw::Rgb kPark{0xC2, 0xE1, 0x9E};
inline constexpr mapdraw::Rgb kParkInk{0x46, 0x86, 0x34};  // park edges and names
inline constexpr mapdraw::Rgb kMarket{0xF6, 0xC2, 0x8A};
inline constexpr mapdraw::Rgb kPaved{0xDC, 0xD8, 0xD0};  // squares, the works' ground
inline constexpr mapdraw::Rgb kRed{0xC4, 0x3C, 0x2A};    // the station, the title
}  // namespace mapcolour

// The 16 base colours, in palette order.
std::array<mapdraw::Rgb, 16> basePalette();

// The 256 colours of the full map: the 16 base colours, then for each pair of colours that meet
// on the map (text on its ground, a street's edge on a block, ...) the steps between them, so that
// the antialiased edges of text and lines find a colour close to their own. Unused entries at the
// end repeat the ink colour.
std::array<mapdraw::Rgb, 256> fullPalette();

}  // namespace korvane::democity
