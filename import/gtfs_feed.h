#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/result.h"

namespace korvane::gtfs {

// A point on the earth in WGS 84 degrees, as GTFS gives it.
struct GeoPoint {
    double lon = 0;  // degrees east, -180 to 180
    double lat = 0;  // degrees north, -90 to 90
};

struct GtfsRoute {
    std::string id;  // route_id
    std::string shortName;
    std::string longName;
};

struct GtfsTrip {
    int route = -1;          // index into GtfsFeed::routes
    int direction = 0;       // direction_id, 0 or 1 (0 when the feed leaves it out)
    int shape = -1;          // index into GtfsFeed::shapes, -1 without a (known) shape
    std::vector<int> stops;  // indices into GtfsFeed::stops, in stop_sequence order
    // shape_dist_traveled of each call, in the units of the shape's own; NaN where the feed
    // leaves it out. Empty when stop_times.txt has no such column.
    std::vector<double> stopDistances;
};

struct GtfsStop {
    std::string id;  // stop_id
    std::string name;
    GeoPoint at;
    bool located = false;  // false for a stop without coordinates (an entrance or a node)
};

// What the import needs of a feed: routes, their trips, shapes and stops.
struct GtfsFeed {
    std::vector<GtfsRoute> routes;  // in routes.txt order
    std::vector<GtfsTrip> trips;    // in trips.txt order; trips of unknown routes are dropped
    std::vector<std::string> shapeIds;
    std::vector<std::vector<GeoPoint>> shapes;  // each in shape_pt_sequence order
    // shape_dist_traveled of each point of each shape, in shapes' order; NaN where the feed leaves
    // it out. An empty list for a shape means the column is absent.
    std::vector<std::vector<double>> shapeDistances;
    std::vector<GtfsStop> stops;
    std::string publisher;  // feed_info.txt's feed_publisher_name, empty without one
    std::string agency;     // agency.txt's agency_name(s), joined by ", "
};

// What reading a feed may take at most. The budget counts the uncompressed bytes actually read
// from all the tables together (never what an archive's directory claims).
struct FeedLimits {
    uint64_t maxBytes = uint64_t{2} << 30;
};

// Called now and then while a table is read: its name, the bytes read of it so far, and its size
// when known (0 otherwise).
using FeedProgress =
    std::function<void(std::string_view table, uint64_t bytesRead, uint64_t bytesTotal)>;

// Reads and parses the feed at the path (a zip archive, whose tables may sit in one folder inside
// it, or a folder) within the limits. routes.txt and trips.txt are required; shapes.txt,
// stops.txt, stop_times.txt, agency.txt and feed_info.txt are read when present. The tables are
// read one at a time and each a chunk at a time: what it takes in memory
// is the parsed feed, not the tables' text. A table in the way of being read (a damaged archive
// entry, a FIFO or device in a folder) is an error naming it, never a table left out. A failure
// names the file and line of the bad input ("trips.txt:12: ...").
files::Result<GtfsFeed> loadGtfsFeed(const std::filesystem::path& feed,
                                     const FeedLimits& limits = {},
                                     const FeedProgress& progress = {});

}  // namespace korvane::gtfs
