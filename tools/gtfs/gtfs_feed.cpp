/*
 * Turns a GTFS feed, zipped or as a folder, into vectors of routes, trips, shapes and stops that
 * refer to one another by index. The text of the known tables is first loaded into a FeedFiles
 * map, and Parser then reads that map table by table through CsvReader. The order of the tables
 * matters: trips look up routes and shapes, and stop times look up trips and stops, in id maps
 * filled by the earlier steps. The first error ends the work and comes back as text in the result;
 * what was parsed up to then stays in the feed.
 */
#include "tools/gtfs/gtfs_feed.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "tools/gtfs/csv_reader.h"

namespace {

// Both the zip and the folder reader pick files by this list, so a table that Parser should read
// has to be named here first.
constexpr std::array<std::string_view, 7> kTables = {"agency.txt",    "feed_info.txt", "routes.txt",
                                                     "trips.txt",     "shapes.txt",    "stops.txt",
                                                     "stop_times.txt"};

// A table larger than this is no GTFS table but a damaged or hostile archive.
constexpr uint64_t kMaxTableBytes = 2ULL << 30;

// Returns an empty string on success, otherwise the message. Tables are stored as they are read,
// so after a failure files may already hold some of them.
std::string readZip(const std::filesystem::path& feed, FeedFiles& files) {
    int code = 0;
    zip_t* archive = zip_open(feed.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        // zip_open leaves only a code when it fails, so an error object is built to get its text.
        // That text belongs to the object, which is why the message is put together before
        // zip_error_fini.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string message =
            feed.string() + ": not a readable zip archive (" + zip_error_strerror(&error) + ")";
        zip_error_fini(&error);
        return message;
    }
    // Closes the archive on each of the returns below. zip_discard suits an archive opened for
    // reading, as it closes without writing anything back.
    const std::unique_ptr<zip_t, void (*)(zip_t*)> closer(archive, zip_discard);
    // Feeds are sometimes zipped with their folder: take each table from the shallowest entry.
    std::map<std::string, std::pair<size_t, zip_uint64_t>> chosen;  // name: depth, index
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (raw == nullptr) {
            continue;
        }
        const std::string_view name(raw);
        const size_t slash = name.rfind('/');
        const std::string_view base =
            slash == std::string_view::npos ? name : name.substr(slash + 1);
        // Only the part after the last slash has to match, and the match is exact, including case.
        // Paths with __MACOSX are the extra entries macOS adds when zipping, and must not stand in
        // for a real table.
        if (std::find(kTables.begin(), kTables.end(), base) == kTables.end() ||
            name.find("__MACOSX") != std::string_view::npos) {
            continue;
        }
        const size_t depth = static_cast<size_t>(std::count(name.begin(), name.end(), '/'));
        auto it = chosen.find(std::string(base));
        // Depth is the number of slashes: stops.txt has 0 and feed/stops.txt has 1, so the first
        // wins wherever it stands in the archive. At equal depth the earlier entry stays.
        if (it == chosen.end() || depth < it->second.first) {
            chosen[std::string(base)] = {depth, static_cast<zip_uint64_t>(i)};
        }
    }
    for (const auto& [base, where] : chosen) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip marks in valid which members it filled in; size may be used only when its bit is
        // set.
        if (zip_stat_index(archive, where.second, 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0) {
            return feed.string() + ": cannot read " + base + " in the archive";
        }
        // Checked before the buffer is allocated, because the size the archive states decides how
        // much memory is taken. A table of exactly 2 GiB still passes.
        if (stat.size > kMaxTableBytes) {
            return feed.string() + ": " + base + " in the archive is larger than 2 GiB";
        }
        zip_file_t* file = zip_fopen_index(archive, where.second, 0);
        if (file == nullptr) {
            return feed.string() + ": cannot read " + base + " in the archive (" +
                   zip_strerror(archive) + ")";
        }
        std::string data(static_cast<size_t>(stat.size), '\0');
        const zip_int64_t read = zip_fread(file, data.data(), data.size());
        // A failed read gives -1 and a short one fewer bytes than stated; neither equals the size,
        // so a partly read table is not stored.
        const bool whole = read == static_cast<zip_int64_t>(data.size());
        // The error text belongs to the open file, so it is copied before zip_fclose releases it.
        std::string reason = whole ? "" : zip_file_strerror(file);
        zip_fclose(file);
        if (!whole) {
            return feed.string() + ": cannot read " + base + " in the archive (" + reason + ")";
        }
        files[base] = std::move(data);
    }
    return {};
}

std::string readFolder(const std::filesystem::path& feed, FeedFiles& files) {
    for (const std::string_view table : kTables) {
        const std::filesystem::path file = feed / table;
        std::error_code error;
        // A missing table is no error at this level; Parser decides which ones it cannot do
        // without. The error_code overload keeps a failed lookup from throwing.
        if (!std::filesystem::is_regular_file(file, error)) {
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that exists but cannot be opened has its fail bit set without the end-of-file
        // bit, and is reported here instead of passing as an empty table.
        if (!in.good() && !in.eof()) {
            return file.string() + ": cannot read the file";
        }
        files[std::string(table)] = std::move(data);
    }
    return {};
}

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: from_chars stops at the first character it cannot use, so
    // for "12.5x" end falls short and the value is refused. from_chars also accepts "inf" and
    // "nan", which isfinite turns away. It ignores the locale, so the decimal sign is always a
    // point.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> parseWhole(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "5.0" is refused because parsing stops at the point, and a number too big for long long
    // comes back as an error. Negative numbers do pass, so callers that need 0 or more test for
    // that themselves.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Quotes a field for a message and keeps the message short: of a 45-byte text the first 40 bytes
// are shown, followed by dots.
std::string shownText(std::string_view text) {
    constexpr size_t kMaxShown = 40;
    std::string out = "'" + std::string(text.substr(0, kMaxShown));
    return out + (text.size() > kMaxShown ? "...'" : "'");
}

// Opens a table and reads its header; the named columns must all be there.
class Table {
public:
    // The reader keeps a view of the string inside files, so the map must outlive the Table and
    // its entry must not change meanwhile. Without the table m_reader stays empty, and then open
    // and reader must not be called.
    Table(const FeedFiles& files, std::string_view name) {
        const auto it = files.find(std::string(name));
        if (it != files.end()) {
            m_reader.emplace(it->second, std::string(name));
        }
    }
    bool present() const { return m_reader.has_value(); }
    CsvReader& reader() { return *m_reader; }

    // False (with error) when the header cannot be read or lacks a required column.
    bool open(std::initializer_list<std::string_view> required, std::string& error) {
        if (!m_reader->readHeader()) {
            error = m_reader->error();
            return false;
        }
        // Optional columns are not listed by the callers; they get -1 from column later and read
        // as empty fields.
        for (const std::string_view name : required) {
            if (m_reader->column(name) < 0) {
                error = m_reader->fileName() + ":1: no column " + std::string(name);
                return false;
            }
        }
        return true;
    }

private:
    std::optional<CsvReader> m_reader;
};

// A coordinate of a record: a number within its range, or an error naming the line.
bool readCoordinate(CsvReader& in, int column, double limit, double& into, std::string& error) {
    const std::string_view text = in.field(column);
    const std::optional<double> value = parseDouble(text);
    // The limit also picks the word for the message, so latitudes have to be passed with exactly
    // 90.
    const char* name = limit == 90 ? "latitude" : "longitude";
    if (!value) {
        error = in.at(std::string(name) + " " + shownText(text) + " is not a number");
        return false;
    }
    // The limits themselves are allowed: a latitude of 90 passes and 90.1 is refused. On failure
    // into keeps its old value.
    if (std::abs(*value) > limit) {
        error = in.at(std::string(name) + " " + std::string(text) + " is outside -" +
                      std::to_string(static_cast<int>(limit)) + " to " +
                      std::to_string(static_cast<int>(limit)));
        return false;
    }
    into = *value;
    return true;
}

// Holds the id maps that link the tables during one parse. The read methods share a convention:
// false means error has been set, and an optional table that is absent counts as success.
class Parser {
public:
    explicit Parser(const FeedFiles& files) : m_files(files) {}

    FeedParse run() {
        FeedParse result;
        GtfsFeed& feed = result.feed;
        // readRoutes and readTrips open their tables without asking present, so both must be known
        // to exist before the chain below starts.
        for (const char* required : {"routes.txt", "trips.txt"}) {
            if (m_files.find(required) == m_files.end()) {
                result.error = std::string("the feed has no ") + required;
                return result;
            }
        }
        // The && chain fixes the order and stops at the first failure. Moving readTrips ahead of
        // readRoutes would drop its trips as having unknown routes, and readStopTimes finds
        // nothing until trips and stops are indexed.
        std::string& error = result.error;
        (void)(readNames(feed, error) && readRoutes(feed, error) && readShapes(feed, error) &&
               readTrips(feed, error) && readStops(feed, error) && readStopTimes(feed, error));
        return result;
    }

private:
    bool readNames(GtfsFeed& feed, std::string& error) {
        Table info(m_files, "feed_info.txt");
        if (info.present()) {
            if (!info.open({}, error)) {
                return false;
            }
            const int publisher = info.reader().column("feed_publisher_name");
            // The first publisher name that is not empty is kept, but the loop still runs to the
            // end so that a malformed later record is reported.
            while (info.reader().next()) {
                if (feed.publisher.empty()) {
                    feed.publisher = std::string(info.reader().field(publisher));
                }
            }
            if (!info.reader().error().empty()) {
                error = info.reader().error();
                return false;
            }
        }
        Table agency(m_files, "agency.txt");
        if (agency.present()) {
            if (!agency.open({}, error)) {
                return false;
            }
            const int name = agency.reader().column("agency_name");
            while (agency.reader().next()) {
                const std::string_view text = agency.reader().field(name);
                if (!text.empty()) {
                    // Two agencies A and B give "A, B"; records without a name add no stray comma.
                    feed.agency += (feed.agency.empty() ? "" : ", ") + std::string(text);
                }
            }
            if (!agency.reader().error().empty()) {
                error = agency.reader().error();
                return false;
            }
        }
        return true;
    }

    bool readRoutes(GtfsFeed& feed, std::string& error) {
        Table table(m_files, "routes.txt");
        if (!table.open({"route_id"}, error)) {
            return false;
        }
        CsvReader& in = table.reader();
        const int id = in.column("route_id");
        const int shortName = in.column("route_short_name");
        const int longName = in.column("route_long_name");
        while (in.next()) {
            GtfsRoute route{std::string(in.field(id)), std::string(in.field(shortName)),
                            std::string(in.field(longName))};
            if (route.id.empty()) {
                error = in.at("a route without route_id");
                return false;
            }
            // The index is the size before the push below, so map and vector stay in step. emplace
            // does not replace an existing key, and its false result reveals the repeated id.
            if (!m_routeIndex.emplace(route.id, static_cast<int>(feed.routes.size())).second) {
                error = in.at("route_id " + shownText(route.id) + " is used twice");
                return false;
            }
            feed.routes.push_back(std::move(route));
        }
        // next returns false both at the end of the table and on a bad record; only the reader's
        // error tells them apart.
        error = in.error();
        return error.empty();
    }

    bool readShapes(GtfsFeed& feed, std::string& error) {
        Table table(m_files, "shapes.txt");
        if (!table.present()) {
            return true;
        }
        if (!table.open({"shape_id", "shape_pt_lat", "shape_pt_lon", "shape_pt_sequence"}, error)) {
            return false;
        }
        CsvReader& in = table.reader();
        const int id = in.column("shape_id");
        const int lat = in.column("shape_pt_lat");
        const int lon = in.column("shape_pt_lon");
        const int sequence = in.column("shape_pt_sequence");
        // Points are collected per shape together with their sequence number, since records of one
        // shape may be scattered through the table or out of order.
        std::vector<std::vector<std::pair<long long, GeoPoint>>> points;
        while (in.next()) {
            const std::string_view shape = in.field(id);
            GeoPoint at;
            if (!readCoordinate(in, lat, 90, at.lat, error) ||
                !readCoordinate(in, lon, 180, at.lon, error)) {
                return false;
            }
            const std::optional<long long> order = parseWhole(in.field(sequence));
            if (!order || *order < 0) {
                error = in.at("shape_pt_sequence " + shownText(in.field(sequence)) +
                              " is not a whole number of 0 or more");
                return false;
            }
            // The current size becomes the index only if the id is new; otherwise it refers to the
            // shape's existing entry. shapeIds, points and later feed.shapes grow in the same
            // order, so one index serves the three.
            auto [it, added] =
                m_shapeIndex.try_emplace(std::string(shape), static_cast<int>(points.size()));
            if (added) {
                feed.shapeIds.emplace_back(shape);
                points.emplace_back();
            }
            points[static_cast<size_t>(it->second)].emplace_back(*order, at);
        }
        if (!in.error().empty()) {
            error = in.error();
            return false;
        }
        feed.shapes.reserve(points.size());
        for (auto& shape : points) {
            // Sequence numbers need not be consecutive: 10, 5, 7 is drawn as 5, 7, 10. The stable
            // sort leaves points with equal numbers in file order.
            std::stable_sort(shape.begin(), shape.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<GeoPoint> line;
            line.reserve(shape.size());
            for (const auto& point : shape) {
                line.push_back(point.second);
            }
            feed.shapes.push_back(std::move(line));
        }
        return true;
    }

    bool readTrips(GtfsFeed& feed, std::string& error) {
        Table table(m_files, "trips.txt");
        if (!table.open({"route_id", "trip_id"}, error)) {
            return false;
        }
        CsvReader& in = table.reader();
        const int route = in.column("route_id");
        const int id = in.column("trip_id");
        const int direction = in.column("direction_id");
        const int shape = in.column("shape_id");
        while (in.next()) {
            const auto routeIt = m_routeIndex.find(std::string(in.field(route)));
            // Because such a trip never enters m_tripIndex, its stop times are dropped later as
            // well.
            if (routeIt == m_routeIndex.end()) {
                continue;  // a trip of a route the feed does not list cannot be drawn or numbered
            }
            GtfsTrip trip;
            trip.route = routeIt->second;
            const std::string_view directionText = in.field(direction);
            // A missing column or an empty field leaves the default 0, while a value such as "2"
            // fails the whole parse.
            if (directionText == "1") {
                trip.direction = 1;
            } else if (!directionText.empty() && directionText != "0") {
                error = in.at("direction_id " + shownText(directionText) + " is neither 0 nor 1");
                return false;
            }
            const auto shapeIt = m_shapeIndex.find(std::string(in.field(shape)));
            // An id that shapes.txt did not supply is tolerated: the trip is kept with -1, so
            // users of trip.shape must test it before indexing.
            trip.shape = shapeIt == m_shapeIndex.end() ? -1 : shapeIt->second;
            // This index is also the trip's place in the visits of readStopTimes, so a trip must
            // be pushed whenever its id is added.
            if (!m_tripIndex.emplace(std::string(in.field(id)), static_cast<int>(feed.trips.size()))
                     .second) {
                error = in.at("trip_id " + shownText(in.field(id)) + " is used twice");
                return false;
            }
            feed.trips.push_back(std::move(trip));
        }
        error = in.error();
        return error.empty();
    }

    bool readStops(GtfsFeed& feed, std::string& error) {
        Table table(m_files, "stops.txt");
        if (!table.present()) {
            return true;
        }
        if (!table.open({"stop_id"}, error)) {
            return false;
        }
        CsvReader& in = table.reader();
        const int id = in.column("stop_id");
        const int name = in.column("stop_name");
        const int lat = in.column("stop_lat");
        const int lon = in.column("stop_lon");
        while (in.next()) {
            GtfsStop stop;
            stop.id = std::string(in.field(id));
            stop.name = std::string(in.field(name));
            // Entrances, generic nodes and boarding areas may come without a position.
            if (!in.field(lat).empty() || !in.field(lon).empty()) {
                if (!readCoordinate(in, lat, 90, stop.at.lat, error) ||
                    !readCoordinate(in, lon, 180, stop.at.lon, error)) {
                    return false;
                }
                // Without this flag a stop that has no position would look like one at 0, 0, the
                // default of GeoPoint.
                stop.located = true;
            }
            // emplace leaves an existing id alone, so stop times lead to the first stop with that
            // id. The push that follows is unconditional, which keeps the indices of later stops
            // right.
            m_stopIndex.emplace(std::string(in.field(id)), static_cast<int>(feed.stops.size()));
            feed.stops.push_back(std::move(stop));
        }
        error = in.error();
        return error.empty();
    }

    bool readStopTimes(GtfsFeed& feed, std::string& error) {
        Table table(m_files, "stop_times.txt");
        if (!table.present()) {
            return true;
        }
        if (!table.open({"trip_id", "stop_id", "stop_sequence"}, error)) {
            return false;
        }
        CsvReader& in = table.reader();
        const int trip = in.column("trip_id");
        const int stop = in.column("stop_id");
        const int sequence = in.column("stop_sequence");
        // Has one list per trip, under the same index as feed.trips, so the trips must be complete
        // by now.
        std::vector<std::vector<std::pair<long long, int>>> visits(feed.trips.size());
        while (in.next()) {
            const std::optional<long long> order = parseWhole(in.field(sequence));
            // Tested before the ids are looked up, so a bad number is an error even in a record
            // that would otherwise be skipped.
            if (!order || *order < 0) {
                error = in.at("stop_sequence " + shownText(in.field(sequence)) +
                              " is not a whole number of 0 or more");
                return false;
            }
            const auto tripIt = m_tripIndex.find(std::string(in.field(trip)));
            const auto stopIt = m_stopIndex.find(std::string(in.field(stop)));
            if (tripIt == m_tripIndex.end() || stopIt == m_stopIndex.end()) {
                continue;
            }
            // A stop may come up several times in one trip, as on a loop, and each visit is kept.
            visits[static_cast<size_t>(tripIt->second)].emplace_back(*order, stopIt->second);
        }
        if (!in.error().empty()) {
            error = in.error();
            return false;
        }
        for (size_t t = 0; t < visits.size(); ++t) {
            auto& list = visits[t];
            // Visits recorded as 3, 1, 2 come out as 1, 2, 3; equal numbers stay in file order.
            // The numbers are then left behind and only the stop indices go into the trip.
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& visit : list) {
                feed.trips[t].stops.push_back(visit.second);
            }
        }
        return true;
    }

    // Only a reference, so the map must live as long as the Parser.
    const FeedFiles& m_files;
    // These maps lead from an id in the feed to an index in the matching GtfsFeed vector. They are
    // needed only while parsing and go away with the Parser.
    std::unordered_map<std::string, int> m_routeIndex;
    std::unordered_map<std::string, int> m_shapeIndex;
    std::unordered_map<std::string, int> m_tripIndex;
    std::unordered_map<std::string, int> m_stopIndex;
};

}  // namespace

std::string readFeedFiles(const std::filesystem::path& feed, FeedFiles& files) {
    std::error_code error;
    const auto status = std::filesystem::status(feed, error);
    // A path that cannot be examined gets the same message as one that does not exist.
    if (error || !std::filesystem::exists(status)) {
        return feed.string() + ": no such file or folder";
    }
    // status follows symbolic links, so a link to a folder or to an archive works like its target.
    if (std::filesystem::is_directory(status)) {
        return readFolder(feed, files);
    }
    if (!std::filesystem::is_regular_file(status)) {
        return feed.string() + ": neither a zip archive nor a folder";
    }
    return readZip(feed, files);
}

// The result holds its own copies of the strings, so files may be discarded after the call.
FeedParse parseGtfsFeed(const FeedFiles& files) {
    return Parser(files).run();
}

FeedParse loadGtfsFeed(const std::filesystem::path& feed, const FeedLimits& limits,
                       const FeedProgress& progress) {
    (void)limits;
    (void)progress;
    FeedFiles files;
    FeedParse result;
    // When reading fails, the feed returned is empty and nothing is parsed, even if some tables
    // had been loaded.
    if (std::string error = readFeedFiles(feed, files); !error.empty()) {
        result.error = std::move(error);
        return result;
    }
    return parseGtfsFeed(files);
}
