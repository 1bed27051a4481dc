/*
 * Turns a public transport feed into a set of in-memory output files (route database, mapping
 * table, map image, world file and projection text) and, as a separate step, writes such a set to
 * a folder. An Importer first loads the feed, then picks one line per route and direction, fixes
 * the map frame, assigns numbers, projects and simplifies the lines, and encodes the results. The
 * frame is the shared state: it has to be settled before a point can become a pixel. Failures
 * travel as strings, where an empty string means success. Writing stages every file under a
 * temporary name before the first one replaces its target.
 */
#include "tools/gtfs/gtfs_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>
#include <unordered_map>

#include "display/map_image.h"
#include "routes/route_table.h"
#include "routes/route_writer.h"
#include "settings/atomic_file.h"
#include "tools/gtfs/city_map.h"
#include "tools/gtfs/geo_projection.h"

namespace {

// The geometry chosen for one route and direction, before projection.
struct DirectionLine {
    // An index into feed.routes, not a route_id or a public number.
    int route = 0;
    int direction = 0;
    std::vector<GeoPoint> line;
    std::vector<int> stops;  // the stops its trips call at, for the direction check
    // Set when the line was built from stop positions. Such a line already runs in calling order,
    // so the direction check skips it.
    bool fromStops = false;
};

// A CSV field, quoted when it must be (RFC 4180).
std::string csvField(std::string_view text) {
    // Text without a comma, quote or line break goes out unchanged.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        // A quote inside a quoted field is doubled: the text a"b becomes "a""b".
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// Formats with a fixed count of decimals, so 2.346 with 2 decimals gives 2.35. snprintf bounds the
// write, so a huge value is cut at 63 characters and does not overrun the buffer.
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// A route as a message names it: its id and, when it has one, its short name.
std::string routeName(const GtfsRoute& route) {
    std::string name = route.id;
    if (!route.shortName.empty() && route.shortName != route.id) {
        name += " (" + route.shortName + ")";
    }
    return name;
}

// Names at most 40 routes to keep a message readable; 45 routes give 40 names followed by "and 5
// more". The numbers in routes are indexes into feed.routes.
std::string nameList(const GtfsFeed& feed, const std::vector<int>& routes) {
    constexpr size_t kMaxNamed = 40;
    std::string out;
    for (size_t i = 0; i < routes.size() && i < kMaxNamed; ++i) {
        out += (i == 0 ? "" : ", ") + routeName(feed.routes[static_cast<size_t>(routes[i])]);
    }
    if (routes.size() > kMaxNamed) {
        out += " and " + std::to_string(routes.size() - kMaxNamed) + " more";
    }
    return out;
}

// The value of a short name that is a whole number from 1 to 400, else 0.
int numberOf(std::string_view shortName) {
    // The length limit comes before the conversion, so stoi sees one to three digits and cannot
    // throw. "007" gives 7, while "12A", "0" and "401" all give 0.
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
    // The map is walked in key order, not in order of appearance, so the first index is stored
    // with the count to settle ties.
    std::map<Key, std::pair<size_t, size_t>> counts;  // key: how often, first index
    for (size_t i = 0; i < keys.size(); ++i) {
        // try_emplace stores the index i only when the key is new; later sightings raise the count
        // and leave the first index alone.
        ++counts.try_emplace(keys[i], 0, i).first->second.first;
    }
    size_t bestCount = 0;
    size_t best = 0;
    for (const auto& [key, seen] : counts) {
        // For the keys B, A, A, B the walk meets A first (count 2, index 1), then B (count 2,
        // index 0). The counts are equal and 0 is less than 1, so B wins.
        if (seen.first > bestCount || (seen.first == bestCount && seen.second < best)) {
            bestCount = seen.first;
            best = seen.second;
        }
    }
    return bestCount == 0 ? -1 : static_cast<int>(best);
}

// Keeps the calling order and any repeated stops, and drops stops without a position. The result
// can therefore be shorter than the input, or empty.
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

// For each selected route and direction, the line most of its trips travel.
std::vector<DirectionLine> chooseLines(const GtfsFeed& feed, const std::vector<int>& routes,
                                       std::vector<int>& withoutGeometry) {
    // Trip indexes grouped by route and direction in one pass, so the loop below need not scan all
    // trips for each route. Two slots per route means a trip's direction must be 0 or 1.
    std::vector<std::vector<std::vector<int>>> tripsOf(feed.routes.size(),
                                                       std::vector<std::vector<int>>(2));
    for (size_t t = 0; t < feed.trips.size(); ++t) {
        const GtfsTrip& trip = feed.trips[t];
        tripsOf[static_cast<size_t>(trip.route)][static_cast<size_t>(trip.direction)].push_back(
            static_cast<int>(t));
    }
    std::vector<DirectionLine> lines;
    for (const int route : routes) {
        // A route counts as without geometry only when neither direction yields a line; one usable
        // direction is enough.
        bool any = false;
        for (int direction = 0; direction < 2; ++direction) {
            const std::vector<int>& trips =
                tripsOf[static_cast<size_t>(route)][static_cast<size_t>(direction)];
            if (trips.empty()) {
                continue;
            }
            DirectionLine line{route, direction, {}, {}, false};
            // Each trip travels its shape or, without one, the line through its stops; the line
            // most trips travel wins.
            std::vector<std::pair<int, std::vector<int>>> travelled;  // shape, or -1 and stops
            for (const int t : trips) {
                const GtfsTrip& trip = feed.trips[static_cast<size_t>(t)];
                if (trip.shape >= 0) {
                    // The stops stay empty for a trip with a shape, so trips on the same shape
                    // count together even when they call at different stops. With five trips on
                    // shape 3 and four shapeless trips sharing one stop list, shape 3 wins.
                    travelled.push_back({trip.shape, {}});
                } else if (locatedStops(feed, trip.stops).size() >= 2) {
                    // A shapeless trip with fewer than two located stops makes no line and gets no
                    // vote.
                    travelled.push_back({-1, trip.stops});
                }
            }
            const int chosen = mostCommon(travelled);
            if (chosen >= 0 && travelled[static_cast<size_t>(chosen)].first >= 0) {
                const int shape = travelled[static_cast<size_t>(chosen)].first;
                line.line = feed.shapes[static_cast<size_t>(shape)];
                // The winning shape's trips may call at different stops, so the most common
                // non-empty stop list stands for them. It serves the direction check and does not
                // alter the line.
                std::vector<std::vector<int>> patterns;
                for (const int t : trips) {
                    const GtfsTrip& trip = feed.trips[static_cast<size_t>(t)];
                    if (trip.shape == shape && !trip.stops.empty()) {
                        patterns.push_back(trip.stops);
                    }
                }
                if (const int pattern = mostCommon(patterns); pattern >= 0) {
                    line.stops = patterns[static_cast<size_t>(pattern)];
                }
            } else if (chosen >= 0) {
                line.line = locatedStops(feed, travelled[static_cast<size_t>(chosen)].second);
                line.fromStops = true;
            }
            // The chosen shape may hold no points, so the line itself is tested. An empty one is
            // dropped, and later code may use front() and back() on those that remain.
            if (!line.line.empty()) {
                any = true;
                lines.push_back(std::move(line));
            }
        }
        if (!any) {
            withoutGeometry.push_back(route);
        }
    }
    return lines;
}

// Where the map's pixels are on the earth: a reference system and a world file.
struct MapFrame {
    // Empty until makeFrame sets it. toPixel and metresBetween use it without a check, so they
    // must not be called before that.
    std::unique_ptr<GeoProjection> projection;
    WorldFile world;
    int width = 0;
    int height = 0;

    // Goes from longitude and latitude to projected coordinates, then through the world file to a
    // pixel. The result is fractional and may lie outside the image. Use out only when true is
    // returned.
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

    // Takes both pixels back to longitude and latitude and measures on the earth's surface, so the
    // result does not depend on the unit or distortion of the reference system. Gives NaN when a
    // point cannot be converted back.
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

// Carries one import from feed to finished files. It is made for a single run: convert moves the
// supplied map bytes out of the members, and the options and progress callback are held by
// reference, so both must outlive it.
class Importer {
public:
    Importer(const GtfsImportOptions& options, const ImportProgress& progress)
        : m_options(options), m_progress(progress) {}

    GtfsImport run() {
        GtfsImport result;
        // The || stops at the first failure, so convert runs only on a feed that loaded. After an
        // error the feed and the summary counts gathered so far stay in the result.
        if (!(m_error = load(result)).empty() || !(m_error = convert(result)).empty()) {
            result.error = m_error;
            // convert fills the files before its last check, so an error can arrive with files
            // already present; clearing them keeps a failed result from looking usable.
            result.files.clear();
        }
        return result;
    }

private:
    void report(std::string_view stage, int done, int total) const {
        // The callback is optional. Stages without a count report 0 of 0.
        if (m_progress) {
            m_progress(stage, done, total);
        }
    }

    std::string load(GtfsImport& result) {
        report("reading the feed", 0, 0);
        FeedFiles files;
        if (std::string error = readFeedFiles(m_options.feed, files); !error.empty()) {
            return error;
        }
        FeedParse parse = parseGtfsFeed(files);
        if (!parse.error.empty()) {
            return parse.error;
        }
        // The feed moves into the result because records refer to its routes by index; whoever
        // reads the records needs this same feed.
        result.feed = std::move(parse.feed);
        return {};
    }

    // Fills routes with indexes into feed.routes, each once and in ascending order, whether all
    // routes are taken or some are named. drawMap searches this list by bisection and depends on
    // that order.
    std::string selectRoutes(const GtfsFeed& feed, std::vector<int>& routes) const {
        if (m_options.routeIds.empty()) {
            for (size_t r = 0; r < feed.routes.size(); ++r) {
                routes.push_back(static_cast<int>(r));
            }
            return feed.routes.empty() ? "routes.txt lists no route" : "";
        }
        std::unordered_map<std::string, int> index;
        for (size_t r = 0; r < feed.routes.size(); ++r) {
            // emplace keeps the first entry, so when a route_id occurs twice the earlier row is
            // the one found.
            index.emplace(feed.routes[r].id, static_cast<int>(r));
        }
        // Unknown ids are gathered and reported together, so one run shows all of them. An id
        // named twice is taken once.
        std::string unknown;
        std::set<int> seen;
        for (const std::string& id : m_options.routeIds) {
            const auto it = index.find(id);
            if (it == index.end()) {
                unknown += (unknown.empty() ? "" : ", ") + id;
            } else if (seen.insert(it->second).second) {
                routes.push_back(it->second);
            }
        }
        if (!unknown.empty()) {
            return "--routes: routes.txt has no route_id " + unknown;
        }
        // The ids came in the order the options list them; sorting restores the ascending order
        // promised to drawMap.
        std::sort(routes.begin(), routes.end());
        return {};
    }

    // Sets m_frame in one of two ways. With a supplied map, size and position come from its image,
    // world file and reference system; otherwise a frame is computed to fit the network. In the
    // first case the options must carry a world file as well, since it is dereferenced without a
    // test.
    std::string makeFrame(const GtfsImport& result, const std::vector<DirectionLine>& lines,
                          const std::vector<int>& routes) {
        std::string error;
        if (m_options.mapFile) {
            const std::optional<std::string> bytes = readWholeFile(*m_options.mapFile);
            if (!bytes) {
                return m_options.mapFile->string() + ": cannot read the file";
            }
            // The image is decoded to check it and to learn its width and height; the output
            // reuses the original bytes.
            MapImage map;
            const MapLoadResult loaded = loadMapImage(
                map, std::span(reinterpret_cast<const std::byte*>(bytes->data()), bytes->size()));
            if (!loaded.ok) {
                return m_options.mapFile->string() + ": " + loaded.reason;
            }
            const std::optional<std::string> worldText = readWholeFile(*m_options.worldFile);
            if (!worldText) {
                return m_options.worldFile->string() + ": cannot read the file";
            }
            const WorldFileParse world = parseWorldFile(*worldText, m_options.worldFile->string());
            if (!world.error.empty()) {
                return world.error;
            }
            std::string crs = m_options.crs;
            // The crs option holds either a definition or the path of a file with one. The
            // error_code overload makes a definition that is no valid path count as "not a file"
            // instead of throwing.
            std::error_code fileError;
            if (std::filesystem::is_regular_file(crs, fileError)) {
                const std::optional<std::string> text = readWholeFile(crs);
                if (!text) {
                    return crs + ": cannot read the file";
                }
                crs = *text;
            }
            m_frame.projection = GeoProjection::create(crs, error);
            if (!m_frame.projection) {
                return "--crs: " + error;
            }
            m_frame.world = world.world;
            m_frame.width = map.width;
            m_frame.height = map.height;
            // Kept as read, so that convert can hand on the map and its world file byte for byte.
            m_mapBytes = *bytes;
            m_worldText = *worldText;
            return {};
        }
        // The drawn map: a local projection centred on everything that will be drawn.
        double west = 180, east = -180, south = 90, north = -90;
        // The bounds start inside out (west 180, east -180), so the first point sets all four.
        auto extend = [&](GeoPoint p) {
            west = std::min(west, p.lon);
            east = std::max(east, p.lon);
            south = std::min(south, p.lat);
            north = std::max(north, p.lat);
        };
        for (const DirectionLine& line : lines) {
            std::for_each(line.line.begin(), line.line.end(), extend);
        }
        // All shapes and located stops of the chosen routes count, not just the chosen lines,
        // because drawMap draws them too and they must fit on the picture.
        for (const int shape : shapesOf(result.feed, routes)) {
            const auto& points = result.feed.shapes[static_cast<size_t>(shape)];
            std::for_each(points.begin(), points.end(), extend);
        }
        for (const int stop : stopsOf(result.feed, routes)) {
            extend(result.feed.stops[static_cast<size_t>(stop)].at);
        }
        // Centred on the middle of the bounds: west 10 and east 12 give a central longitude of 11.
        m_frame.projection = GeoProjection::create(
            localProjectionDefinition({(west + east) / 2, (south + north) / 2}), error);
        if (!m_frame.projection) {
            return error;
        }
        // The extent is measured again after projection, since the projected outline of a
        // longitude and latitude box need not have its extremes at the corners.
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        auto extendProjected = [&](GeoPoint p) {
            double x = 0;
            double y = 0;
            // A point that cannot be projected does not widen the extent. If it belongs to a
            // chosen line, convert reports the route later.
            if (m_frame.projection->forward(p, x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        };
        for (const DirectionLine& line : lines) {
            std::for_each(line.line.begin(), line.line.end(), extendProjected);
        }
        for (const int shape : shapesOf(result.feed, routes)) {
            const auto& points = result.feed.shapes[static_cast<size_t>(shape)];
            std::for_each(points.begin(), points.end(), extendProjected);
        }
        for (const int stop : stopsOf(result.feed, routes)) {
            extendProjected(result.feed.stops[static_cast<size_t>(stop)].at);
        }
        const double spanMetres = std::max(maxX - minX, maxY - minY);
        // The extent runs from pixel centre to pixel centre, so n steps need n + 1 pixels: 1000 m
        // at 10 m per pixel takes 101. A zero extent still takes one pixel.
        const auto pixelsFor = [](double extent, double scale) {
            return static_cast<int64_t>(std::ceil(extent / scale)) + 1;
        };
        // The larger of the horizontal and vertical margin totals, because the size check below
        // uses the longer side without asking which axis it is on.
        constexpr int kMargins =
            std::max(2 * kDrawnMapMargin, kDrawnMapTopMargin + kDrawnMapBottomMargin);
        double scale = m_options.metresPerPixel.value_or(kDefaultMetresPerPixel);
        if (pixelsFor(spanMetres, scale) + kMargins > kDrawnMapMaxSide) {
            // The 2 covers the extra pixel that pixelsFor adds and one more for rounding. If 1002
            // pixels remain after the margins, a 5000 m span gives 5000 / 1000 = 5 m, which needs
            // 1001 pixels and fits.
            const double smallest =
                spanMetres / static_cast<double>(kDrawnMapMaxSide - kMargins - 2);
            // A scale asked for explicitly is refused rather than changed. The suggested value is
            // rounded up to hundredths, 12.341 to 12.35, since rounding down could name a scale
            // that still does not fit.
            if (m_options.metresPerPixel) {
                return "at " + fixed(scale, 2) + " m per pixel the network (" +
                       fixed(spanMetres / 1000, 1) + " km across) needs a map wider than " +
                       std::to_string(kDrawnMapMaxSide) + " pixels; use --metres-per-pixel " +
                       fixed(std::ceil(smallest * 100) / 100, 2) + " or more";
            }
            // A network this large gets the smallest whole scale that fits.
            scale = std::ceil(smallest);
        }
        // The scale has been settled to fit kDrawnMapMaxSide, which is why these counts can be
        // narrowed to int.
        const int networkWidth = static_cast<int>(pixelsFor(maxX - minX, scale));
        const int networkHeight = static_cast<int>(pixelsFor(maxY - minY, scale));
        // A small network still gets the minimum size; the spare pixels are shared out around it
        // below.
        m_frame.width = std::max(kDrawnMapMinWidth, networkWidth + 2 * kDrawnMapMargin);
        m_frame.height = std::max(kDrawnMapMinHeight,
                                  networkHeight + kDrawnMapTopMargin + kDrawnMapBottomMargin);
        // Centres the network. In an 800 pixel wide map a 101 pixel network starts at (800 - 101)
        // / 2 = 349, and the odd pixel goes to the right.
        const int left = (m_frame.width - networkWidth) / 2;
        // Only the height beyond network and margins is halved, so the top margin stays whole. The
        // offsets then place pixel (0, 0): with minX 5000, scale 10 and left 349 its x is 5000 -
        // 3490 = 1510. The y scale is negative because rows count downwards while northing grows
        // upwards.
        const int top =
            kDrawnMapTopMargin +
            (m_frame.height - networkHeight - kDrawnMapTopMargin - kDrawnMapBottomMargin) / 2;
        // Pixel centres: (0, 0) lies left and top of the network's western- and northernmost
        // points by the margins.
        m_frame.world = {scale, 0, 0, -scale, minX - left * scale, maxY + top * scale};
        // Kept for the summary and for drawMap. It stays 0 with a supplied map, where the scale is
        // measured instead.
        m_scale = scale;
        return {};
    }

    // Collects the distinct shapes that trips of these routes use, in ascending order. Many trips
    // share a shape, and the set reduces them to one entry.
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

    // Returns each located stop served by these routes once. Stops without a position are left out
    // here, so makeFrame can read their coordinates without testing.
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

    // Clears ok when a point fails but does not set it, so the caller must start it at true.
    // Failing points are skipped: convert rejects such a line, while drawMap draws what is left.
    std::vector<PixelPoint> project(const std::vector<GeoPoint>& line, bool& ok) const {
        std::vector<PixelPoint> out;
        out.reserve(line.size());
        for (const GeoPoint& p : line) {
            PixelPoint pixel;
            if (!m_frame.toPixel(p, pixel)) {
                ok = false;
                continue;
            }
            // Drops a point that lands exactly on its predecessor, which would make a segment of
            // no length.
            if (out.empty() || out.back().x != pixel.x || out.back().y != pixel.y) {
                out.push_back(pixel);
            }
        }
        return out;
    }

    // True when the trips call at their stops against the line's order: more steps from one stop
    // to the next go back along the line than forward.
    bool runsBackwards(const GtfsFeed& feed, const DirectionLine& line,
                       const std::vector<PixelPoint>& pixels) const {
        // With fewer than two stops or two distinct pixels there is no order to compare, so the
        // line keeps its direction.
        if (line.fromStops || line.stops.size() < 2 || pixels.size() < 2) {
            return false;
        }
        int forward = 0;
        int backward = 0;
        // A negative value means that no usable stop has been met yet; counting begins with the
        // second one.
        double previous = -1;
        for (const int stop : line.stops) {
            const GtfsStop& s = feed.stops[static_cast<size_t>(stop)];
            PixelPoint at;
            if (!s.located || !m_frame.toPixel(s.at, at)) {
                continue;
            }
            // Each stop is placed by its distance along the line. Positions 100, 300, 250, 400
            // give two steps forward and one back, so the line stays as it is. Equal positions
            // count for neither side.
            const double along = locateOnLine(pixels, at).along;
            if (previous >= 0) {
                forward += along > previous ? 1 : 0;
                backward += along < previous ? 1 : 0;
            }
            previous = along;
        }
        // A majority decides, so one stop matched to the wrong part of a line does not turn it. A
        // tie leaves the line alone.
        return backward > forward;
    }

    // Does everything after loading and returns at the first failing stage. The order matters: the
    // frame comes before projection, and numbering before sorting, because lines are ordered by
    // number. Within a stage the affected routes are gathered, so that one message can name them.
    std::string convert(GtfsImport& result) {
        const GtfsFeed& feed = result.feed;
        std::vector<int> routes;
        if (std::string error = selectRoutes(feed, routes); !error.empty()) {
            return error;
        }
        std::vector<int> withoutGeometry;
        std::vector<DirectionLine> lines = chooseLines(feed, routes, withoutGeometry);
        if (!withoutGeometry.empty()) {
            return std::to_string(withoutGeometry.size()) +
                   " route(s) without any geometry (no shape and fewer than two stops with a "
                   "position): " +
                   nameList(feed, withoutGeometry);
        }
        if (std::string error = makeFrame(result, lines, routes); !error.empty()) {
            return error;
        }

        // Numbers: a short name from 1 to 400 that no other route uses is kept; the others get
        // the free numbers in the natural order of their short names, then ids.
        std::map<int, int> uses;
        // Names that are not usable numbers all count under 0, which is why 0 is tested separately
        // below.
        for (const int r : routes) {
            ++uses[numberOf(feed.routes[static_cast<size_t>(r)].shortName)];
        }
        std::map<int, int> numberOfRoute;
        std::vector<int> toAssign;
        for (const int r : routes) {
            const int n = numberOf(feed.routes[static_cast<size_t>(r)].shortName);
            // When two chosen routes share the short name 5, neither keeps it, and both wait for a
            // free number.
            if (n != 0 && uses[n] == 1) {
                numberOfRoute[r] = n;
                ++result.summary.numbersFromNames;
            } else {
                toAssign.push_back(r);
            }
        }
        // Natural order puts "2" before "10", so assigned numbers follow the order a reader
        // expects. Equal short names are settled by id.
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
        // Only moves upwards, so no number is given twice. With 1, 2 and 4 taken, three waiting
        // routes get 3, 5 and 6.
        int candidate = 1;
        std::vector<int> unnumbered;
        for (const int r : toAssign) {
            while (candidate <= kMaxRouteNumber && taken.count(candidate) != 0) {
                ++candidate;
            }
            // The numbers have run out. The loop goes on so that the message can name every route
            // left over.
            if (candidate > kMaxRouteNumber) {
                unnumbered.push_back(r);
                continue;
            }
            numberOfRoute[r] = candidate++;
            ++result.summary.numbersAssigned;
        }
        if (!unnumbered.empty()) {
            return std::to_string(routes.size()) + " routes need " + std::to_string(routes.size()) +
                   " numbers, but a route database has only " + std::to_string(kMaxRouteNumber) +
                   " (1 to 400); choose the routes with --routes. Left without a number: " +
                   nameList(feed, unnumbered);
        }
        // Fixes the order of the records, the database and the mapping rows. It also puts both
        // directions of a route side by side, which the checks against back() below need to list a
        // route once.
        std::stable_sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
            const int na = numberOfRoute[a.route];
            const int nb = numberOfRoute[b.route];
            return na != nb ? na < nb : a.direction < b.direction;
        });
        // The limit is on records, not routes: a route with lines in both directions uses two.
        if (lines.size() > static_cast<size_t>(kMaxRoutes)) {
            std::vector<int> beyond;
            for (size_t i = kMaxRoutes; i < lines.size(); ++i) {
                if (beyond.empty() || beyond.back() != lines[i].route) {
                    beyond.push_back(lines[i].route);
                }
            }
            return std::to_string(lines.size()) + " records, but a route database holds " +
                   std::to_string(kMaxRoutes) +
                   "; choose the routes with --routes. The records beyond 800 belong to: " +
                   nameList(feed, beyond);
        }

        // Each line: projected, turned to run the trips' way, simplified and checked.
        std::map<int, int> directionsOf;
        // Counted before the loop, because the kind of a record depends on whether its route has
        // one direction or two.
        for (const DirectionLine& line : lines) {
            ++directionsOf[line.route];
        }
        std::vector<int> outside;
        std::vector<int> unprojectable;
        for (size_t i = 0; i < lines.size(); ++i) {
            report("routes", static_cast<int>(i), static_cast<int>(lines.size()));
            const DirectionLine& line = lines[i];
            bool projected = true;
            std::vector<PixelPoint> pixels = project(line.line, projected);
            // One point that cannot be projected disqualifies the whole line. The loop continues
            // to find the others, and the import fails after it.
            if (!projected || pixels.empty()) {
                unprojectable.push_back(line.route);
                continue;
            }
            ImportedRecord record;
            record.number = numberOfRoute[line.route];
            record.direction = line.direction;
            record.route = line.route;
            record.fromStops = line.fromStops;
            // Turning comes before simplifying, so that the full line and the stored points run
            // the same way.
            if (runsBackwards(feed, line, pixels)) {
                std::reverse(pixels.begin(), pixels.end());
                record.reversed = true;
                ++result.summary.reversedRecords;
            }
            // The limit matters beyond accuracy: the copy into the database record below has no
            // bounds check of its own.
            record.points = simplifyLine(pixels, kMaxRoutePoints);
            // Measured against the full pixel line, so it must precede the move of pixels into the
            // record. The metres are those between the two points where the gap is widest.
            const Deviation deviation = largestDeviation(pixels, record.points);
            record.deviationPixels = deviation.pixels;
            record.deviationMetres =
                deviation.pixels > 0 ? m_frame.metresBetween(deviation.from, deviation.to) : 0;
            // Without the size test, a line of two points lying close together would pass for a
            // ring.
            const bool ring =
                surfaceMetres(line.line.front(), line.line.back()) < kRingClosureMetres &&
                line.line.size() > 2;
            // Kind 1 needs both a closed line and a route with a single direction. A ring served
            // in both directions gets 0 in both its records.
            record.kind = directionsOf[line.route] == 1 && ring ? 1 : 0;
            record.line = std::move(pixels);
            // Tests the simplified points, which are what the database stores. On a map 800 pixels
            // wide, x may run from 0 to 799.
            const bool inside =
                std::all_of(record.points.begin(), record.points.end(), [&](WholePixel p) {
                    return p.x >= 0 && p.y >= 0 && p.x < m_frame.width && p.y < m_frame.height;
                });
            // Compares with the last entry only; that is enough because a route's lines are
            // neighbours after the sort.
            if (!inside && (outside.empty() || outside.back() != line.route)) {
                outside.push_back(line.route);
            }
            result.records.push_back(std::move(record));
        }
        report("routes", static_cast<int>(lines.size()), static_cast<int>(lines.size()));
        if (!unprojectable.empty()) {
            return "the reference system cannot take the lines of " + nameList(feed, unprojectable);
        }
        if (!outside.empty()) {
            return std::to_string(outside.size()) + " route(s) leave the " +
                   std::to_string(m_frame.width) + " x " + std::to_string(m_frame.height) +
                   " pixel map: " + nameList(feed, outside);
        }

        GtfsImportSummary& summary = result.summary;
        summary.routes = static_cast<int>(routes.size());
        summary.records = static_cast<int>(result.records.size());
        summary.mapWidth = m_frame.width;
        summary.mapHeight = m_frame.height;
        summary.mapDrawn = !m_options.mapFile.has_value();
        summary.projection = m_frame.projection->name();
        // A drawn map has its chosen scale. For a supplied one, the distance from the centre pixel
        // to its right-hand neighbour is measured, so the figure holds for the middle of the map.
        summary.metresPerPixel =
            summary.mapDrawn
                ? m_scale
                : m_frame.metresBetween({m_frame.width / 2.0, m_frame.height / 2.0},
                                        {m_frame.width / 2.0 + 1, m_frame.height / 2.0});
        // A negative worstRecord means none has been picked yet. The comparison is strict, so the
        // earliest of equally large deviations stays.
        for (size_t i = 0; i < result.records.size(); ++i) {
            if (summary.worstRecord < 0 ||
                result.records[i].deviationPixels >
                    result.records[static_cast<size_t>(summary.worstRecord)].deviationPixels) {
                summary.worstRecord = static_cast<int>(i);
            }
        }

        // Built in the order of result.records, so database entry i and data row i of the mapping
        // table describe the same line.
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
        // Taken from the projection object in use, for drawn and supplied maps alike.
        result.files["ff1.prj"] = m_frame.projection->wkt() + "\n";
        if (summary.mapDrawn) {
            report("drawing the map", 0, 0);
            result.files["ff1.dat"] = drawMap(result, routes);
            result.files["ff1.wld"] = formatWorldFile(m_frame.world);
        } else {
            // Moved rather than copied, leaving the members spent; convert cannot be repeated on
            // the same object.
            result.files["ff1.dat"] = std::move(m_mapBytes);
            result.files["ff1.wld"] = std::move(m_worldText);
        }
        // An empty picture is how a failed drawing shows itself here. run then discards the other
        // files too.
        if (result.files["ff1.dat"].empty()) {
            return "the map could not be drawn";
        }
        return {};
    }

    // One row per record, so a route with two directions has two rows under the same number. The
    // feed's own texts pass through csvField, since names may contain commas or quotes.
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

    // Gathers streets, stops and captions in pixel coordinates and hands them to drawCityMap. It
    // needs m_frame and m_scale as set for a drawn map, and routes in ascending order for the
    // searches.
    std::string drawMap(const GtfsImport& result, const std::vector<int>& routes) const {
        const GtfsFeed& feed = result.feed;
        CityMapContent content;
        content.width = m_frame.width;
        content.height = m_frame.height;
        content.metresPerPixel = m_scale;
        std::set<std::pair<int, int>> drawn;  // shape, route
        for (const GtfsTrip& trip : feed.trips) {
            // The insert comes last so that only selected trips with a shape enter the set. The
            // key is a pair: a shape shared by routes 1 and 2 gives one street for each, while
            // further trips of the same route add nothing.
            if (trip.shape < 0 || !std::binary_search(routes.begin(), routes.end(), trip.route) ||
                !drawn.insert({trip.shape, trip.route}).second) {
                continue;
            }
            // Required by project but not read afterwards: a street merely loses the points that
            // cannot be projected.
            bool ok = true;
            MapStreet street{project(feed.shapes[static_cast<size_t>(trip.shape)], ok), trip.route};
            content.streets.push_back(std::move(street));
        }
        // A line made of stops is a street too when its route has no shape at all.
        std::set<int> shaped;
        for (const auto& [shape, route] : drawn) {
            shaped.insert(route);
        }
        for (const ImportedRecord& record : result.records) {
            // If one direction has a shape and the other is made of stops, the stop line is left
            // out, as the route is already on the map.
            if (record.fromStops && shaped.count(record.route) == 0) {
                content.streets.push_back({record.line, record.route});
            }
        }
        // A set per stop counts routes, not trips: 200 trips by two routes give 2.
        std::map<int, std::set<int>> routesAt;
        for (const GtfsTrip& trip : feed.trips) {
            if (std::binary_search(routes.begin(), routes.end(), trip.route)) {
                for (const int stop : trip.stops) {
                    routesAt[stop].insert(trip.route);
                }
            }
        }
        for (const auto& [stop, serving] : routesAt) {
            const GtfsStop& s = feed.stops[static_cast<size_t>(stop)];
            PixelPoint at;
            if (s.located && m_frame.toPixel(s.at, at)) {
                content.stops.push_back({at, s.name, static_cast<int>(serving.size())});
            }
        }
        content.title = !feed.agency.empty() ? feed.agency : feed.publisher;
        std::string credit;
        if (!feed.publisher.empty()) {
            credit = "Data: " + feed.publisher;
        }
        if (!m_options.attribution.empty()) {
            // The line break is added only when a data line precedes the attribution.
            credit += (credit.empty() ? "" : "\n") + m_options.attribution;
        }
        content.credit = credit;
        return drawCityMap(content, m_options.fontFolder);
    }

    // References, not copies: the caller's objects must stay alive while the importer runs.
    const GtfsImportOptions& m_options;
    const ImportProgress& m_progress;
    std::string m_error;
    MapFrame m_frame;
    double m_scale = 0;
    // This and m_worldText are filled only when a map is supplied.
    std::string m_mapBytes;
    std::string m_worldText;
};

}  // namespace

// Compares runs of digits by value and all else byte by byte, so "A2" comes before "A10". "7" and
// "007" rank as equal, and neither is less than the other.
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
            // Leading zeros carry no value and would spoil the length comparison. One digit is
            // kept, so "000" becomes "0".
            while (da.size() > 1 && da.front() == '0') {
                da.remove_prefix(1);
            }
            while (db.size() > 1 && db.front() == '0') {
                db.remove_prefix(1);
            }
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text. Nothing is converted, so long digit runs cannot overflow.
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
            // Compared as unsigned, so bytes above 127, as in UTF-8 letters, sort after ASCII
            // whether or not char is signed.
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        }
        ++i;
        ++j;
    }
    // At least one text is used up here, so the one with nothing left comes first: "A" before
    // "A1".
    return a.size() - i < b.size() - j;
}

// Writes nothing to disk. The files are in the result, ready for writeImportFiles, and are empty
// when result.error is set.
GtfsImport buildGtfsImport(const GtfsImportOptions& options, const ImportProgress& progress) {
    return Importer(options, progress).run();
}

// Works in two phases: all files are written in full under temporary names, then renamed over
// their targets. A failure in the first phase leaves existing files as they were. Returns an empty
// string on success.
std::string writeImportFiles(const std::filesystem::path& folder,
                             const std::map<std::string, std::string>& files) {
    std::error_code error;
    // A folder that already exists is not an error here; the test below also catches a path that
    // is no folder.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        return folder.string() + ": cannot make the folder";
    }
    // umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::vector<std::pair<std::string, std::filesystem::path>> staged;  // temporary, final
    auto removeStaged = [&] {
        for (const auto& [temporary, final] : staged) {
            ::unlink(temporary.c_str());
        }
    };
    for (const auto& [name, bytes] : files) {
        // The temporary file lives in the target folder because rename cannot cross file systems.
        std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
        // mkstemp replaces the X characters in pattern with the name it chose, so pattern must be
        // read after the call.
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            removeStaged();
            return (folder / name).string() + ": cannot write (" + std::strerror(errno) + ")";
        }
        // Listed as soon as the file exists, so that every later failure removes this one as well.
        staged.emplace_back(pattern, folder / name);
        // mkstemp creates files for the owner alone. This restores the usual rights: a mask of 022
        // gives 0644.
        bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
        ok = ok && writeAll(fd, bytes);
        // The contents must reach the disk before the rename, or a crash could leave the final
        // name on an incomplete file.
        ok = ok && ::fsync(fd) == 0;
        // Saved at once because close may overwrite errno.
        const int savedErrno = errno;
        // close stands first in the expression so that the descriptor is released even when an
        // earlier step failed.
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            removeStaged();
            return (folder / name).string() + ": cannot write (" + std::strerror(savedErrno) + ")";
        }
    }
    // Each rename replaces its file in one step, but the group is not one step. If the third
    // fails, i is 2: two files are new, the rest are old, and the message says so.
    for (size_t i = 0; i < staged.size(); ++i) {
        if (::rename(staged[i].first.c_str(), staged[i].second.c_str()) != 0) {
            // Only a folder that changed under us fails here; say which files are new.
            const std::string reason = std::strerror(errno);
            // Starts at i because the earlier temporary names are gone after their renames.
            for (size_t k = i; k < staged.size(); ++k) {
                ::unlink(staged[k].first.c_str());
            }
            return staged[i].second.string() + ": cannot replace (" + reason + "); " +
                   std::to_string(i) + " of the files were replaced";
        }
    }
    // Syncing the folder makes the renames themselves last through a crash. This is a best effort:
    // the files are already in place, so a failure here is not reported.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}
