#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/result.h"

namespace korvane::places {

// The city's named places, from places.csv beside its map: the GTFS import writes one row per
// named stop (kind "stop"), the demo generator one per label printed on its map (kind "label").
// The window finds a place by its name and names the stops near a trip; korvane-cli lists them.
inline constexpr const char* kPlacesFile = "places.csv";
// Far above a real city's list (Accra's feed has about 2,600 stops), so that a hostile file is
// refused after a bounded read.
inline constexpr uint64_t kMaxPlacesFileBytes = uint64_t{64} << 20;

struct Place {
    std::string name;  // UTF-8, as the file has it
    int32_t x = 0;     // map pixels from the top-left corner
    int32_t y = 0;
    std::string kind;  // "stop", "label", or whatever else the file says
};

struct PlaceTable {
    std::vector<Place> places;  // in the order of the file
    // Rows that were left out: no name, coordinates that are not whole numbers of 32 bits.
    int64_t skippedRows = 0;
};

// The table from the text of a places.csv (UTF-8 CSV with the header name,x,y,kind in any order;
// kind may be missing). A file without the columns name, x and y, or whose CSV is damaged, is a
// failure naming fileName; rows that cannot be used are skipped and counted.
files::Result<PlaceTable> parsePlaces(std::string_view text, const std::string& fileName);

// The table from the file; a missing, unreadable or oversized file is a failure with its reason.
files::Result<PlaceTable> readPlaces(const std::filesystem::path& file);

// The place nearest (x, y) within maxDistance map pixels (inclusive), or null; among equally
// near places the first in the file.
const Place* nearestPlace(const PlaceTable& table, double x, double y, double maxDistance);

}  // namespace korvane::places
