#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/result.h"
#include "import/gtfs_feed.h"
#include "import/line_simplify.h"

namespace korvane::gtfs {

// Turns a GTFS feed into the files Korvane reads: the route database Bus.tx2 and the map ff1.dat,
// with the map's world file ff1.wld, its reference system ff1.prj, routes-mapping.csv, the named
// stops in places.csv, the city's name and opening view in city.ini, and skipped.csv.
//
// Each route and direction becomes one record: the line most of its trips travel (a trip travels
// its shape or, without one, the line through its stops), cut to the stretch between where those
// trips first and last call and turned to run the way they call, projected, simplified to at
// most 30 points and rounded to whole pixels. Both directions of a route share its number in two
// consecutive records, direction 0 first.
//
// What cannot be used (a route without trips or geometry, a line that shrinks to one pixel or
// leaves a given map, routes beyond the database's 400 numbers or 800 records) is left out with
// its reason and the rest imported; stops and shape points far from the network are left out
// too. The import fails only when nothing at all can be imported.

inline constexpr double kDefaultMetresPerPixel = 15;  // 40 px of walking are 600 m
inline constexpr int kDrawnMapMargin = 60;            // pixels left and right of the network
inline constexpr int kDrawnMapTopMargin = 90;         // above it: the title and north arrow
inline constexpr int kDrawnMapBottomMargin = 80;      // below it: the scale bar and the credit
inline constexpr int kDrawnMapMinWidth = 640;         // room for the legend side by side
inline constexpr int kDrawnMapMinHeight = 480;
inline constexpr int kDrawnMapMaxSide = 16384;    // pixels, within what the map reader takes
inline constexpr double kRingClosureMetres = 30;  // a line ending this near its start is a ring
// A point farther than this from the median of the network's stops (or exactly at 0, 0, where
// a missing coordinate often lands) is a stray, not part of the city.
inline constexpr double kOutlierMetres = 50000;
// The drawn map's scale may lie between these, in metres per pixel.
inline constexpr double kMinMetresPerPixel = 0.001;
inline constexpr double kMaxMetresPerPixel = 10000;

struct GtfsImportOptions {
    std::filesystem::path feed;  // a zip archive or a folder
    // A map of the user's own, georeferenced: all three or none.
    std::optional<std::filesystem::path> mapFile;
    std::optional<std::filesystem::path> worldFile;
    std::string crs;                       // EPSG:32630, a PROJ string, WKT, or a .prj file
    std::optional<double> metresPerPixel;  // the drawn map's scale; a default when not given
    std::vector<std::string> routeIds;     // only these routes; all when empty
    std::string attribution;               // shown on the drawn map, e.g. "© OpenStreetMap"
    std::string fontFolder = KORVANE_MAP_FONT_DIR_DEFAULT;  // DejaVu Sans, for the drawn map
};

// One record of the route database and where it came from.
struct ImportedRecord {
    int number = 0;
    int kind = 0;
    int direction = 0;       // direction_id
    int route = 0;           // index into the feed's routes
    bool reversed = false;   // the shape ran against the trips' stops and was turned round
    bool fromStops = false;  // no shape: the line joins the stops
    std::vector<WholePixel> points;
    std::vector<PixelPoint> line;  // the projected line before simplification, in record order
    double deviationPixels = 0;
    double deviationMetres = 0;
};

// A route left out of the database, and why.
struct SkippedRoute {
    int route = 0;  // index into the feed's routes
    std::string reason;
    bool wholeRoute = true;  // false: one direction left out, the other imported
};

struct GtfsImportSummary {
    int routes = 0;  // imported
    int skippedRoutes = 0;
    int routesOverLimits = 0;  // of those skipped, left out for the database's limits
    int records = 0;
    int numbersFromNames = 0;  // route_short_name kept as the number
    int numbersAssigned = 0;   // given from the free numbers
    int mapWidth = 0;
    int mapHeight = 0;
    bool mapDrawn = false;
    double metresPerPixel = 0;  // of the drawn map; of the given map near its centre
    std::string projection;     // the reference system's name
    int reversedRecords = 0;
    int worstRecord = -1;  // index of the record with the largest deviation
};

struct GtfsImport {
    files::Status status;                      // a failure's reason is one or more lines
    std::map<std::string, std::string> files;  // output file name: its bytes
    std::vector<ImportedRecord> records;       // in Bus.tx2 order
    std::vector<SkippedRoute> skipped;         // in routes.txt order
    std::vector<std::string> warnings;         // stray stops and shape points left out
    GtfsFeed feed;
    GtfsImportSummary summary;
    bool ok() const { return status.ok(); }
};

// stage names what is being done ("reading the feed", "records", "drawing the map"), and may
// say after a colon how far it has come ("reading the feed: shapes.txt, 3 of 40 MB"); done and
// total count its steps (total 0: no count).
using ImportProgress = std::function<void(std::string_view stage, int done, int total)>;

// Reads and converts the feed; nothing is written. On any fault status names it (the file and
// line of bad input, the routes concerned) and files is empty; what was left out before it,
// skipped and warnings still say.
GtfsImport buildGtfsImport(const GtfsImportOptions& options, const ImportProgress& progress);

// Writes every file into the folder (created when missing) so that either all of them are
// replaced or none; a failure says which file and why.
files::Status writeImportFiles(const std::filesystem::path& folder,
                               const std::map<std::string, std::string>& files);

// A route as a message names it: its id and, when it differs, its short name in brackets, with
// control characters escaped.
std::string routeLabel(const GtfsRoute& route);

// Natural order of names: runs of digits compare as numbers ("9" before "10"), the rest bytewise.
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace korvane::gtfs
