#include "import/gtfs_feed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "files/number_text.h"
#include "import/csv_reader.h"
#include "import/shown_text.h"

namespace korvane::gtfs {

using files::failure;
using files::Failure;
using files::parseDouble;
using files::Result;
using files::Status;

namespace {

constexpr std::array<std::string_view, 7> kTables = {"agency.txt",    "feed_info.txt", "routes.txt",
                                                     "trips.txt",     "shapes.txt",    "stops.txt",
                                                     "stop_times.txt"};

// How often a table's reading is reported: often enough for a moving line, seldom enough to cost
// nothing.
constexpr uint64_t kProgressBytes = uint64_t{4} << 20;

// "2 GiB", "512 KiB", "1000 bytes": a limit as a person would write it.
std::string sizeText(uint64_t bytes) {
    for (const auto& [shift, unit] : {std::pair{30, " GiB"}, {20, " MiB"}, {10, " KiB"}}) {
        if (bytes != 0 && bytes % (uint64_t{1} << shift) == 0) {
            return std::to_string(bytes >> shift) + unit;
        }
    }
    return std::to_string(bytes) + " bytes";
}

std::string systemError(int code) {
    return std::error_code(code, std::generic_category()).message();
}

// One table's bytes, read in order from an archive's entry, a file or memory.
class TableFile {
public:
    virtual ~TableFile() = default;
    // As CsvReader::Source.
    virtual Result<size_t> read(char* buffer, size_t size) = 0;
    // What the archive or the file system says the table holds, 0 when unknown: for showing
    // progress only, never for sizing anything, as an archive may lie.
    virtual uint64_t claimedSize() const { return 0; }
};

// Where a feed's tables come from.
class FeedSource {
public:
    virtual ~FeedSource() = default;
    virtual bool has(std::string_view table) const = 0;
    // The table (which has() it) opened for reading, or the failure naming it.
    virtual Result<std::unique_ptr<TableFile>> open(std::string_view table) = 0;
};

// libzip's reason for a failed read, told apart into a damaged archive (which the user has to
// fetch again) and other failures.
std::string zipReason(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    const bool damaged = code == ZIP_ER_CRC || code == ZIP_ER_INCONS || code == ZIP_ER_EOF ||
                         code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA;
    return std::string(damaged ? "damaged archive (" : "cannot read (") +
           zip_error_strerror(error) + ")";
}

class ZipEntry : public TableFile {
public:
    ZipEntry(zip_file_t* file, std::string where, std::optional<uint64_t> claimedSize)
        : m_file(file), m_where(std::move(where)), m_claimedSize(claimedSize) {}
    ~ZipEntry() override { zip_fclose(m_file); }
    ZipEntry(const ZipEntry&) = delete;
    ZipEntry& operator=(const ZipEntry&) = delete;

    // libzip checks the entry's CRC when its end is read, so that the 0 which ends a table comes
    // only from an entry that is whole; the entry's size it checks for stored entries only, so
    // an entry that holds other than the archive's directory says is refused here.
    Result<size_t> read(char* buffer, size_t size) override {
        const zip_int64_t got = zip_fread(m_file, buffer, size);
        if (got < 0) {
            return failure(m_where + ": " + zipReason(zip_file_get_error(m_file)));
        }
        m_read += static_cast<uint64_t>(got);
        if (got == 0 && m_claimedSize && *m_claimedSize != m_read) {
            return failure(m_where + ": damaged archive (it holds " + std::to_string(m_read) +
                           " bytes, the archive's directory says " +
                           std::to_string(*m_claimedSize) + ")");
        }
        return static_cast<size_t>(got);
    }
    uint64_t claimedSize() const override { return m_claimedSize.value_or(0); }

private:
    zip_file_t* m_file;
    std::string m_where;  // "feed.zip: gtfs/stops.txt in the archive"
    std::optional<uint64_t> m_claimedSize;
    uint64_t m_read = 0;
};

class ZipFeed : public FeedSource {
public:
    // The archive, opened for its tables to be read.
    static Result<std::unique_ptr<ZipFeed>> open(const std::filesystem::path& path) {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (archive == nullptr) {
            zip_error_t reason;
            zip_error_init_with_code(&reason, code);
            Failure refused{escapedText(path.string()) + ": not a readable zip archive (" +
                            zip_error_strerror(&reason) + ")"};
            zip_error_fini(&reason);
            return refused;
        }
        return std::unique_ptr<ZipFeed>(new ZipFeed(archive, escapedText(path.string())));
    }
    ~ZipFeed() override { zip_discard(m_archive); }
    ZipFeed(const ZipFeed&) = delete;
    ZipFeed& operator=(const ZipFeed&) = delete;

    bool has(std::string_view table) const override {
        return m_chosen.find(std::string(table)) != m_chosen.end();
    }

    Result<std::unique_ptr<TableFile>> open(std::string_view table) override {
        const zip_uint64_t index = m_chosen.at(std::string(table)).second;
        const std::string where =
            m_name + ": " + escapedText(zip_get_name(m_archive, index, 0)) + " in the archive";
        zip_stat_t stat;
        zip_stat_init(&stat);
        std::optional<uint64_t> claimed;
        if (zip_stat_index(m_archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
            claimed = stat.size;
        }
        zip_file_t* file = zip_fopen_index(m_archive, index, 0);
        if (file == nullptr) {
            return failure(where + ": " + zipReason(zip_get_error(m_archive)));
        }
        return std::unique_ptr<TableFile>(std::make_unique<ZipEntry>(file, where, claimed));
    }

private:
    ZipFeed(zip_t* archive, std::string name) : m_archive(archive), m_name(std::move(name)) {
        // Feeds are sometimes zipped with their folder: each table comes from its shallowest
        // entry, and macOS's resource forks are no tables.
        const zip_int64_t entries = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
            if (raw == nullptr) {
                continue;
            }
            const std::string_view entry(raw);
            const size_t slash = entry.rfind('/');
            const std::string_view base =
                slash == std::string_view::npos ? entry : entry.substr(slash + 1);
            if (std::find(kTables.begin(), kTables.end(), base) == kTables.end() ||
                entry.find("__MACOSX") != std::string_view::npos) {
                continue;
            }
            const size_t depth = static_cast<size_t>(std::count(entry.begin(), entry.end(), '/'));
            auto it = m_chosen.find(std::string(base));
            if (it == m_chosen.end() || depth < it->second.first) {
                m_chosen[std::string(base)] = {depth, static_cast<zip_uint64_t>(i)};
            }
        }
    }

    zip_t* m_archive;
    std::string m_name;  // the archive's path, as messages show it
    std::map<std::string, std::pair<size_t, zip_uint64_t>> m_chosen;  // table: depth, index
};

// What a file that is no regular file is, for a message.
const char* kindOf(mode_t mode) {
    return S_ISDIR(mode)                    ? "a folder"
           : S_ISFIFO(mode)                 ? "a FIFO"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
           : S_ISSOCK(mode)                 ? "a socket"
                                            : "neither a file nor a folder";
}

// A table in a folder, read through the POSIX calls themselves: a FIFO or a device in the
// folder must be refused without blocking on it, which needs open's O_NONBLOCK and fstat on the
// very file opened (the standard streams and QFile offer neither).
class FolderFile : public TableFile {
public:
    // The file, opened to be read.
    static Result<std::unique_ptr<TableFile>> open(const std::filesystem::path& path) {
        const std::string shown = escapedText(path.string());
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            return failure(shown + ": cannot read the file (" + systemError(errno) + ")");
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return failure(shown + ": not a regular file (" + kindOf(info.st_mode) + ")");
        }
        return std::unique_ptr<TableFile>(
            new FolderFile(fd, shown, static_cast<uint64_t>(info.st_size)));
    }
    ~FolderFile() override { ::close(m_fd); }
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

    Result<size_t> read(char* buffer, size_t size) override {
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, size);
            if (got >= 0) {
                return static_cast<size_t>(got);
            }
            if (errno != EINTR) {
                return failure(m_shown + ": cannot read the file (" + systemError(errno) + ")");
            }
        }
    }
    uint64_t claimedSize() const override { return m_size; }

private:
    FolderFile(int fd, std::string shown, uint64_t size)
        : m_fd(fd), m_shown(std::move(shown)), m_size(size) {}

    int m_fd;
    std::string m_shown;
    uint64_t m_size;
};

class FolderFeed : public FeedSource {
public:
    // Looks at every table of the folder before anything is read, so that a table that cannot
    // be read is named at once: a FIFO, a device, a folder or a dangling link in a table's place
    // is an error, not a table left out.
    static Result<std::unique_ptr<FolderFeed>> open(const std::filesystem::path& folder) {
        auto feed = std::unique_ptr<FolderFeed>(new FolderFeed(folder));
        for (const std::string_view table : kTables) {
            const std::filesystem::path file = folder / table;
            const std::string shown = escapedText(file.string());
            struct stat info {};
            if (::stat(file.c_str(), &info) == 0) {
                if (!S_ISREG(info.st_mode)) {
                    return failure(shown + ": not a regular file (" + kindOf(info.st_mode) + ")");
                }
                feed->m_present.emplace_back(table);
            } else if (errno != ENOENT) {
                return failure(shown + ": cannot read the file (" + systemError(errno) + ")");
            } else if (::lstat(file.c_str(), &info) == 0) {
                return failure(shown + ": a symbolic link to nothing");
            }
        }
        return feed;
    }

    bool has(std::string_view table) const override {
        return std::find(m_present.begin(), m_present.end(), table) != m_present.end();
    }
    Result<std::unique_ptr<TableFile>> open(std::string_view table) override {
        return FolderFile::open(m_folder / table);
    }

private:
    explicit FolderFeed(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    std::filesystem::path m_folder;
    std::vector<std::string_view> m_present;  // of kTables
};

// The feed at the path: a folder or a zip archive.
Result<std::unique_ptr<FeedSource>> openFeed(const std::filesystem::path& feed) {
    std::error_code code;
    const auto status = std::filesystem::status(feed, code);
    if (!std::filesystem::exists(status)) {
        return failure(escapedText(feed.string()) + ": no such file or folder");
    }
    if (std::filesystem::is_directory(status)) {
        return FolderFeed::open(feed);
    }
    if (!std::filesystem::is_regular_file(status)) {
        return failure(escapedText(feed.string()) + ": neither a zip archive nor a folder");
    }
    return ZipFeed::open(feed);
}

// The one allowance of bytes for all the tables of a feed, counted as they are read, and the
// progress shown while they are.
class Budget {
public:
    Budget(std::string feedName, uint64_t maxBytes, FeedProgress progress)
        : m_feedName(std::move(feedName)), m_max(maxBytes), m_progress(std::move(progress)) {}

    // Reads from the table as CsvReader::Source does, never more than one byte past the
    // allowance, and fails once it is passed.
    Result<size_t> read(TableFile& file, std::string_view table, uint64_t& tableBytes, char* buffer,
                        size_t size) {
        const uint64_t room = m_max - m_used;  // reading stops once the allowance is passed
        const size_t ask = room < size ? static_cast<size_t>(room) + 1 : size;
        const Result<size_t> got = file.read(buffer, ask);
        if (!got || *got == 0) {
            if (got) {
                report(table, tableBytes, file.claimedSize());
            }
            return got;
        }
        const uint64_t before = tableBytes;
        m_used += *got;
        tableBytes += *got;
        if (m_used > m_max) {
            return failure(m_feedName + ": the feed's tables are larger than " + sizeText(m_max) +
                           " together (" + std::string(table) + " passed it); nothing read beyond");
        }
        if (before / kProgressBytes != tableBytes / kProgressBytes) {
            report(table, tableBytes, file.claimedSize());
        }
        return got;
    }

    void report(std::string_view table, uint64_t bytes, uint64_t total) const {
        if (m_progress) {
            m_progress(table, bytes, total);
        }
    }

private:
    std::string m_feedName;
    uint64_t m_max;
    uint64_t m_used = 0;
    FeedProgress m_progress;
};

std::optional<long long> parseWhole(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A field of the feed as a message shows it: quoted, cut short (not inside a UTF-8 character)
// and with control characters escaped.
std::string shownText(std::string_view text) {
    constexpr size_t kMaxShown = 40;
    size_t cut = std::min(text.size(), kMaxShown);
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return "'" + escapedText(text.substr(0, cut)) + (cut < text.size() ? "...'" : "'");
}

// A table of the feed, opened when it is read and read through the feed's budget.
class Table {
public:
    Table(FeedSource& feed, Budget& budget, std::string_view name)
        : m_feed(feed), m_budget(budget), m_name(name) {}
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    bool present() const { return m_feed.has(m_name); }
    CsvReader& reader() { return *m_reader; }

    // Opens the table and reads its header; fails when it cannot be read or the header lacks a
    // required column.
    Status open(std::initializer_list<std::string_view> required) {
        Result<std::unique_ptr<TableFile>> file = m_feed.open(m_name);
        if (!file) {
            return file.failure();
        }
        m_file = std::move(file).value();
        m_budget.report(m_name, 0, m_file->claimedSize());
        m_reader.emplace(
            [this](char* buffer, size_t size) {
                return m_budget.read(*m_file, m_name, m_read, buffer, size);
            },
            std::string(m_name));
        if (!m_reader->readHeader()) {
            return failure(m_reader->error());
        }
        for (const std::string_view name : required) {
            if (m_reader->column(name) < 0) {
                // On the header's own line, which blank lines before it push down.
                return failure(m_reader->at("no column " + std::string(name)));
            }
        }
        return {};
    }

    // Success when the records were read to the table's end, else the reader's error.
    Status finished() const {
        return m_reader->error().empty() ? Status() : Status(failure(m_reader->error()));
    }

private:
    FeedSource& m_feed;
    Budget& m_budget;
    std::string_view m_name;
    std::unique_ptr<TableFile> m_file;
    uint64_t m_read = 0;  // bytes of the table read so far
    std::optional<CsvReader> m_reader;
};

// A coordinate of a record: a number within its range, or the failure naming the line.
Result<double> readCoordinate(const CsvReader& in, int column, double limit) {
    const std::string_view text = in.field(column);
    const std::optional<double> value = parseDouble(text);
    const char* name = limit == 90 ? "latitude" : "longitude";
    if (!value) {
        return failure(in.at(std::string(name) + " " + shownText(text) + " is not a number"));
    }
    if (std::abs(*value) > limit) {
        return failure(in.at(std::string(name) + " " + escapedText(text) + " is outside -" +
                             std::to_string(static_cast<int>(limit)) + " to " +
                             std::to_string(static_cast<int>(limit))));
    }
    return *value;
}

// A point of a record, latitude first as the columns' messages come.
Result<GeoPoint> readPoint(const CsvReader& in, int latColumn, int lonColumn) {
    const Result<double> lat = readCoordinate(in, latColumn, 90);
    if (!lat) {
        return lat.failure();
    }
    const Result<double> lon = readCoordinate(in, lonColumn, 180);
    if (!lon) {
        return lon.failure();
    }
    return GeoPoint{*lon, *lat};
}

// shape_dist_traveled of a record: NaN where the column is blank, or the failure naming the line.
Result<double> readDistance(const CsvReader& in, int column) {
    const std::string_view text = in.field(column);
    if (text.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const std::optional<double> value = parseDouble(text);
    if (!value) {
        return failure(in.at("shape_dist_traveled " + shownText(text) + " is not a number"));
    }
    return *value;
}

// Ids to indices, looked up by the field's own bytes without making a string of them.
struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using IdIndex = std::unordered_map<std::string, int, IdHash, std::equal_to<>>;

// Sorts a shape's points or a trip's calls (and their distances, when the feed has them) by
// their sequence numbers, stably: rows of one number keep the feed's order. Feeds mostly list
// them in order already, which costs a look only. orders is emptied, and the lists lose the
// room they grew with.
template <typename T>
void putInOrder(std::vector<long long>& orders, std::vector<T>& items,
                std::vector<double>& distances) {
    if (!std::is_sorted(orders.begin(), orders.end())) {
        std::vector<size_t> by(orders.size());
        for (size_t i = 0; i < by.size(); ++i) {
            by[i] = i;
        }
        std::stable_sort(by.begin(), by.end(),
                         [&orders](size_t a, size_t b) { return orders[a] < orders[b]; });
        const auto permute = [&by](auto& list) {
            std::remove_reference_t<decltype(list)> sorted;
            sorted.reserve(list.size());
            for (const size_t i : by) {
                sorted.push_back(list[i]);
            }
            list.swap(sorted);
        };
        permute(items);
        if (!distances.empty()) {
            permute(distances);
        }
    }
    std::vector<long long>().swap(orders);
    items.shrink_to_fit();
    distances.shrink_to_fit();
}

class Parser {
public:
    Parser(FeedSource& files, Budget& budget) : m_files(files), m_budget(budget) {}

    Result<GtfsFeed> run() {
        for (const char* required : {"routes.txt", "trips.txt"}) {
            if (!m_files.has(required)) {
                return failure(std::string("the feed has no ") + required);
            }
        }
        // The tables in this order: trips name routes and shapes, calls name trips and stops.
        GtfsFeed feed;
        for (Status (Parser::*read)(GtfsFeed&) :
             {&Parser::readNames, &Parser::readRoutes, &Parser::readShapes, &Parser::readTrips,
              &Parser::readStops, &Parser::readStopTimes}) {
            if (Status done = (this->*read)(feed); !done) {
                return done.failure();
            }
        }
        return feed;
    }

private:
    Status readNames(GtfsFeed& feed) {
        Table info(m_files, m_budget, "feed_info.txt");
        if (info.present()) {
            if (Status opened = info.open({}); !opened) {
                return opened;
            }
            const int publisher = info.reader().column("feed_publisher_name");
            while (info.reader().next()) {
                if (feed.publisher.empty()) {
                    feed.publisher = std::string(info.reader().field(publisher));
                }
            }
            if (Status read = info.finished(); !read) {
                return read;
            }
        }
        Table agency(m_files, m_budget, "agency.txt");
        if (agency.present()) {
            if (Status opened = agency.open({}); !opened) {
                return opened;
            }
            const int name = agency.reader().column("agency_name");
            while (agency.reader().next()) {
                const std::string_view text = agency.reader().field(name);
                if (!text.empty()) {
                    feed.agency += (feed.agency.empty() ? "" : ", ") + std::string(text);
                }
            }
            return agency.finished();
        }
        return {};
    }

    Status readRoutes(GtfsFeed& feed) {
        Table table(m_files, m_budget, "routes.txt");
        if (Status opened = table.open({"route_id"}); !opened) {
            return opened;
        }
        CsvReader& in = table.reader();
        const int id = in.column("route_id");
        const int shortName = in.column("route_short_name");
        const int longName = in.column("route_long_name");
        while (in.next()) {
            const std::string_view routeId = in.field(id);
            if (routeId.empty()) {
                return failure(in.at("a route without route_id"));
            }
            if (m_routeIndex.find(routeId) != m_routeIndex.end()) {
                return failure(in.at("route_id " + shownText(routeId) + " is used twice"));
            }
            m_routeIndex.emplace(routeId, static_cast<int>(feed.routes.size()));
            feed.routes.push_back({std::string(routeId), std::string(in.field(shortName)),
                                   std::string(in.field(longName))});
        }
        return table.finished();
    }

    Status readShapes(GtfsFeed& feed) {
        Table table(m_files, m_budget, "shapes.txt");
        if (!table.present()) {
            return {};
        }
        if (Status opened =
                table.open({"shape_id", "shape_pt_lat", "shape_pt_lon", "shape_pt_sequence"});
            !opened) {
            return opened;
        }
        CsvReader& in = table.reader();
        const int id = in.column("shape_id");
        const int lat = in.column("shape_pt_lat");
        const int lon = in.column("shape_pt_lon");
        const int sequence = in.column("shape_pt_sequence");
        const int distance = in.column("shape_dist_traveled");
        // Each point goes straight into its shape, its shape_pt_sequence beside it until the
        // shape is put in order: no copy of the table's points is ever made.
        std::vector<std::vector<long long>> orders;
        while (in.next()) {
            const Result<GeoPoint> at = readPoint(in, lat, lon);
            if (!at) {
                return at.failure();
            }
            const std::optional<long long> order = parseWhole(in.field(sequence));
            if (!order || *order < 0) {
                return failure(in.at("shape_pt_sequence " + shownText(in.field(sequence)) +
                                     " is not a whole number of 0 or more"));
            }
            const Result<double> travelled = distance >= 0 ? readDistance(in, distance) : 0.0;
            if (!travelled) {
                return travelled.failure();
            }
            const std::string_view shape = in.field(id);
            auto it = m_shapeIndex.find(shape);
            if (it == m_shapeIndex.end()) {
                it = m_shapeIndex.emplace(shape, static_cast<int>(feed.shapes.size())).first;
                feed.shapeIds.emplace_back(shape);
                feed.shapes.emplace_back();
                feed.shapeDistances.emplace_back();
                orders.emplace_back();
            }
            const auto s = static_cast<size_t>(it->second);
            feed.shapes[s].push_back(*at);
            if (distance >= 0) {
                feed.shapeDistances[s].push_back(*travelled);
            }
            orders[s].push_back(*order);
        }
        if (Status read = table.finished(); !read) {
            return read;
        }
        for (size_t s = 0; s < orders.size(); ++s) {
            putInOrder(orders[s], feed.shapes[s], feed.shapeDistances[s]);
        }
        return {};
    }

    Status readTrips(GtfsFeed& feed) {
        Table table(m_files, m_budget, "trips.txt");
        if (Status opened = table.open({"route_id", "trip_id"}); !opened) {
            return opened;
        }
        CsvReader& in = table.reader();
        const int route = in.column("route_id");
        const int id = in.column("trip_id");
        const int direction = in.column("direction_id");
        const int shape = in.column("shape_id");
        while (in.next()) {
            const auto routeIt = m_routeIndex.find(in.field(route));
            if (routeIt == m_routeIndex.end()) {
                continue;  // a trip of a route the feed does not list cannot be drawn or numbered
            }
            GtfsTrip trip;
            trip.route = routeIt->second;
            const std::string_view directionText = in.field(direction);
            if (directionText == "1") {
                trip.direction = 1;
            } else if (!directionText.empty() && directionText != "0") {
                return failure(
                    in.at("direction_id " + shownText(directionText) + " is neither 0 nor 1"));
            }
            const auto shapeIt = m_shapeIndex.find(in.field(shape));
            trip.shape = shapeIt == m_shapeIndex.end() ? -1 : shapeIt->second;
            const std::string_view tripId = in.field(id);
            if (m_tripIndex.find(tripId) != m_tripIndex.end()) {
                return failure(in.at("trip_id " + shownText(tripId) + " is used twice"));
            }
            m_tripIndex.emplace(tripId, static_cast<int>(feed.trips.size()));
            feed.trips.push_back(std::move(trip));
        }
        return table.finished();
    }

    Status readStops(GtfsFeed& feed) {
        Table table(m_files, m_budget, "stops.txt");
        if (!table.present()) {
            return {};
        }
        if (Status opened = table.open({"stop_id"}); !opened) {
            return opened;
        }
        CsvReader& in = table.reader();
        const int id = in.column("stop_id");
        const int name = in.column("stop_name");
        const int lat = in.column("stop_lat");
        const int lon = in.column("stop_lon");
        while (in.next()) {
            GtfsStop stop;
            // Entrances, generic nodes and boarding areas may come without a position.
            if (!in.field(lat).empty() || !in.field(lon).empty()) {
                const Result<GeoPoint> at = readPoint(in, lat, lon);
                if (!at) {
                    return at.failure();
                }
                stop.at = *at;
                stop.located = true;
            }
            stop.id = std::string(in.field(id));
            stop.name = std::string(in.field(name));
            feed.stops.push_back(std::move(stop));
        }
        if (Status read = table.finished(); !read) {
            return read;
        }
        // The stops are all read: their ids stay where they are and serve as the index's keys,
        // so that each is kept once. Of stops sharing an id, the first counts.
        m_stopIndex.reserve(feed.stops.size());
        for (size_t s = 0; s < feed.stops.size(); ++s) {
            m_stopIndex.emplace(feed.stops[s].id, static_cast<int>(s));
        }
        return {};
    }

    Status readStopTimes(GtfsFeed& feed) {
        Table table(m_files, m_budget, "stop_times.txt");
        if (!table.present()) {
            return {};
        }
        if (Status opened = table.open({"trip_id", "stop_id", "stop_sequence"}); !opened) {
            return opened;
        }
        CsvReader& in = table.reader();
        const int trip = in.column("trip_id");
        const int stop = in.column("stop_id");
        const int sequence = in.column("stop_sequence");
        const int distance = in.column("shape_dist_traveled");
        // As with the shapes' points: each call straight into its trip.
        std::vector<std::vector<long long>> orders(feed.trips.size());
        while (in.next()) {
            const std::optional<long long> order = parseWhole(in.field(sequence));
            if (!order || *order < 0) {
                return failure(in.at("stop_sequence " + shownText(in.field(sequence)) +
                                     " is not a whole number of 0 or more"));
            }
            const Result<double> travelled = distance >= 0 ? readDistance(in, distance) : 0.0;
            if (!travelled) {
                return travelled.failure();
            }
            const auto tripIt = m_tripIndex.find(in.field(trip));
            const auto stopIt = m_stopIndex.find(in.field(stop));
            if (tripIt == m_tripIndex.end() || stopIt == m_stopIndex.end()) {
                continue;
            }
            const auto t = static_cast<size_t>(tripIt->second);
            feed.trips[t].stops.push_back(stopIt->second);
            if (distance >= 0) {
                feed.trips[t].stopDistances.push_back(*travelled);
            }
            orders[t].push_back(*order);
        }
        if (Status read = table.finished(); !read) {
            return read;
        }
        for (size_t t = 0; t < orders.size(); ++t) {
            putInOrder(orders[t], feed.trips[t].stops, feed.trips[t].stopDistances);
        }
        return {};
    }

    FeedSource& m_files;
    Budget& m_budget;
    IdIndex m_routeIndex;
    IdIndex m_shapeIndex;
    IdIndex m_tripIndex;
    // Keys are views of GtfsFeed::stops' ids, which do not move once the stops are read.
    std::unordered_map<std::string_view, int> m_stopIndex;
};

}  // namespace

Result<GtfsFeed> loadGtfsFeed(const std::filesystem::path& feed, const FeedLimits& limits,
                              const FeedProgress& progress) {
    const Result<std::unique_ptr<FeedSource>> source = openFeed(feed);
    if (!source) {
        return source.failure();
    }
    Budget budget(escapedText(feed.string()), limits.maxBytes, progress);
    return Parser(**source, budget).run();
}

}  // namespace korvane::gtfs
