#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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
};

struct GtfsStop {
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
    std::vector<GtfsStop> stops;
    std::string publisher;  // feed_info.txt's feed_publisher_name, empty without one
    std::string agency;     // agency.txt's agency_name(s), joined by ", "
};

// The feed's files by name ("routes.txt" ...), each the file's whole contents.
using FeedFiles = std::map<std::string, std::string>;

// Reads the GTFS tables of a zip archive (through libzip; the tables may sit in one folder inside
// it) or of a folder. Empty error on success; otherwise one line naming the file.
std::string readFeedFiles(const std::filesystem::path& feed, FeedFiles& files);

struct FeedParse {
    GtfsFeed feed;
    std::string error;  // "trips.txt:12: ..." naming the file and line; empty on success
};

// Parses the tables. routes.txt and trips.txt are required; shapes.txt, stops.txt,
// stop_times.txt, agency.txt and feed_info.txt are read when present.
FeedParse parseGtfsFeed(const FeedFiles& files);
