// The GTFS feed reader on any text. The CSV reader reads the input as one table, whole and from
// sources that hand it out a few bytes at a time: the chunk boundary must change nothing, every
// record has the header's fields, lines never go back and an error names the table and a line.
// Then the input, split at form feeds, is the tables of a folder feed, loaded within a budget of
// exactly the tables' size and of one byte less: a feed is either refused with a message naming
// a table, or holds only indices in range, and a feed that fits its budget is never refused for
// its size.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "import/csv_reader.h"
#include "import/gtfs_feed.h"
#include "import/shown_text.h"

using namespace korvane::files;
using namespace korvane::gtfs;

namespace {

// The tables the input's pieces become, in this order; what follows a seventh break is left out.
constexpr std::array<std::string_view, 7> kTables = {"routes.txt",   "trips.txt",      "shapes.txt",
                                                     "stops.txt",    "stop_times.txt", "agency.txt",
                                                     "feed_info.txt"};
// Splits the input into tables: a byte that no real table holds, so that a table's text is free
// to hold any other.
constexpr char kTableBreak = '\f';
constexpr std::string_view kOverBudget = "the feed's tables are larger than";

// The lines of the text, counting a CR alone as a line break too: no line a reader names lies
// past them.
uint64_t lineCount(std::string_view text) {
    uint64_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

// The line of a message "NAME:LINE: reason", 0 when the message is not of that form.
uint64_t lineOf(std::string_view message, std::string_view name) {
    if (message.size() <= name.size() || message.substr(0, name.size()) != name ||
        message[name.size()] != ':') {
        return 0;
    }
    message.remove_prefix(name.size() + 1);
    uint64_t line = 0;
    const auto [end, failure] =
        std::from_chars(message.data(), message.data() + message.size(), line);
    if (failure != std::errc() || end == message.data()) {
        return 0;
    }
    const std::string_view rest(end, static_cast<size_t>(message.data() + message.size() - end));
    return rest.size() > 2 && rest.substr(0, 2) == ": " ? line : 0;
}

CsvReader::Source piecesOf(std::string_view text, size_t piece) {
    return [text, piece, at = size_t{0}](char* buffer, size_t size) mutable -> Result<size_t> {
        const size_t n = std::min({piece, size, text.size() - at});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
    };
}

// A table as the reader reads it, checked as it is read: the lines its header, its records and
// its error are on, the number of records after the header, and the error.
struct TableRead {
    std::set<uint64_t> lines;
    size_t records = 0;
    std::string error;
};

// With inPieces, the table is read from sources as well, one a byte at a time and one in pieces
// of a size the input chooses, so that every chunk boundary falls somewhere in a quote, a CR LF
// or the byte-order mark. (Each such reader takes a chunk of 1 MiB: for the whole input only.)
TableRead readTable(std::string_view text, std::string_view name, bool inPieces) {
    const uint64_t lines = lineCount(text);
    CsvReader whole(text, std::string(name));
    std::vector<std::unique_ptr<CsvReader>> chunked;
    if (inPieces) {
        chunked.push_back(std::make_unique<CsvReader>(piecesOf(text, 1), std::string(name)));
        chunked.push_back(
            std::make_unique<CsvReader>(piecesOf(text, 2 + text.size() % 15), std::string(name)));
    }

    TableRead read;
    bool more = whole.readHeader();
    for (const auto& reader : chunked) {
        FUZZ_CHECK(reader->readHeader() == more, "read in pieces, the header reads as whole");
    }
    const size_t columns = whole.fieldCount();
    if (more) {
        FUZZ_CHECK(columns >= 1 && columns <= CsvReader::kMaxColumns,
                   "a header has 1 to 1000 columns");
    }
    uint64_t last = 0;
    while (more) {
        FUZZ_CHECK(whole.line() > last, "a record starts on a line after the one before");
        FUZZ_CHECK(whole.line() <= lines, "a record starts on a line of the table");
        FUZZ_CHECK(whole.fieldCount() == columns, "a record has as many fields as the header");
        for (size_t i = 0; i < columns; ++i) {
            FUZZ_CHECK(whole.field(static_cast<int>(i)).size() <= text.size(),
                       "a field is no longer than the table");
        }
        for (const auto& reader : chunked) {
            FUZZ_CHECK(reader->line() == whole.line() && reader->fieldCount() == columns,
                       "read in pieces, a record starts where it does read whole");
            for (size_t i = 0; i < columns; ++i) {
                FUZZ_CHECK(reader->field(static_cast<int>(i)) == whole.field(static_cast<int>(i)),
                           "read in pieces, a field holds what it does read whole");
            }
        }
        last = whole.line();
        read.lines.insert(last);
        more = whole.next();
        read.records += more ? 1 : 0;
        for (const auto& reader : chunked) {
            FUZZ_CHECK(reader->next() == more, "read in pieces, the table has as many records");
        }
    }
    read.error = whole.error();
    for (const auto& reader : chunked) {
        FUZZ_CHECK(reader->error() == read.error, "read in pieces, the error is the same");
    }
    if (!read.error.empty()) {
        const uint64_t line = lineOf(read.error, name);
        FUZZ_CHECK(line >= 1 && line <= lines, "an error names the table and a line of it");
        FUZZ_CHECK(line > last, "an error names the line of the record it is in");
        read.lines.insert(line);
        FUZZ_CHECK(!whole.next() && whole.error() == read.error, "a reader stops at an error");
    }
    return read;
}

const ScratchFolder& scratch() {
    static const ScratchFolder folder;
    return folder;
}

// The load's result against the tables it was made of (pieces[i] is kTables[i]).
void checkParse(const Result<GtfsFeed>& parse, const std::vector<std::string_view>& pieces,
                const std::vector<TableRead>& reads) {
    if (!parse.ok()) {
        bool named = false;
        for (size_t t = 0; t < kTables.size(); ++t) {
            if (lineOf(parse.reason(), kTables[t]) != 0) {
                // A table's own fault: on the line of its header, of a record, or where its
                // text stops being CSV.
                FUZZ_CHECK(
                    t < pieces.size() && reads[t].lines.count(lineOf(parse.reason(), kTables[t])),
                    "a table's error names the line of a record of it");
                named = true;
            }
            named = named || parse.reason().find(kTables[t]) != std::string::npos;
        }
        FUZZ_CHECK(named, "a refused feed's message names a table");
        return;
    }
    const GtfsFeed& feed = parse.value();
    FUZZ_CHECK(pieces.size() >= 2, "a feed has routes.txt and trips.txt");
    const auto records = [&](size_t t) { return t < pieces.size() ? reads[t].records : 0; };
    FUZZ_CHECK(feed.routes.size() == records(0), "every route is kept");
    std::set<std::string_view> routeIds;
    for (const GtfsRoute& route : feed.routes) {
        FUZZ_CHECK(!route.id.empty() && routeIds.insert(route.id).second,
                   "route ids are there and differ");
    }

    FUZZ_CHECK(feed.shapeIds.size() == feed.shapes.size() &&
                   feed.shapeDistances.size() == feed.shapes.size(),
               "a shape has an id and a list of distances");
    size_t points = 0;
    bool shapeDistances = false;  // shapes.txt has shape_dist_traveled
    for (size_t s = 0; s < feed.shapes.size(); ++s) {
        FUZZ_CHECK(!feed.shapes[s].empty(), "a shape has a point");
        points += feed.shapes[s].size();
        shapeDistances = shapeDistances || !feed.shapeDistances[s].empty();
        for (const GeoPoint& at : feed.shapes[s]) {
            FUZZ_CHECK(std::abs(at.lat) <= 90 && std::abs(at.lon) <= 180, "a point on the earth");
        }
    }
    for (size_t s = 0; s < feed.shapes.size(); ++s) {
        FUZZ_CHECK(feed.shapeDistances[s].size() == (shapeDistances ? feed.shapes[s].size() : 0),
                   "a distance for every point of every shape, or none");
    }
    FUZZ_CHECK(points == records(2), "every point of shapes.txt is kept");
    FUZZ_CHECK(std::set<std::string>(feed.shapeIds.begin(), feed.shapeIds.end()).size() ==
                   feed.shapeIds.size(),
               "shape ids differ");

    FUZZ_CHECK(feed.stops.size() == records(3), "every stop is kept");
    for (const GtfsStop& stop : feed.stops) {
        FUZZ_CHECK(!stop.located || (std::abs(stop.at.lat) <= 90 && std::abs(stop.at.lon) <= 180),
                   "a stop on the earth");
    }

    FUZZ_CHECK(feed.trips.size() <= records(1), "no trip that trips.txt does not have");
    size_t calls = 0;
    bool stopDistances = false;  // stop_times.txt has shape_dist_traveled
    for (const GtfsTrip& trip : feed.trips) {
        stopDistances = stopDistances || !trip.stopDistances.empty();
    }
    for (const GtfsTrip& trip : feed.trips) {
        FUZZ_CHECK(trip.route >= 0 && static_cast<size_t>(trip.route) < feed.routes.size(),
                   "a trip's route is in range");
        FUZZ_CHECK(trip.shape >= -1 &&
                       (trip.shape < 0 || static_cast<size_t>(trip.shape) < feed.shapes.size()),
                   "a trip's shape is in range or none");
        FUZZ_CHECK(trip.direction == 0 || trip.direction == 1, "a direction is 0 or 1");
        for (const int stop : trip.stops) {
            FUZZ_CHECK(stop >= 0 && static_cast<size_t>(stop) < feed.stops.size(),
                       "a trip's stops are in range");
        }
        FUZZ_CHECK(trip.stopDistances.size() == (stopDistances ? trip.stops.size() : 0),
                   "a distance for every call of every trip, or none");
        calls += trip.stops.size();
    }
    FUZZ_CHECK(calls <= records(4), "no call that stop_times.txt does not have");
}

void checkFeed(std::string_view input) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0; pieces.size() < kTables.size();) {
        const size_t end = std::min(input.find(kTableBreak, start), input.size());
        pieces.push_back(input.substr(start, end - start));
        if (end == input.size()) {
            break;
        }
        start = end + 1;
    }
    const std::filesystem::path folder = scratch().file("feed");
    std::filesystem::create_directories(folder);
    std::vector<TableRead> reads;
    uint64_t size = 0;
    for (size_t t = 0; t < kTables.size(); ++t) {
        const std::filesystem::path file = folder / kTables[t];
        std::filesystem::remove(file);
        if (t < pieces.size()) {
            scratch().write(file, pieces[t]);
            reads.push_back(readTable(pieces[t], kTables[t], false));
            size += pieces[t].size();
        }
    }

    // The refusal for size is told by where its words stand: a table's own text, quoted in
    // another refusal, may hold the same words.
    const std::string overBudget = escapedText(folder.string()) + ": " + std::string(kOverBudget);
    const auto refusedForSize = [&](const std::string& reason) {
        return reason.starts_with(overBudget);
    };
    const Result<GtfsFeed> fitting = loadGtfsFeed(folder, FeedLimits{size});
    checkParse(fitting, pieces, reads);
    FUZZ_CHECK(!refusedForSize(fitting.reason()), "a feed of just the budget's size is read");
    if (fitting.ok() && size > 0) {
        // A feed read whole is read to its last byte, which is then one too many.
        const Result<GtfsFeed> over = loadGtfsFeed(folder, FeedLimits{size - 1});
        checkParse(over, pieces, reads);
        FUZZ_CHECK(refusedForSize(over.reason()),
                   "a feed one byte over the budget is refused for its size");
    }
}

}  // namespace

int fuzzGtfsFeed(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    readTable(input, "t.txt", true);
    checkFeed(input);
    return 0;
}

KORVANE_FUZZ_ENTRY(fuzzGtfsFeed)
