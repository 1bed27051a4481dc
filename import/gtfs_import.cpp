#include "import/gtfs_import.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "display/map_image.h"
#include "files/atomic_file.h"
#include "files/regular_file.h"
#include "import/city_map.h"
#include "import/csv_reader.h"
#include "import/geo_projection.h"
#include "import/shown_text.h"
#include "routes/route_table.h"
#include "routes/route_writer.h"

namespace korvane::gtfs {

using display::loadMapImage;
using display::MapImage;
using display::MapLoadResult;
using files::atomicReplaceFiles;
using files::failure;
using files::Failure;
using files::FileRead;
using files::readRegularFile;
using files::Result;
using files::Status;
using routes::encodeRouteDatabase;
using routes::kMaxRouteNumber;
using routes::kMaxRoutePoints;
using routes::kMaxRoutes;
using routes::RouteRecord;

namespace {

constexpr size_t kMaxWarnings = 20;         // stray points named one by one; the rest counted
constexpr double kEarthMetres = 6371008.8;  // the mean radius, for the coarse stray test
constexpr double kStretchSlackMetres = 50;  // a shape's end this near the terminus stays
constexpr int kViewCellPixels = 256;        // the busiest part: 3 x 3 of these, about a view
constexpr size_t kMaxFittedStops = 64;      // of a stop pattern, placed on its shape
// The given map, its world file and a .prj file are read whole, up to this: as large as any map
// the program shows.
constexpr uint64_t kMaxGivenFileBytes = uint64_t{1} << 30;

// The geometry chosen for one route and direction, before projection.
struct DirectionLine {
    int route = 0;
    int direction = 0;
    std::vector<GeoPoint> line;
    int shape = -1;                     // the shape it follows; -1 for a line through the stops
    std::vector<int> stops;             // the stops the most common of its trips' patterns calls at
    std::vector<double> stopDistances;  // their shape_dist_traveled, when the feed gives it
    bool fromStops = false;
    bool sharedShape = false;  // the route's other direction follows the same shape
};

// A name for a file the program reads line by line: control characters (line breaks
// included) become spaces and blanks around it go.
std::string oneLine(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
    const size_t first = out.find_first_not_of(' ');
    const size_t last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The value of a short name that is a whole number from 1 to 400, else 0.
int numberOf(std::string_view shortName) {
    if (shortName.empty() || shortName.size() > 3 ||
        !std::all_of(shortName.begin(), shortName.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    const int value = std::stoi(std::string(shortName));
    return value >= 1 && value <= kMaxRouteNumber ? value : 0;
}

// The index of the most frequent of the keys (its first occurrence; the first seen wins among
// equally frequent ones), or -1 for none.
template <typename Key>
int mostCommon(const std::vector<Key>& keys) {
    std::map<Key, std::pair<size_t, size_t>> counts;  // key: how often, first index
    for (size_t i = 0; i < keys.size(); ++i) {
        ++counts.try_emplace(keys[i], 0, i).first->second.first;
    }
    size_t bestCount = 0;
    size_t best = 0;
    for (const auto& [key, seen] : counts) {
        if (seen.first > bestCount || (seen.first == bestCount && seen.second < best)) {
            bestCount = seen.first;
            best = seen.second;
        }
    }
    return bestCount == 0 ? -1 : static_cast<int>(best);
}

std::vector<GeoPoint> locatedStops(const GtfsFeed& feed, const std::vector<int>& stops) {
    std::vector<GeoPoint> line;
    for (const int stop : stops) {
        const GtfsStop& s = feed.stops[static_cast<size_t>(stop)];
        if (s.located) {
            line.push_back(s.at);
        }
    }
    return line;
}

// For each selected route and direction, the line most of its trips travel. A route that gets
// no line at all is named in skipped with the reason.
std::vector<DirectionLine> chooseLines(const GtfsFeed& feed, const std::vector<int>& routes,
                                       std::vector<SkippedRoute>& skipped) {
    std::vector<std::vector<std::vector<int>>> tripsOf(feed.routes.size(),
                                                       std::vector<std::vector<int>>(2));
    for (size_t t = 0; t < feed.trips.size(); ++t) {
        const GtfsTrip& trip = feed.trips[t];
        tripsOf[static_cast<size_t>(trip.route)][static_cast<size_t>(trip.direction)].push_back(
            static_cast<int>(t));
    }
    std::vector<DirectionLine> lines;
    for (const int route : routes) {
        const auto& both = tripsOf[static_cast<size_t>(route)];
        if (both[0].empty() && both[1].empty()) {
            skipped.push_back({route, "no trips", true});
            continue;
        }
        const size_t before = lines.size();
        for (int direction = 0; direction < 2; ++direction) {
            const std::vector<int>& trips = both[static_cast<size_t>(direction)];
            if (trips.empty()) {
                continue;
            }
            DirectionLine line;
            line.route = route;
            line.direction = direction;
            // Each trip travels its shape or, without one, the line through its stops; the line
            // most trips travel wins.
            std::vector<std::pair<int, std::vector<int>>> travelled;  // shape, or -1 and stops
            for (const int t : trips) {
                const GtfsTrip& trip = feed.trips[static_cast<size_t>(t)];
                if (trip.shape >= 0 && feed.shapes[static_cast<size_t>(trip.shape)].size() >= 2) {
                    travelled.push_back({trip.shape, {}});
                } else if (locatedStops(feed, trip.stops).size() >= 2) {
                    travelled.push_back({-1, trip.stops});
                }
            }
            const int chosen = mostCommon(travelled);
            if (chosen >= 0 && travelled[static_cast<size_t>(chosen)].first >= 0) {
                line.shape = travelled[static_cast<size_t>(chosen)].first;
                line.line = feed.shapes[static_cast<size_t>(line.shape)];
                std::vector<std::vector<int>> patterns;
                std::vector<int> patternTrips;
                for (const int t : trips) {
                    const GtfsTrip& trip = feed.trips[static_cast<size_t>(t)];
                    if (trip.shape == line.shape && !trip.stops.empty()) {
                        patterns.push_back(trip.stops);
                        patternTrips.push_back(t);
                    }
                }
                if (const int pattern = mostCommon(patterns); pattern >= 0) {
                    const GtfsTrip& trip =
                        feed.trips[static_cast<size_t>(patternTrips[static_cast<size_t>(pattern)])];
                    line.stops = trip.stops;
                    line.stopDistances = trip.stopDistances;
                }
            } else if (chosen >= 0) {
                line.line = locatedStops(feed, travelled[static_cast<size_t>(chosen)].second);
                line.fromStops = true;
            }
            if (!line.line.empty()) {
                lines.push_back(std::move(line));
            }
        }
        if (lines.size() == before) {
            skipped.push_back(
                {route, "no geometry (no shape and fewer than two stops with a position)", true});
        } else if (lines.size() == before + 2 && lines[before].shape >= 0 &&
                   lines[before].shape == lines[before + 1].shape) {
            lines[before].sharedShape = true;
            lines[before + 1].sharedShape = true;
        }
    }
    return lines;
}

double radians(double degrees) {
    return degrees * (3.14159265358979323846 / 180);
}

// Longitude wrapped into -180 (inclusive) to 180 (exclusive).
double wrappedLongitude(double lon) {
    double wrapped = std::fmod(lon + 180, 360);
    if (wrapped < 0) {
        wrapped += 360;
    }
    return wrapped - 180;
}

// The mean of longitudes as directions on a circle, so that a network across the 180th meridian
// is centred on it and not on the far side of the earth.
double circularMeanLongitude(const std::vector<GeoPoint>& points) {
    double sumSin = 0;
    double sumCos = 0;
    for (const GeoPoint& p : points) {
        sumSin += std::sin(radians(p.lon));
        sumCos += std::cos(radians(p.lon));
    }
    if (sumSin == 0 && sumCos == 0) {
        return 0;
    }
    return std::atan2(sumSin, sumCos) * (180 / 3.14159265358979323846);
}

// Great-circle distance on a sphere: enough to tell a stray point tens of kilometres out.
double roughMetres(GeoPoint a, GeoPoint b) {
    const double dLat = radians(b.lat - a.lat);
    const double dLon = radians(wrappedLongitude(b.lon - a.lon));
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(radians(a.lat)) * std::cos(radians(b.lat)) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    return 2 * kEarthMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

double median(std::vector<double> values) {
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    return values[middle];
}

// The median of the points: latitude and longitude each, the longitudes taken around their
// circular mean.
GeoPoint medianPoint(const std::vector<GeoPoint>& points) {
    const double centre = circularMeanLongitude(points);
    std::vector<double> lats;
    std::vector<double> lons;
    for (const GeoPoint& p : points) {
        lats.push_back(p.lat);
        lons.push_back(wrappedLongitude(p.lon - centre));
    }
    return {wrappedLongitude(median(lons) + centre), median(lats)};
}

std::string degrees(GeoPoint p) {
    return fixed(p.lat, 6) + ", " + fixed(p.lon, 6);
}

// Leaves out the stops and shape points of the selected routes that lie far from the rest of
// the network (or at 0, 0): one stray would otherwise stretch the map over the ocean and shrink
// the city to a few pixels. A stray stop becomes a stop without a position; a stray shape point
// is dropped from its shape.
void leaveOutStrays(GtfsFeed& feed, const std::vector<int>& routes,
                    std::vector<std::string>& warnings) {
    std::vector<bool> selected(feed.routes.size(), false);
    for (const int r : routes) {
        selected[static_cast<size_t>(r)] = true;
    }
    std::vector<bool> usedStop(feed.stops.size(), false);
    std::vector<bool> usedShape(feed.shapes.size(), false);
    for (const GtfsTrip& trip : feed.trips) {
        if (!selected[static_cast<size_t>(trip.route)]) {
            continue;
        }
        for (const int stop : trip.stops) {
            usedStop[static_cast<size_t>(stop)] = true;
        }
        if (trip.shape >= 0) {
            usedShape[static_cast<size_t>(trip.shape)] = true;
        }
    }
    auto atZero = [](GeoPoint p) { return p.lat == 0 && p.lon == 0; };
    std::vector<GeoPoint> reference;
    for (size_t s = 0; s < feed.stops.size(); ++s) {
        if (usedStop[s] && feed.stops[s].located && !atZero(feed.stops[s].at)) {
            reference.push_back(feed.stops[s].at);
        }
    }
    if (reference.empty()) {  // a feed of shapes alone
        for (size_t k = 0; k < feed.shapes.size(); ++k) {
            if (usedShape[k]) {
                for (const GeoPoint& p : feed.shapes[k]) {
                    if (!atZero(p)) {
                        reference.push_back(p);
                    }
                }
            }
        }
    }
    const std::optional<GeoPoint> centre =
        reference.empty() ? std::nullopt : std::optional(medianPoint(reference));
    auto stray = [&](GeoPoint p) {
        return atZero(p) || (centre && roughMetres(*centre, p) > kOutlierMetres);
    };
    size_t strays = 0;
    auto warn = [&](std::string text) {
        if (++strays <= kMaxWarnings) {
            warnings.push_back(std::move(text));
        }
    };
    const std::string far =
        "more than " + fixed(kOutlierMetres / 1000, 0) + " km from the middle of the network";
    for (size_t s = 0; s < feed.stops.size(); ++s) {
        GtfsStop& stop = feed.stops[s];
        if (usedStop[s] && stop.located && stray(stop.at)) {
            warn("stop " + escapedText(stop.id) +
                 (stop.name.empty() ? "" : " (" + escapedText(stop.name) + ")") + " at " +
                 degrees(stop.at) + " is " + (atZero(stop.at) ? "at 0, 0" : far) + "; left out");
            stop.located = false;
        }
    }
    for (size_t k = 0; k < feed.shapes.size(); ++k) {
        if (!usedShape[k]) {
            continue;
        }
        std::vector<GeoPoint>& points = feed.shapes[k];
        std::vector<double>* distances =
            k < feed.shapeDistances.size() && feed.shapeDistances[k].size() == points.size()
                ? &feed.shapeDistances[k]
                : nullptr;
        size_t kept = 0;
        size_t dropped = 0;
        GeoPoint first;
        for (size_t i = 0; i < points.size(); ++i) {
            if (stray(points[i])) {
                first = dropped++ == 0 ? points[i] : first;
                continue;
            }
            points[kept] = points[i];
            if (distances != nullptr) {
                (*distances)[kept] = (*distances)[i];
            }
            ++kept;
        }
        if (dropped > 0) {
            points.resize(kept);
            if (distances != nullptr) {
                distances->resize(kept);
            }
            warn("shape " + escapedText(feed.shapeIds[k]) + ": " + std::to_string(dropped) +
                 " point(s) " + (atZero(first) ? "at 0, 0" : far) + " (the first at " +
                 degrees(first) + "); left out");
        }
    }
    if (strays > kMaxWarnings) {
        warnings.push_back("and " + std::to_string(strays - kMaxWarnings) +
                           " more stray stops or shapes left out");
    }
}

// Distances along a line from its first point, pixels.
std::vector<double> cumulativeLengths(const std::vector<PixelPoint>& line) {
    std::vector<double> along(line.size(), 0);
    for (size_t i = 1; i < line.size(); ++i) {
        along[i] = along[i - 1] + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    }
    return along;
}

// Where a value lies among keys sorted upwards: between keys[i - 1] and keys[i], t of the way
// (0 to 1). Before the first key i is 0, past the last it is keys.size(): the line's ends.
struct KeySpan {
    size_t i = 0;
    double t = 0;
};

KeySpan spanOf(const std::vector<double>& keys, double value) {
    const size_t i =
        static_cast<size_t>(std::upper_bound(keys.begin(), keys.end(), value) - keys.begin());
    if (i == 0 || i == keys.size()) {
        return {i, 0};
    }
    const double width = keys[i] - keys[i - 1];
    return {i, width > 0 ? (value - keys[i - 1]) / width : 0};
}

PixelPoint pointAlong(const std::vector<PixelPoint>& line, const std::vector<double>& along,
                      double at) {
    const auto [i, t] = spanOf(along, at);
    if (i == 0) {
        return line.front();
    }
    if (i == line.size()) {
        return line.back();
    }
    return {line[i - 1].x + t * (line[i].x - line[i - 1].x),
            line[i - 1].y + t * (line[i].y - line[i - 1].y)};
}

// The part of the line from distance a to distance b along it (a <= b).
std::vector<PixelPoint> sliceLine(const std::vector<PixelPoint>& line,
                                  const std::vector<double>& along, double a, double b) {
    std::vector<PixelPoint> out{pointAlong(line, along, a)};
    for (size_t i = 0; i < line.size(); ++i) {
        if (along[i] > a && along[i] < b) {
            out.push_back(line[i]);
        }
    }
    out.push_back(pointAlong(line, along, b));
    return out;
}

// How well a line fits stops called in order, and where along it the first and the last stop
// lie: each stop is placed on the line at or after the one before it, so that the sum of the
// distances from the stops to their places is least (on equal sums, the earlier places). Each
// stop's candidate places are its nearest points on the line's segments; a running minimum over
// the segments makes it one pass per stop, O(stops x segments) in time and O(segments) in memory.
//
// Nearest points alone would put the stops of a line that goes out and comes back along the same
// street on whichever half happens to be nearer by a hair; in order, the stops of the way out
// land on the way out and those of the way back on the way back.
struct StopFit {
    double cost = 0;   // the sum of the distances, pixels
    double free = 0;   // the sum of each stop's distance to the nearest point of the line
    double first = 0;  // where the first stop lies, pixels along the line
    double last = 0;
};

StopFit fitStops(const std::vector<PixelPoint>& line, const std::vector<double>& along,
                 const std::vector<PixelPoint>& stops) {
    const size_t segments = line.size() - 1;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<double> cost(segments, 0);
    std::vector<double> firstAt(segments, 0);
    std::vector<double> tOf(segments, 0);
    std::vector<double> nextCost(segments);
    std::vector<double> nextFirst(segments);
    std::vector<double> nextT(segments);
    auto nearest = [&](size_t s, PixelPoint q, double& t) {
        const double dx = line[s + 1].x - line[s].x;
        const double dy = line[s + 1].y - line[s].y;
        const double length2 = dx * dx + dy * dy;
        t = length2 > 0
                ? std::clamp(((q.x - line[s].x) * dx + (q.y - line[s].y) * dy) / length2, 0.0, 1.0)
                : 0;
        const double ex = line[s].x + t * dx - q.x;
        const double ey = line[s].y + t * dy - q.y;
        return std::sqrt(ex * ex + ey * ey);  // no overflow to guard against at map sizes
    };
    auto position = [&](size_t s, double t) { return along[s] + t * (along[s + 1] - along[s]); };
    double free = kNone;
    for (size_t s = 0; s < segments; ++s) {
        cost[s] = nearest(s, stops[0], tOf[s]);
        firstAt[s] = position(s, tOf[s]);
        free = std::min(free, cost[s]);
    }
    double freeSum = free;
    for (size_t j = 1; j < stops.size(); ++j) {
        double best = kNone;  // the least cost of the stop before, on the segments before s
        double bestFirst = 0;
        free = kNone;
        for (size_t s = 0; s < segments; ++s) {
            double t = 0;
            const double distance = nearest(s, stops[j], t);
            free = std::min(free, distance);
            double before = best;
            double beforeFirst = bestFirst;
            if (tOf[s] <= t && cost[s] < before) {
                before = cost[s];
                beforeFirst = firstAt[s];
            }
            nextCost[s] = distance + before;
            nextFirst[s] = beforeFirst;
            nextT[s] = t;
            if (cost[s] < best) {
                best = cost[s];
                bestFirst = firstAt[s];
            }
        }
        freeSum += free;
        cost.swap(nextCost);
        firstAt.swap(nextFirst);
        tOf.swap(nextT);
    }
    StopFit fit{kNone, freeSum, 0, 0};
    for (size_t s = 0; s < segments; ++s) {
        if (cost[s] < fit.cost) {
            fit = {cost[s], freeSum, firstAt[s], position(s, tOf[s])};
        }
    }
    return fit;
}

// Where along the line (pixels) a shape distance lies, the shape's points having the distances
// given (non-decreasing, one for each point of the line).
double alongAtDistance(const std::vector<double>& shapeDistances, const std::vector<double>& along,
                       double distance) {
    const auto [i, t] = spanOf(shapeDistances, distance);
    if (i == 0) {
        return along.front();
    }
    if (i == shapeDistances.size()) {
        return along.back();
    }
    return along[i - 1] + t * (along[i] - along[i - 1]);
}

// Where the map's pixels are on the earth: a reference system and a world file.
struct MapFrame {
    std::unique_ptr<GeoProjection> projection;
    WorldFile world;
    int width = 0;
    int height = 0;

    bool toPixel(GeoPoint p, PixelPoint& out) const {
        double x = 0;
        double y = 0;
        if (!projection->forward(p, x, y)) {
            return false;
        }
        const auto pixel = world.pixelAt(x, y);
        if (!pixel) {
            return false;
        }
        out = {pixel->first, pixel->second};
        return std::isfinite(out.x) && std::isfinite(out.y);
    }

    double metresBetween(PixelPoint a, PixelPoint b) const {
        GeoPoint ga;
        GeoPoint gb;
        const auto [ax, ay] = world.coordinatesAt(a.x, a.y);
        const auto [bx, by] = world.coordinatesAt(b.x, b.y);
        if (!projection->inverse(ax, ay, ga) || !projection->inverse(bx, by, gb)) {
            return std::nan("");
        }
        return surfaceMetres(ga, gb);
    }
};

class Importer {
public:
    Importer(const GtfsImportOptions& options, const ImportProgress& progress)
        : m_options(options), m_progress(progress) {}

    GtfsImport run() {
        GtfsImport result;
        result.status = convert(result);
        if (!result.ok()) {
            result.files.clear();
        }
        return result;
    }

private:
    void report(std::string_view stage, int done, int total) const {
        if (m_progress) {
            m_progress(stage, done, total);
        }
    }

    // The stages of the import, in order. Each fails with the reason the import fails with; what
    // a stage leaves out (routes, directions, stray points) it notes in result as it goes, so
    // that a failing import still tells what was left out before it failed.
    Status convert(GtfsImport& result) {
        if (Status read = readFeed(result); !read) {
            return read;
        }
        const Result<std::vector<int>> routes = selectRoutes(result.feed);
        if (!routes) {
            return routes.failure();
        }
        if (Status scale = checkScale(); !scale) {
            return scale;
        }
        const Result<std::vector<DirectionLine>> lines = chooseDirectionLines(result, *routes);
        if (!lines) {
            return lines.failure();
        }
        if (Status framed = frame(result.feed, *lines); !framed) {
            return framed;
        }
        std::vector<ImportedRecord> records = buildRecords(result, *lines);
        const Result<std::vector<int>> kept = numberRecords(result, std::move(records));
        if (!kept) {
            return kept.failure();
        }
        summarise(result, *kept);
        return writeFiles(result, *kept);
    }

    // The feed into result.feed, its reading shown as it goes.
    Status readFeed(GtfsImport& result) {
        constexpr uint64_t kMegabyte = 1 << 20;
        Result<GtfsFeed> feed = loadGtfsFeed(
            m_options.feed, {}, [&](std::string_view table, uint64_t read, uint64_t total) {
                std::string stage = "reading the feed: " + std::string(table);
                if (total >= kMegabyte) {
                    stage += ", " + std::to_string(read / kMegabyte) + " of " +
                             std::to_string(total / kMegabyte) + " MB";
                } else if (read >= kMegabyte) {
                    stage += ", " + std::to_string(read / kMegabyte) + " MB";
                }
                report(stage, 0, 0);
            });
        if (!feed) {
            return feed.failure();
        }
        result.feed = std::move(feed).value();
        return {};
    }

    // The routes asked for (all when none are named), by index in routes.txt order.
    Result<std::vector<int>> selectRoutes(const GtfsFeed& feed) const {
        std::vector<int> routes;
        if (m_options.routeIds.empty()) {
            if (feed.routes.empty()) {
                return failure("routes.txt lists no route");
            }
            for (size_t r = 0; r < feed.routes.size(); ++r) {
                routes.push_back(static_cast<int>(r));
            }
            return routes;
        }
        std::unordered_map<std::string, int> index;
        for (size_t r = 0; r < feed.routes.size(); ++r) {
            index.emplace(feed.routes[r].id, static_cast<int>(r));
        }
        std::string unknown;
        std::set<int> seen;
        for (const std::string& id : m_options.routeIds) {
            const auto it = index.find(id);
            if (it == index.end()) {
                unknown += (unknown.empty() ? "" : ", ") + escapedText(id);
            } else if (seen.insert(it->second).second) {
                routes.push_back(it->second);
            }
        }
        if (!unknown.empty()) {
            return failure("--routes: routes.txt has no route_id " + unknown);
        }
        std::sort(routes.begin(), routes.end());
        return routes;
    }

    // The drawn map's scale, when one is asked for, within what a map can be drawn at.
    Status checkScale() const {
        if (m_options.metresPerPixel && !(*m_options.metresPerPixel >= kMinMetresPerPixel &&
                                          *m_options.metresPerPixel <= kMaxMetresPerPixel)) {
            return failure("--metres-per-pixel must lie between " + fixed(kMinMetresPerPixel, 3) +
                           " and " + fixed(kMaxMetresPerPixel, 0));
        }
        return {};
    }

    // For each selected route and direction the line most of its trips travel, once the stray
    // stops and shape points are left out. Fails when no route has any line.
    static Result<std::vector<DirectionLine>> chooseDirectionLines(GtfsImport& result,
                                                                   const std::vector<int>& routes) {
        leaveOutStrays(result.feed, routes, result.warnings);
        std::vector<DirectionLine> lines = chooseLines(result.feed, routes, result.skipped);
        if (lines.empty()) {
            return nothingLeft(result);
        }
        return lines;
    }

    // Where the map's pixels lie on the earth: the given map's frame, or the drawn map's around
    // the routes that have a line.
    Status frame(const GtfsFeed& feed, const std::vector<DirectionLine>& lines) {
        std::vector<int> drawnRoutes;
        for (const DirectionLine& line : lines) {
            if (drawnRoutes.empty() || drawnRoutes.back() != line.route) {
                drawnRoutes.push_back(line.route);
            }
        }
        if (Status framed =
                m_options.mapFile ? makeGivenFrame() : makeDrawnFrame(feed, drawnRoutes);
            !framed) {
            return framed;
        }
        if (!(m_scale > 0)) {
            m_scale = kDefaultMetresPerPixel;  // a given map whose centre cannot be measured
        }
        return {};
    }

    // A file the user names (the map, its world file, a .prj file), whole, or the failure naming
    // it and saying why it cannot be read.
    static Result<std::string> readGivenFile(const std::filesystem::path& file) {
        FileRead read = readRegularFile(file, kMaxGivenFileBytes);
        if (!read.ok()) {
            return failure(escapedText(file.string()) + ": cannot read the file (" + read.reason +
                           ")");
        }
        return std::move(read.data);
    }

    Status makeGivenFrame() {
        Result<std::string> bytes = readGivenFile(*m_options.mapFile);
        if (!bytes) {
            return bytes.failure();
        }
        MapImage map;
        const MapLoadResult loaded = loadMapImage(
            map, std::span(reinterpret_cast<const std::byte*>(bytes->data()), bytes->size()));
        if (!loaded.ok) {
            return failure(escapedText(m_options.mapFile->string()) + ": " + loaded.reason);
        }
        Result<std::string> worldText = readGivenFile(*m_options.worldFile);
        if (!worldText) {
            return worldText.failure();
        }
        const Result<WorldFile> world = parseWorldFile(*worldText, m_options.worldFile->string());
        if (!world) {
            return failure(escapedText(world.reason()));
        }
        std::string crs = m_options.crs;
        std::error_code fileError;
        if (std::filesystem::is_regular_file(crs, fileError)) {
            Result<std::string> text = readGivenFile(crs);
            if (!text) {
                return text.failure();
            }
            crs = std::move(text).value();
        }
        Result<std::unique_ptr<GeoProjection>> projection = GeoProjection::create(crs);
        if (!projection) {
            return failure("--crs: " + escapedText(projection.reason()));
        }
        m_frame.projection = std::move(projection).value();
        m_frame.world = *world;
        m_frame.width = map.width;
        m_frame.height = map.height;
        m_mapBytes = std::move(bytes).value();
        m_worldText = std::move(worldText).value();
        m_scale = m_frame.metresBetween({m_frame.width / 2.0, m_frame.height / 2.0},
                                        {m_frame.width / 2.0 + 1, m_frame.height / 2.0});
        return {};
    }

    // The drawn map: a local projection centred on everything that will be drawn, at the scale
    // asked for or the default one.
    Status makeDrawnFrame(const GtfsFeed& feed, const std::vector<int>& routes) {
        // Every line is a shape or runs through stops, so the shapes and stops are all there is.
        std::vector<GeoPoint> everything;
        for (const int shape : shapesOf(feed, routes)) {
            const auto& points = feed.shapes[static_cast<size_t>(shape)];
            everything.insert(everything.end(), points.begin(), points.end());
        }
        for (const int stop : stopsOf(feed, routes)) {
            everything.push_back(feed.stops[static_cast<size_t>(stop)].at);
        }
        double south = 90;
        double north = -90;
        for (const GeoPoint& p : everything) {
            south = std::min(south, p.lat);
            north = std::max(north, p.lat);
        }
        Result<std::unique_ptr<GeoProjection>> projection = GeoProjection::create(
            localProjectionDefinition({circularMeanLongitude(everything), (south + north) / 2}));
        if (!projection) {
            return projection.failure();
        }
        m_frame.projection = std::move(projection).value();
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (const GeoPoint& p : everything) {
            double x = 0;
            double y = 0;
            if (m_frame.projection->forward(p, x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
        if (minX > maxX) {
            return failure("the reference system cannot take any point of the network");
        }
        const double scale = m_options.metresPerPixel.value_or(kDefaultMetresPerPixel);
        // In doubles: a fine scale over a wide network must not overflow an integer.
        const double networkWidth = std::ceil((maxX - minX) / scale) + 1;
        const double networkHeight = std::ceil((maxY - minY) / scale) + 1;
        const double width = networkWidth + 2 * kDrawnMapMargin;
        const double height = networkHeight + kDrawnMapTopMargin + kDrawnMapBottomMargin;
        if (width > kDrawnMapMaxSide || height > kDrawnMapMaxSide) {
            constexpr int kMargins =
                std::max(2 * kDrawnMapMargin, kDrawnMapTopMargin + kDrawnMapBottomMargin);
            const double span = std::max(maxX - minX, maxY - minY);
            const double smallest = span / static_cast<double>(kDrawnMapMaxSide - kMargins - 2);
            return failure("the network is " + fixed((maxX - minX) / 1000, 1) + " x " +
                           fixed((maxY - minY) / 1000, 1) + " km: at " + fixed(scale, 2) +
                           " m per pixel its map would be larger than the " +
                           std::to_string(kDrawnMapMaxSide) +
                           " pixels a side the map reader takes; give --metres-per-pixel " +
                           fixed(std::ceil(smallest * 100) / 100, 2) +
                           " or more, or choose the routes with --routes");
        }
        m_frame.width = std::max(kDrawnMapMinWidth, static_cast<int>(width));
        m_frame.height = std::max(kDrawnMapMinHeight, static_cast<int>(height));
        const int left = (m_frame.width - static_cast<int>(networkWidth)) / 2;
        const int top = kDrawnMapTopMargin + (m_frame.height - static_cast<int>(networkHeight) -
                                              kDrawnMapTopMargin - kDrawnMapBottomMargin) /
                                                 2;
        // Pixel centres: (0, 0) lies left and top of the network's western- and northernmost
        // points by the margins.
        m_frame.world = {scale, 0, 0, -scale, minX - left * scale, maxY + top * scale};
        m_scale = scale;
        return {};
    }

    static std::vector<int> shapesOf(const GtfsFeed& feed, const std::vector<int>& routes) {
        std::vector<bool> chosen(feed.routes.size(), false);
        for (const int r : routes) {
            chosen[static_cast<size_t>(r)] = true;
        }
        std::set<int> shapes;
        for (const GtfsTrip& trip : feed.trips) {
            if (trip.shape >= 0 && chosen[static_cast<size_t>(trip.route)]) {
                shapes.insert(trip.shape);
            }
        }
        return {shapes.begin(), shapes.end()};
    }

    static std::vector<int> stopsOf(const GtfsFeed& feed, const std::vector<int>& routes) {
        std::vector<bool> chosen(feed.routes.size(), false);
        for (const int r : routes) {
            chosen[static_cast<size_t>(r)] = true;
        }
        std::set<int> stops;
        for (const GtfsTrip& trip : feed.trips) {
            if (chosen[static_cast<size_t>(trip.route)]) {
                for (const int stop : trip.stops) {
                    if (feed.stops[static_cast<size_t>(stop)].located) {
                        stops.insert(stop);
                    }
                }
            }
        }
        return {stops.begin(), stops.end()};
    }

    // Every point projected, in order (none dropped, so that a point's index stays its shape
    // point's); false when one cannot be.
    bool projectAll(const std::vector<GeoPoint>& line, std::vector<PixelPoint>& out) const {
        out.clear();
        out.reserve(line.size());
        for (const GeoPoint& p : line) {
            PixelPoint pixel;
            if (!m_frame.toPixel(p, pixel)) {
                return false;
            }
            out.push_back(pixel);
        }
        return true;
    }

    static std::vector<PixelPoint> withoutRepeats(const std::vector<PixelPoint>& line) {
        std::vector<PixelPoint> out;
        out.reserve(line.size());
        for (const PixelPoint& p : line) {
            if (out.empty() || out.back().x != p.x || out.back().y != p.y) {
                out.push_back(p);
            }
        }
        return out;
    }

    // A shape's points in pixels, every one (null when one cannot be projected). Each shape is
    // projected once, for its records and for the drawn map alike: on a feed of long shapes the
    // projection is most of the import's time.
    const std::vector<PixelPoint>* shapePixels(const GtfsFeed& feed, int shape) {
        if (m_shapePixels.empty()) {
            m_shapePixels.resize(feed.shapes.size());
        }
        std::optional<std::vector<PixelPoint>>& cached = m_shapePixels[static_cast<size_t>(shape)];
        if (!cached) {
            cached.emplace();
            if (!projectAll(feed.shapes[static_cast<size_t>(shape)], *cached)) {
                cached->clear();
            }
        }
        return cached->empty() && !feed.shapes[static_cast<size_t>(shape)].empty() ? nullptr
                                                                                   : &*cached;
    }

    // The stretch of the direction's line its trips ride, turned to run their way: from where
    // they first call to where they last call, placed by shape_dist_traveled when the feed gives
    // it for those stops and every shape point, else by fitting the stops onto the line in order.
    // An end less than the slack beyond the terminus stays where the shape puts it, so a shape
    // that serves one direction end to end is unchanged; a ring that only its own direction
    // follows stays whole.
    std::vector<PixelPoint> stretchOf(const GtfsFeed& feed, const DirectionLine& line,
                                      std::vector<PixelPoint> full, bool& reversed) const {
        reversed = false;
        if (line.fromStops || full.size() < 2) {
            return withoutRepeats(full);
        }
        std::vector<PixelPoint> stops;
        std::vector<double> distances;
        for (size_t k = 0; k < line.stops.size(); ++k) {
            const GtfsStop& s = feed.stops[static_cast<size_t>(line.stops[k])];
            PixelPoint at;
            if (s.located && m_frame.toPixel(s.at, at)) {
                stops.push_back(at);
                distances.push_back(k < line.stopDistances.size()
                                        ? line.stopDistances[k]
                                        : std::numeric_limits<double>::quiet_NaN());
            }
        }
        if (stops.size() < 2) {
            return withoutRepeats(full);
        }
        if (stops.size() > kMaxFittedStops) {
            // The fit costs stops x segments. The first and the last stop say where the stretch
            // ends; those between only keep it on the right half of a line that comes back the
            // same way, and an even sample of them does that as well as all of them.
            std::vector<PixelPoint> sample;
            std::vector<double> sampleDistances;
            for (size_t k = 0; k < kMaxFittedStops; ++k) {
                const size_t i = k * (stops.size() - 1) / (kMaxFittedStops - 1);
                sample.push_back(stops[i]);
                sampleDistances.push_back(distances[i]);
            }
            stops = std::move(sample);
            distances = std::move(sampleDistances);
        }
        const bool closed = line.line.size() > 2 &&
                            surfaceMetres(line.line.front(), line.line.back()) < kRingClosureMetres;
        if (closed && !line.sharedShape) {
            return withoutRepeats(full);
        }
        std::vector<double> along = cumulativeLengths(full);
        double first = 0;
        double last = along.back();
        const std::vector<double>* shapeDistances =
            static_cast<size_t>(line.shape) < feed.shapeDistances.size()
                ? &feed.shapeDistances[static_cast<size_t>(line.shape)]
                : nullptr;
        const bool byDistance =
            shapeDistances != nullptr && shapeDistances->size() == full.size() &&
            std::all_of(shapeDistances->begin(), shapeDistances->end(),
                        [](double d) { return std::isfinite(d); }) &&
            std::is_sorted(shapeDistances->begin(), shapeDistances->end()) &&
            std::isfinite(distances.front()) && std::isfinite(distances.back()) &&
            distances.front() <= distances.back();
        const double slack = std::clamp(kStretchSlackMetres / m_scale, 1.0, 50.0);
        if (byDistance) {
            first = alongAtDistance(*shapeDistances, along, distances.front());
            last = alongAtDistance(*shapeDistances, along, distances.back());
        } else {
            const StopFit forward = fitStops(full, along, stops);
            std::vector<PixelPoint> back;
            std::vector<double> backAlong;
            StopFit backward = forward;
            // Every stop in order at its nearest point: the line turned round can do no better.
            if (forward.cost > forward.free * (1 + 1e-9) + 1e-9) {
                back.assign(full.rbegin(), full.rend());
                backAlong = cumulativeLengths(back);
                backward = fitStops(back, backAlong, stops);
            }
            // Stops whose order fits the line neither way (on average more than the slack
            // beyond where each would lie on its own) say nothing about where the trips ride:
            // the line stays whole.
            const double allowance = forward.free + slack * static_cast<double>(stops.size());
            if (std::min(forward.cost, backward.cost) > allowance) {
                return withoutRepeats(full);
            }
            // The shape runs against the trips when the stops fit it turned round clearly better
            // (rounding alone never turns a line whose two halves are the same street).
            if (backward.cost < forward.cost * (1 - 1e-9) - 1e-9) {
                reversed = true;
                full = std::move(back);
                along = backAlong;
                first = backward.first;
                last = backward.last;
            } else {
                first = forward.first;
                last = forward.last;
            }
        }
        if (first <= slack) {
            first = 0;
        }
        if (along.back() - last <= slack) {
            last = along.back();
        }
        return withoutRepeats(sliceLine(full, along, first, last));
    }

    // One direction's record: its line projected, cut to the stretch its trips ride, simplified
    // and checked against the map. The failure says why the direction is left out.
    Result<ImportedRecord> buildRecord(const GtfsFeed& feed, const DirectionLine& line) {
        const std::string direction = "direction " + std::to_string(line.direction) + ": ";
        std::vector<PixelPoint> full;
        const std::vector<PixelPoint>* shape =
            line.shape >= 0 ? shapePixels(feed, line.shape) : nullptr;
        if (shape != nullptr) {
            full = *shape;
        } else if (line.shape >= 0 || !projectAll(line.line, full)) {
            return failure(direction + "its line lies outside what the reference system can take");
        }
        ImportedRecord record;
        record.direction = line.direction;
        record.route = line.route;
        record.fromStops = line.fromStops;
        std::vector<PixelPoint> pixels = stretchOf(feed, line, std::move(full), record.reversed);
        record.points = simplifyLine(pixels, kMaxRoutePoints);
        if (record.points.size() < 2) {
            return failure(direction + "its line covers fewer than two whole pixels");
        }
        const bool inside =
            std::all_of(record.points.begin(), record.points.end(), [&](WholePixel p) {
                return p.x >= 0 && p.y >= 0 && p.x < m_frame.width && p.y < m_frame.height;
            });
        if (!inside) {
            return failure(direction + "its line leaves the " + std::to_string(m_frame.width) +
                           " x " + std::to_string(m_frame.height) + " pixel map");
        }
        const Deviation deviation = largestDeviation(pixels, record.points);
        record.deviationPixels = deviation.pixels;
        record.deviationMetres =
            deviation.pixels > 0 ? m_frame.metresBetween(deviation.from, deviation.to) : 0;
        record.kind = pixels.size() > 2 && m_frame.metresBetween(pixels.front(), pixels.back()) <
                                               kRingClosureMetres
                          ? 1
                          : 0;  // a ring; kept only for a route with one record, see numberRecords
        record.line = std::move(pixels);
        return record;
    }

    // Every direction's record, in the lines' order. The directions that get none are left out
    // with their reasons: a route's reasons joined in one line, the whole route when neither
    // direction has a record.
    std::vector<ImportedRecord> buildRecords(GtfsImport& result,
                                             const std::vector<DirectionLine>& lines) {
        std::vector<ImportedRecord> records;
        std::map<int, std::vector<std::string>> dropped;  // route: why a direction was left out
        for (size_t i = 0; i < lines.size(); ++i) {
            report("records", static_cast<int>(i), static_cast<int>(lines.size()));
            Result<ImportedRecord> record = buildRecord(result.feed, lines[i]);
            if (record) {
                records.push_back(std::move(record).value());
            } else {
                dropped[lines[i].route].push_back(record.reason());
            }
        }
        report("records", static_cast<int>(lines.size()), static_cast<int>(lines.size()));
        std::set<int> recorded;
        for (const ImportedRecord& record : records) {
            recorded.insert(record.route);
        }
        for (auto& [route, reasons] : dropped) {
            std::string reason;
            for (const std::string& text : reasons) {
                reason += (reason.empty() ? "" : "; ") + text;
            }
            result.skipped.push_back({route, reason, recorded.count(route) == 0});
        }
        return records;
    }

    // The records within the database's limits, numbered and in Bus.tx2 order, into
    // result.records; the routes kept, in index order. Fails when none is left.
    static Result<std::vector<int>> numberRecords(GtfsImport& result,
                                                  std::vector<ImportedRecord> records) {
        std::vector<SkippedRoute>& skipped = result.skipped;
        std::map<int, int> recordsOf;
        for (const ImportedRecord& record : records) {
            ++recordsOf[record.route];
        }
        limitToTheDatabase(result, recordsOf);
        std::stable_sort(
            skipped.begin(), skipped.end(),
            [](const SkippedRoute& a, const SkippedRoute& b) { return a.route < b.route; });
        std::erase_if(records,
                      [&](const ImportedRecord& r) { return recordsOf.count(r.route) == 0; });
        if (records.empty()) {
            return nothingLeft(result);
        }
        std::vector<int> kept;
        for (const auto& [route, count] : recordsOf) {
            kept.push_back(route);
        }
        const std::map<int, int> numberOfRoute = numberRoutes(result, kept);
        for (ImportedRecord& record : records) {
            record.number = numberOfRoute.at(record.route);
            if (recordsOf[record.route] != 1) {
                record.kind = 0;
            }
        }
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return a.number != b.number ? a.number < b.number : a.direction < b.direction;
        });
        result.records = std::move(records);
        return kept;
    }

    void summarise(GtfsImport& result, const std::vector<int>& kept) const {
        GtfsImportSummary& summary = result.summary;
        const std::vector<SkippedRoute>& skipped = result.skipped;
        summary.routes = static_cast<int>(kept.size());
        summary.records = static_cast<int>(result.records.size());
        summary.skippedRoutes = static_cast<int>(std::count_if(
            skipped.begin(), skipped.end(), [](const SkippedRoute& s) { return s.wholeRoute; }));
        summary.mapWidth = m_frame.width;
        summary.mapHeight = m_frame.height;
        summary.mapDrawn = !m_options.mapFile.has_value();
        summary.projection = m_frame.projection->name();
        summary.metresPerPixel = m_scale;
        summary.reversedRecords =
            static_cast<int>(std::count_if(result.records.begin(), result.records.end(),
                                           [](const ImportedRecord& r) { return r.reversed; }));
        for (size_t i = 0; i < result.records.size(); ++i) {
            if (summary.worstRecord < 0 ||
                result.records[i].deviationPixels >
                    result.records[static_cast<size_t>(summary.worstRecord)].deviationPixels) {
                summary.worstRecord = static_cast<int>(i);
            }
        }
    }

    // Every output file into result.files: the route database, the lists beside it, and the
    // map, drawn or the given one with its world file.
    Status writeFiles(GtfsImport& result, const std::vector<int>& kept) {
        std::vector<RouteRecord> database;
        for (const ImportedRecord& record : result.records) {
            RouteRecord out;
            out.number = record.number;
            out.kind = record.kind;
            out.pointCount = static_cast<int32_t>(record.points.size());
            for (size_t k = 0; k < record.points.size(); ++k) {
                out.x[k] = record.points[k].x;
                out.y[k] = record.points[k].y;
            }
            database.push_back(out);
        }
        result.files["Bus.tx2"] = encodeRouteDatabase(database);
        result.files["routes-mapping.csv"] = mappingCsv(result);
        result.files["skipped.csv"] = skippedCsv(result);
        result.files["ff1.prj"] = m_frame.projection->wkt() + "\n";
        const std::vector<PlacedStop> placed = placedStops(result, kept);
        result.files["places.csv"] = placesCsv(result.feed, placed);
        result.files["city.ini"] = cityIni(result.feed, placed, result.records);
        if (!result.summary.mapDrawn) {
            result.files["ff1.dat"] = std::move(m_mapBytes);
            result.files["ff1.wld"] = std::move(m_worldText);
            return {};
        }
        report("drawing the map", 0, 0);
        Result<std::string> map = drawMap(result, kept, placed);
        if (!map) {
            return failure("the map could not be drawn: " + map.reason());
        }
        result.files["ff1.dat"] = std::move(map).value();
        result.files["ff1.wld"] = formatWorldFile(m_frame.world);
        return {};
    }

    // The failure when every route was left out (result.skipped says why for each).
    static Failure nothingLeft(const GtfsImport& result) {
        return failure("nothing to import: all " + std::to_string(result.skipped.size()) +
                       " routes were left out");
    }

    // A route database holds 400 numbers and 800 records: beyond them, the routes with the most
    // trips are kept (on equal counts, by route_id) and the rest left out.
    static void limitToTheDatabase(GtfsImport& result, std::map<int, int>& recordsOf) {
        int total = 0;
        for (const auto& [route, count] : recordsOf) {
            total += count;
        }
        if (recordsOf.size() <= static_cast<size_t>(kMaxRouteNumber) && total <= kMaxRoutes) {
            return;
        }
        const GtfsFeed& feed = result.feed;
        std::vector<int> trips(feed.routes.size(), 0);
        for (const GtfsTrip& trip : feed.trips) {
            ++trips[static_cast<size_t>(trip.route)];
        }
        std::vector<int> order;
        for (const auto& [route, count] : recordsOf) {
            order.push_back(route);
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int ta = trips[static_cast<size_t>(a)];
            const int tb = trips[static_cast<size_t>(b)];
            if (ta != tb) {
                return ta > tb;
            }
            return naturalLess(feed.routes[static_cast<size_t>(a)].id,
                               feed.routes[static_cast<size_t>(b)].id);
        });
        int numbers = 0;
        int records = 0;
        for (const int route : order) {
            const int count = recordsOf[route];
            if (numbers < kMaxRouteNumber && records + count <= kMaxRoutes) {
                ++numbers;
                records += count;
                continue;
            }
            result.skipped.push_back(
                {route,
                 "beyond what a route database holds (" + std::to_string(kMaxRouteNumber) +
                     " numbers, " + std::to_string(kMaxRoutes) +
                     " records): the routes with the most trips are kept, and this one has " +
                     std::to_string(trips[static_cast<size_t>(route)]),
                 true});
            ++result.summary.routesOverLimits;
            recordsOf.erase(route);
        }
    }

    // Numbers: a short name from 1 to 400 that no other route uses is kept; the others get the
    // free numbers in the natural order of their short names, then ids. There are never more
    // routes than numbers here.
    static std::map<int, int> numberRoutes(GtfsImport& result, const std::vector<int>& routes) {
        const GtfsFeed& feed = result.feed;
        std::map<int, int> uses;
        for (const int r : routes) {
            ++uses[numberOf(feed.routes[static_cast<size_t>(r)].shortName)];
        }
        std::map<int, int> numberOfRoute;
        std::vector<int> toAssign;
        for (const int r : routes) {
            const int n = numberOf(feed.routes[static_cast<size_t>(r)].shortName);
            if (n != 0 && uses[n] == 1) {
                numberOfRoute[r] = n;
                ++result.summary.numbersFromNames;
            } else {
                toAssign.push_back(r);
            }
        }
        std::stable_sort(toAssign.begin(), toAssign.end(), [&](int a, int b) {
            const GtfsRoute& ra = feed.routes[static_cast<size_t>(a)];
            const GtfsRoute& rb = feed.routes[static_cast<size_t>(b)];
            if (ra.shortName != rb.shortName) {
                return naturalLess(ra.shortName, rb.shortName);
            }
            return naturalLess(ra.id, rb.id);
        });
        std::set<int> taken;
        for (const auto& [route, number] : numberOfRoute) {
            taken.insert(number);
        }
        int candidate = 1;
        for (const int r : toAssign) {
            while (taken.count(candidate) != 0) {
                ++candidate;
            }
            assert(candidate <= kMaxRouteNumber);
            numberOfRoute[r] = candidate++;
            ++result.summary.numbersAssigned;
        }
        return numberOfRoute;
    }

    std::string mappingCsv(const GtfsImport& result) const {
        std::string out =
            "number,direction,route_id,route_short_name,route_long_name,points,deviation_px,"
            "deviation_m\n";
        for (const ImportedRecord& record : result.records) {
            const GtfsRoute& route = result.feed.routes[static_cast<size_t>(record.route)];
            out += std::to_string(record.number) + "," + std::to_string(record.direction) + "," +
                   csvField(route.id) + "," + csvField(route.shortName) + "," +
                   csvField(route.longName) + "," + std::to_string(record.points.size()) + "," +
                   fixed(record.deviationPixels, 2) + "," + fixed(record.deviationMetres, 1) + "\n";
        }
        return out;
    }

    // Written on every import, with its header alone when nothing was left out, so that a city
    // folder never keeps the list of an earlier import.
    static std::string skippedCsv(const GtfsImport& result) {
        std::string out = "route_id,route_short_name,reason\n";
        for (const SkippedRoute& s : result.skipped) {
            const GtfsRoute& route = result.feed.routes[static_cast<size_t>(s.route)];
            out += csvField(route.id) + "," + csvField(route.shortName) + "," + csvField(s.reason) +
                   "\n";
        }
        return out;
    }

    // A stop of the imported routes on the map, with how many of them call at it.
    struct PlacedStop {
        int stop = 0;
        PixelPoint at;
        int routes = 0;
    };

    std::vector<PlacedStop> placedStops(const GtfsImport& result,
                                        const std::vector<int>& routes) const {
        const GtfsFeed& feed = result.feed;
        std::map<int, std::set<int>> routesAt;
        for (const GtfsTrip& trip : feed.trips) {
            if (std::binary_search(routes.begin(), routes.end(), trip.route)) {
                for (const int stop : trip.stops) {
                    routesAt[stop].insert(trip.route);
                }
            }
        }
        std::vector<PlacedStop> placed;
        for (const auto& [stop, serving] : routesAt) {
            const GtfsStop& s = feed.stops[static_cast<size_t>(stop)];
            PixelPoint at;
            if (s.located && m_frame.toPixel(s.at, at) && at.x >= 0 && at.y >= 0 &&
                at.x <= m_frame.width - 1 && at.y <= m_frame.height - 1) {
                placed.push_back({stop, at, static_cast<int>(serving.size())});
            }
        }
        return placed;
    }

    static std::string placesCsv(const GtfsFeed& feed, const std::vector<PlacedStop>& placed) {
        std::string out = "name,x,y,kind\n";
        std::set<std::tuple<std::string, long, long>> seen;
        for (const PlacedStop& p : placed) {
            const std::string name = oneLine(feed.stops[static_cast<size_t>(p.stop)].name);
            const long x = std::lround(p.at.x);
            const long y = std::lround(p.at.y);
            if (!name.empty() && seen.emplace(name, x, y).second) {
                out +=
                    csvField(name) + "," + std::to_string(x) + "," + std::to_string(y) + ",stop\n";
            }
        }
        return out;
    }

    // The city's name, and the pixel the window opens centred on: the middle of the 3 x 3 cells
    // of the map where the most routes call at stops (weighted by the routes calling at each
    // stop), or the middle of the routes without stops.
    std::string cityIni(const GtfsFeed& feed, const std::vector<PlacedStop>& placed,
                        const std::vector<ImportedRecord>& records) const {
        std::string out =
            "[city]\nname=" + oneLine(!feed.agency.empty() ? feed.agency : feed.publisher) + "\n";
        const int columns = m_frame.width / kViewCellPixels + 1;
        const int rows = m_frame.height / kViewCellPixels + 1;
        std::vector<double> weight(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
        auto cell = [&](PixelPoint p) {
            const int c = std::clamp(static_cast<int>(p.x) / kViewCellPixels, 0, columns - 1);
            const int r = std::clamp(static_cast<int>(p.y) / kViewCellPixels, 0, rows - 1);
            return std::pair(c, r);
        };
        std::vector<std::pair<PixelPoint, double>> points;
        for (const PlacedStop& p : placed) {
            points.push_back({p.at, static_cast<double>(p.routes)});
        }
        if (points.empty()) {
            for (const ImportedRecord& record : records) {
                for (const WholePixel& p : record.points) {
                    points.push_back({{static_cast<double>(p.x), static_cast<double>(p.y)}, 1.0});
                }
            }
        }
        for (const auto& [at, w] : points) {
            const auto [c, r] = cell(at);
            weight[static_cast<size_t>(r) * static_cast<size_t>(columns) +
                   static_cast<size_t>(c)] += w;
        }
        double best = -1;
        int bestC = 0;
        int bestR = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                double sum = 0;
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (r + dr >= 0 && r + dr < rows && c + dc >= 0 && c + dc < columns) {
                            sum +=
                                weight[static_cast<size_t>(r + dr) * static_cast<size_t>(columns) +
                                       static_cast<size_t>(c + dc)];
                        }
                    }
                }
                if (sum > best) {
                    best = sum;
                    bestC = c;
                    bestR = r;
                }
            }
        }
        double sx = 0;
        double sy = 0;
        double sw = 0;
        for (const auto& [at, w] : points) {
            const auto [c, r] = cell(at);
            if (std::abs(c - bestC) <= 1 && std::abs(r - bestR) <= 1) {
                sx += at.x * w;
                sy += at.y * w;
                sw += w;
            }
        }
        if (sw > 0) {
            const long x =
                std::clamp(std::lround(sx / sw), 0L, static_cast<long>(m_frame.width - 1));
            const long y =
                std::clamp(std::lround(sy / sw), 0L, static_cast<long>(m_frame.height - 1));
            out += "\n[view]\nx=" + std::to_string(x) + "\ny=" + std::to_string(y) + "\n";
        }
        return out;
    }

    Result<std::string> drawMap(const GtfsImport& result, const std::vector<int>& routes,
                                const std::vector<PlacedStop>& placed) {
        const GtfsFeed& feed = result.feed;
        CityMapContent content;
        content.width = m_frame.width;
        content.height = m_frame.height;
        content.metresPerPixel = m_scale;
        std::map<int, int> numberOfRoute;
        for (const ImportedRecord& record : result.records) {
            numberOfRoute[record.route] = record.number;
        }
        std::set<std::pair<int, int>> drawn;  // shape, route
        for (const GtfsTrip& trip : feed.trips) {
            if (trip.shape < 0 || !std::binary_search(routes.begin(), routes.end(), trip.route) ||
                !drawn.insert({trip.shape, trip.route}).second) {
                continue;
            }
            const std::vector<PixelPoint>* pixels = shapePixels(feed, trip.shape);
            if (pixels == nullptr) {
                continue;
            }
            MapStreet street{withoutRepeats(*pixels), trip.route};
            street.label = std::to_string(numberOfRoute.at(trip.route));
            content.streets.push_back(std::move(street));
        }
        // A line made of stops is a street too when its route has no shape at all.
        std::set<int> shaped;
        for (const auto& [shape, route] : drawn) {
            shaped.insert(route);
        }
        for (const ImportedRecord& record : result.records) {
            if (record.fromStops && shaped.count(record.route) == 0) {
                MapStreet street{record.line, record.route};
                street.label = std::to_string(record.number);
                content.streets.push_back(std::move(street));
            }
        }
        for (const PlacedStop& p : placed) {
            content.stops.push_back(
                {p.at, oneLine(feed.stops[static_cast<size_t>(p.stop)].name), p.routes});
        }
        content.title = oneLine(!feed.agency.empty() ? feed.agency : feed.publisher);
        std::string credit;
        if (!feed.publisher.empty()) {
            credit = "Data: " + oneLine(feed.publisher);
        }
        if (!m_options.attribution.empty()) {
            credit += (credit.empty() ? "" : "\n") + m_options.attribution;
        }
        content.credit = credit;
        return drawCityMap(content, m_options.fontFolder);
    }

    const GtfsImportOptions& m_options;
    const ImportProgress& m_progress;
    MapFrame m_frame;
    double m_scale = 0;
    std::string m_mapBytes;
    std::string m_worldText;
    std::vector<std::optional<std::vector<PixelPoint>>> m_shapePixels;  // by shape, once made
};

}  // namespace

std::string routeLabel(const GtfsRoute& route) {
    std::string name = escapedText(route.id);
    if (!route.shortName.empty() && route.shortName != route.id) {
        name += " (" + escapedText(route.shortName) + ")";
    }
    return name;
}

bool naturalLess(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && isDigit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && isDigit(b[ej])) {
                ++ej;
            }
            std::string_view da = a.substr(i, ei - i);
            std::string_view db = b.substr(j, ej - j);
            while (da.size() > 1 && da.front() == '0') {
                da.remove_prefix(1);
            }
            while (db.size() > 1 && db.front() == '0') {
                db.remove_prefix(1);
            }
            if (da.size() != db.size()) {
                return da.size() < db.size();
            }
            if (da != db) {
                return da < db;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        }
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

GtfsImport buildGtfsImport(const GtfsImportOptions& options, const ImportProgress& progress) {
    return Importer(options, progress).run();
}

Status writeImportFiles(const std::filesystem::path& folder,
                        const std::map<std::string, std::string>& files) {
    std::string reason;
    if (!atomicReplaceFiles(folder, files, &reason)) {
        return failure(escapedText(reason));
    }
    return {};
}

}  // namespace korvane::gtfs
