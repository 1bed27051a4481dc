#pragma once
#include <string>

#include "display/map_image.h"

namespace korvane::display {

// One JSON line describing a loaded map, members in this order:
// {"width":...,"height":...,"bitsPerPixel":...,"compression":...,"bfOffBits":...,
//  "paletteEntries":...} (no line end).
std::string describeMapJson(const MapImage& map);

}  // namespace korvane::display
