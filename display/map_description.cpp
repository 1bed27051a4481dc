#include "display/map_description.h"

namespace korvane::display {

// Six integers in a fixed member order: written directly, since Qt's JSON writer would sort the
// members by name.
std::string describeMapJson(const MapImage& map) {
    return "{\"width\":" + std::to_string(map.width) + ",\"height\":" + std::to_string(map.height) +
           ",\"bitsPerPixel\":" + std::to_string(map.bitsPerPixel) +
           ",\"compression\":" + std::to_string(map.compression) +
           ",\"bfOffBits\":" + std::to_string(map.bfOffBits) +
           ",\"paletteEntries\":" + std::to_string(map.palette.size()) + "}";
}

}  // namespace korvane::display
